// The stored local schedule of reminder notifications, read at start from
// its JSON file. Input: the file's content. Promises: every entry read is
// one whole entry of the file (an id it names, once); the schedule written
// back reads back to the same entries; what is due comes out earliest first
// and the rest stays.

#include "core/notification_schedule.h"
#include "fuzz_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <limits>

namespace {

QString describe(const NotificationSchedule::Entry &entry)
{
    return QStringLiteral("%1 \"%2\" \"%3\" \"%4\" at %5")
        .arg(entry.id)
        .arg(entry.title, entry.body, entry.payload)
        .arg(entry.dueMSecs);
}

bool same(const NotificationSchedule::Entry &a, const NotificationSchedule::Entry &b)
{
    return a.id == b.id && a.title == b.title && a.body == b.body && a.payload == b.payload && a.dueMSecs == b.dueMSecs;
}

QList<NotificationSchedule::Entry> entriesOf(NotificationSchedule &schedule)
{
    // takeDue hands out everything due by the end of time, earliest first.
    return schedule.takeDue(std::numeric_limits<qint64>::max());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("schedule.json"));
    const QString copyPath = folder.filePath(QStringLiteral("copy.json"));
    QFile::remove(copyPath);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), path);
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    NotificationSchedule schedule(path);
    schedule.load();
    const QSet<qint32> ids = schedule.ids();

    // Ids the file names, each entry once.
    QSet<qint64> named;
    for (const QJsonValue &item : QJsonDocument::fromJson(fuzz::bytes(data, size)).array())
        named.insert(item.toObject().value(u"id").toInteger(std::numeric_limits<qint64>::min()));
    for (const qint32 id : ids)
        FUZZ_CHECK(named.contains(id), QString::number(id));
    FUZZ_CHECK(ids.size() == schedule.dueTimes().size(), QString::number(ids.size()));

    // Due now: earliest first, and only what is due.
    const qint64 now = 1'772'683'200'000;
    const std::optional<qint64> next = schedule.nextDueAfter(now);
    const bool hadDue = schedule.hasDue(now);
    const QList<NotificationSchedule::Entry> due = schedule.takeDue(now);
    FUZZ_CHECK(hadDue == !due.isEmpty(), QString::number(due.size()));
    for (qsizetype i = 0; i < due.size(); ++i) {
        FUZZ_CHECK(due.at(i).dueMSecs <= now, describe(due.at(i)));
        FUZZ_CHECK(i == 0 || due.at(i - 1).dueMSecs <= due.at(i).dueMSecs, describe(due.at(i)));
    }
    FUZZ_CHECK(!schedule.hasDue(now) && schedule.nextDueAfter(now) == next, QString::number(schedule.ids().size()));

    // The rest written to another file reads back the same.
    const QList<NotificationSchedule::Entry> rest = entriesOf(schedule);
    NotificationSchedule copy(copyPath);
    for (qsizetype i = 0; i < rest.size() && i < 16; ++i)
        copy.add(rest.at(i));
    NotificationSchedule reread(copyPath);
    reread.load();
    const QList<NotificationSchedule::Entry> back = entriesOf(reread);
    FUZZ_CHECK(back.size() == std::min<qsizetype>(rest.size(), 16), QString::number(back.size()));
    for (qsizetype i = 0; i < back.size(); ++i)
        FUZZ_CHECK(same(back.at(i), rest.at(i)),
                   describe(rest.at(i)) + QStringLiteral(" read back as ") + describe(back.at(i)));
    return 0;
}
