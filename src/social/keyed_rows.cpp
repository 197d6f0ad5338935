/*
 * Works out the row edits between two key lists. Going from 1, 2, 3 to 1, 3, 4 removes row 1 and
 * inserts row 2.
 */
#include "keyed_rows.h"

#include <QSet>

namespace social {

std::optional<KeyedChanges> keyedChanges(const QList<qint64> &before, const QList<qint64> &after)
{
    const QSet<qint64> was(before.begin(), before.end());
    const QSet<qint64> now(after.begin(), after.end());
    if (was.size() != before.size() || now.size() != after.size())
        return std::nullopt;
    KeyedChanges changes;
    QList<qint64> kept;
    // Walks upwards so that taking out a row leaves the positions still to be removed unchanged;
    // prepending restores the kept keys' order.
    for (int row = int(before.size()) - 1; row >= 0; --row) {
        if (now.contains(before.at(row)))
            kept.prepend(before.at(row));
        else
            changes.removed << row;
    }
    QList<qint64> keptAfter;
    for (int row = 0; row < after.size(); ++row) {
        if (was.contains(after.at(row)))
            keptAfter << after.at(row);
        else
            changes.inserted << row;
    }
    if (kept != keptAfter)
        return std::nullopt;
    return changes;
}

} // namespace social
