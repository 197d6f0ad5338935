#pragma once

#include <QList>
#include <QtGlobal>
#include <optional>

namespace social {

// How a list shown by key (a note's, a friend's id) becomes its next load:
// the rows gone, last first, and the rows new, first first (positions in the
// next load). None when the kept rows changed their order or a key stands
// twice: the list is then made anew. Loaded again, a list changed only in
// these rows keeps its place and the control that has the keys.
struct KeyedChanges
{
    QList<int> removed;
    QList<int> inserted;
};

std::optional<KeyedChanges> keyedChanges(const QList<qint64> &before, const QList<qint64> &after);

} // namespace social
