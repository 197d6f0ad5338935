// The two texts the local reminder schedule keeps in the preferences: the
// notifications it placed and the last server list. Input: the tracked
// text; after a "--" line, the cached list. Promises: only ids the text
// names come back, each once, each with an object payload; what the writers
// give reads back to the same notifications in the same order and the same
// reminders.

#include "fuzz_support.h"
#include "reminders/scheduler_store.h"

#include <QJsonObject>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 2);

    const QString trackedText = QString::fromUtf8(parts.at(0));
    if (const std::optional<std::vector<TrackedNotification>> tracked = schedulerstore::readTracked(trackedText)) {
        const QJsonObject named = QJsonDocument::fromJson(trackedText.toUtf8()).object();
        QSet<qint64> namedIds;
        for (auto it = named.constBegin(); it != named.constEnd(); ++it)
            namedIds.insert(it.key().toInt());
        QSet<qint64> seen;
        for (const TrackedNotification &entry : *tracked) {
            FUZZ_CHECK(namedIds.contains(entry.notificationId), QString::number(entry.notificationId));
            FUZZ_CHECK(!seen.contains(entry.notificationId), QString::number(entry.notificationId));
            FUZZ_CHECK(entry.payload.isObject(), QString::fromUtf8(entry.payload.toJson()));
            seen.insert(entry.notificationId);
        }
        const QString written = schedulerstore::writeTracked(*tracked);
        QString error;
        const std::optional<std::vector<TrackedNotification>> again = schedulerstore::readTracked(written, &error);
        FUZZ_CHECK(again, error + u' ' + written);
        FUZZ_CHECK(again->size() == tracked->size(), written);
        for (std::size_t i = 0; i < again->size(); ++i)
            FUZZ_CHECK(again->at(i).notificationId == tracked->at(i).notificationId
                           && again->at(i).payload == tracked->at(i).payload,
                       written);
    }

    const QString cachedText = QString::fromUtf8(parts.at(1));
    if (const std::optional<QList<QJsonObject>> cached = schedulerstore::readCachedReminders(cachedText)) {
        const QString written = schedulerstore::writeCachedReminders(*cached);
        QString error;
        const std::optional<QList<QJsonObject>> again = schedulerstore::readCachedReminders(written, &error);
        FUZZ_CHECK(again, error + u' ' + written);
        FUZZ_CHECK(*again == *cached, written);
    }
    return 0;
}
