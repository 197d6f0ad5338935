// The local reminder schedule against the in-process test server and a
// notification service over the fake center: what is scheduled and tracked,
// reconciliation with what was tracked before, the 60 earliest, the stored
// keys, the modes, failures part-way, entry points taking turns, detected
// reminders and the background restore.

#include "api_fixture.h"
#include "console_capture.h"
#include "core/chat_records.h"
#include "core/notification_service.h"
#include "core/ordered_json_reader.h"
#include "fake_notification_center.h"
#include "fake_timer_factory.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "reminders/reminder_occurrences.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A fixed offset of UTC+8 without daylight saving, so wall-clock texts and the ids hashed from
// them do not depend on the machine's own zone.
const QTimeZone kZone(8 * 3600);
// 2026-03-05 08:00:00 in the zone: the start of every test.
const QDateTime kStart(QDate(2026, 3, 5), QTime(8, 0), kZone);
// The tests read and seed the store under the service's own key constants, so a renamed key cannot
// leave them looking at a stale one.
const QString kTrackedKey = QString::fromLatin1(LocalReminderSchedulerService::kTrackedNotificationsKey);
const QString kCacheKey = QString::fromLatin1(LocalReminderSchedulerService::kCachedRemindersKey);
const QString kModeKey = QString::fromLatin1(LocalReminderSchedulerService::kModeKey);
// The id under which init() places a notification that is no reminder. It is never in the tracked
// list, which is what protects it from being cancelled.
constexpr qint32 kForeignId = 777;

// Wall-clock text of the start moved by `secs`, as the payloads write it.
QString local(qint64 secs)
{
    // No zone is written: local(3600) is "2026-03-05 09:00:00", and the reader has to supply the
    // zone. The zone change test depends on this.
    return kStart.addSecs(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 msAt(qint64 secs)
{
    return kStart.addSecs(secs).toMSecsSinceEpoch();
}

// The notification id of a reminder's occurrence: the hash of its "reminder:" text.
qint64 notificationId(qint64 reminderId, qint64 secs)
{
    // For reminder 5 an hour after the start the text is "reminder:5:2026-03-05T09:00:00.000". The
    // time is part of it, so a moved reminder gets another id, while a changed content alone keeps
    // the id.
    const QString text = QStringLiteral("reminder:%1:%2")
                             .arg(reminderId)
                             .arg(kStart.addSecs(secs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    const quint32 hash = ReminderOccurrences::hashText(text);
    // A hash of 0 is replaced by the reminder's own id. The result is 64 bits wide, so comparisons
    // with pending() cast it to qint32.
    return hash == 0 ? reminderId : qint64(hash);
}

// A server record of a one-off reminder, with any further keys.
QByteArray serverRecord(qint64 id, qint64 secs, const QString &content = QStringLiteral("喝水"), QJsonObject extra = {})
{
    // The four fixed keys are inserted last and win over equal keys in `extra`. QJsonObject sorts
    // its keys, so the text always runs in alphabetical order, and the expected cache texts are
    // written that way.
    extra.insert(QStringLiteral("id"), id);
    extra.insert(QStringLiteral("content"), content);
    extra.insert(QStringLiteral("remind_time"), local(secs));
    extra.insert(QStringLiteral("repeat_type"), QStringLiteral("once"));
    return QJsonDocument(extra).toJson(QJsonDocument::Compact);
}

QByteArray listReply(const QList<QByteArray> &records)
{
    // The records are joined as text, so their bytes reach the server reply unchanged. An empty
    // list gives "reminders":[].
    QByteArray joined;
    for (const QByteArray &record : records)
        joined += (joined.isEmpty() ? "" : ",") + record;
    return "{\"success\":true,\"reminders\":[" + joined + "]}";
}

// The payload the schedule writes for a one-off reminder of the user's own.
QByteArray payload(qint64 reminderId, qint64 secs, const QString &content = QStringLiteral("喝水"))
{
    // Written by hand because its key order matters: it is compared as text with what the schedule
    // stores, and QJsonObject would sort the keys. The two-argument arg() fills %2 and %3 in one
    // pass, so a percent marker inside the content would not be replaced.
    return QStringLiteral(R"({"type":"reminder","id":%1,"content":"%2","remind_time":"%3",)"
                          R"("original_remind_time":"%3","repeat_type":"once","is_friend_reminder":0,)"
                          R"("creator_name":"","title":"📢 任务提醒"})")
        .arg(reminderId)
        .arg(content, local(secs))
        .toUtf8();
}

// Builds the stored form of the tracked list, for example {"12":{...},"7":{...}}, in the order
// given. The text starts with "{", so a size above 1 means an entry is already there and a comma
// is due.
QString trackedText(const QList<QPair<qint64, QByteArray>> &entries)
{
    QByteArray text = "{";
    for (const auto &[id, body] : entries)
        text += (text.size() > 1 ? "," : "") + ("\"" + QByteArray::number(id) + "\":") + body;
    return QString::fromUtf8(text + "}");
}

QStringList linesOf(const QString &printed)
{
    return printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// `source` counts reminders before finished ones are dropped, `candidates` the occurrences left,
// and `kept` what remains after the cap plus old entries held on to. In the lines expected here
// `kept` equals `scheduled` plus `reused`; cancelled ones stand outside that sum.
QString summaryLine(const QString &label, int source, int candidates, int kept, int scheduled, int reused,
                    int cancelled)
{
    return QStringLiteral("✅ [提醒同步] %1完成: 服务端提醒=%2, 候选排程=%3, 实际排程=%4, 新安排=%5, 复用=%6, 取消=%7")
        .arg(label)
        .arg(source)
        .arg(candidates)
        .arg(kept)
        .arg(scheduled)
        .arg(reused)
        .arg(cancelled);
}

// The two entry points print the same summary under different labels, so a test can tell which of
// them did the work.
const QString kServerLabel = QStringLiteral("服务端提醒同步");
const QString kDetectedLabel = QStringLiteral("检测提醒追加同步");

// One entry of the notification service's schedule file, reduced to the fields the tests compare;
// its id is the key of the map that holds it.
struct ScheduledEntry
{
    QString title;
    QString body;
    QString payload;
    qint64 dueMSecs = 0;
};

} // namespace

// Each test seeds the server list and the stored preferences, runs an entry point of the scheduler
// and then looks at four places: the printed summary, the tracked text, the pending ids and the
// calls that reached the fake center. The scheduler reads the fixture's clock and the notification
// service reads m_serviceClock, so a test that lets time pass has to advance both.
class TestLocalReminderScheduler : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    // The notification service's own clock; it runs ahead only where a test makes it refuse.
    FakeClock m_serviceClock;
    std::unique_ptr<FakeNotificationCenter> m_center;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<NotificationService> m_notifications;
    std::shared_ptr<MemoryPreferenceStore> m_prefs;
    std::unique_ptr<LocalReminderSchedulerService> m_scheduler;
    QTimeZone m_systemZone = kZone; // what a scheduler following the system's zone reads

    QString schedulePath() const { return m_dir->filePath(QStringLiteral("schedule.json")); }

    // A later call takes over from an earlier one, which is how tests edit or delete reminders
    // between two syncs.
    void serve(const QList<QByteArray> &records)
    {
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"),
                              ScriptedResponse::json(200, listReply(records)));
    }

    // Counts fetches of the list, to prove that an entry point asked the server or left it alone.
    qsizetype listRequests() const { return m_fx->server.requests(QStringLiteral("/ai/api/reminders")).size(); }
    // A cached list with reminder 6, due at 10:00. The restore rows both store it and recognise it
    // by this exact text.
    static QString cachedSixText() { return QString::fromUtf8("[" + serverRecord(6, 7200) + "]"); }

    // Waits for the sync to finish and gives what it printed. A refusal or network error is not
    // caught here, so it fails the test.
    QString sync()
    {
        return captureConsole([this] { awaitTask(m_scheduler->syncFromServer()); });
    }

    // Runs a sync the notification service refuses part-way; gives the refusal's text.
    QString failedSyncMessage()
    {
        // Stays empty when the sync succeeds, so comparing the text also proves that there was a
        // refusal. Errors of other types are not caught.
        QString failure;
        captureConsole([&] {
            try {
                awaitTask(m_scheduler->syncFromServer());
            } catch (const NotificationError &error) {
                failure = error.message();
            }
        });
        return failure;
    }

    // What the notification service holds, by id, as its schedule file has it.
    QMap<qint64, ScheduledEntry> scheduled() const
    {
        QFile file(schedulePath());
        // A missing file reads as an empty schedule. Otherwise the map includes the foreign
        // notification, so expected sizes are one higher than the number of reminders.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QMap<qint64, ScheduledEntry> entries;
        for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
            const QJsonObject entry = value.toObject();
            entries.insert(entry.value(QStringLiteral("id")).toInteger(),
                           ScheduledEntry{entry.value(QStringLiteral("title")).toString(),
                                          entry.value(QStringLiteral("body")).toString(),
                                          entry.value(QStringLiteral("payload")).toString(),
                                          entry.value(QStringLiteral("due_at_ms")).toInteger()});
        }
        return entries;
    }

    QSet<qint32> pending() const { return awaitTask(m_notifications->getPendingNotificationIds()); }

    // The tracked ids in their stored order.
    QList<qint64> trackedIds() const
    {
        // Parsed with the ordered reader, because QJsonObject would sort the ids as text and hide
        // the stored order. A missing key and an unreadable text both give an empty list.
        const std::optional<QString> text = m_prefs->value(kTrackedKey);
        if (!text)
            return {};
        const std::optional<OrderedJson::Object> members = OrderedJsonReader::parseObject(text->toUtf8());
        QList<qint64> ids;
        for (const OrderedJson::Member &member : members.value_or(OrderedJson::Object{}))
            ids << member.first.toLongLong();
        return ids;
    }

    // Covers the calls since m_center->calls was last cleared; a test that wants the cancels of
    // one step has to clear them first.
    QStringList cancelCalls() const { return m_center->calls.filter(QStringLiteral("cancel:")); }

    // A notification placed directly, as if by earlier runs of the schedule.
    void placeNotification(qint64 id, qint64 secs)
    {
        // The payload names reminder 1 whatever the id is. The tests that use this care about the
        // id and the due time, while the tracked payload is seeded separately in the preferences.
        awaitTask(m_notifications->scheduleNotification(id, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"),
                                                        QString::fromUtf8(payload(1, secs)),
                                                        QDateTime::fromMSecsSinceEpoch(msAt(secs))));
    }

    // Being pending is not enough: a notification cancelled and placed again would be pending too,
    // so the recorded cancels are checked as well.
    bool foreignUntouched() const
    {
        return pending().contains(kForeignId) && !cancelCalls().contains(QStringLiteral("cancel:%1").arg(kForeignId));
    }

    // The API, the notification service and the clock are passed as plain pointers and must
    // outlive the scheduler; the preference store is shared.
    std::unique_ptr<LocalReminderSchedulerService> makeScheduler()
    {
        return std::make_unique<LocalReminderSchedulerService>(m_fx->api.get(), m_notifications.get(), m_prefs,
                                                               &m_fx->clock, kZone);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        // Both clocks start at the same instant. m_serviceClock is a plain member that lives
        // through all tests, so without being set here it would keep the lead an earlier test gave
        // it.
        m_fx->clock.setMSecsSinceEpoch(kStart.toMSecsSinceEpoch());
        m_serviceClock.setMSecsSinceEpoch(kStart.toMSecsSinceEpoch());
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("tk"));

        m_center = std::make_unique<FakeNotificationCenter>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The service writes its schedule into the temporary directory, which is new for each
        // test, so nothing placed earlier is read back.
        m_notifications = std::make_unique<NotificationService>(
            NotificationService::Setup{m_center.get(),
                                       schedulePath(),
                                       &m_serviceClock,
                                       {},
                                       std::make_shared<FakeTimerFactory>()}); // due entries are checked by hand
        m_prefs = std::make_shared<MemoryPreferenceStore>();
        m_scheduler = makeScheduler();
        // Somebody else's notification: the schedule must never touch it.
        awaitTask(m_notifications->scheduleNotification(kForeignId, QStringLiteral("💬 新消息"), QStringLiteral("你好"),
                                                        QStringLiteral(R"({"type":"new_messages","count":1})"),
                                                        QDateTime::fromMSecsSinceEpoch(msAt(3600))));
        // Forgets the calls made while setting up, so that later checks see the scheduler's own.
        m_center->calls.clear();
    }

    void cleanup()
    {
        // The scheduler goes first because it points into the notification service and the
        // fixture. The notification service must also be gone before the next init() replaces the
        // center it points to.
        m_scheduler.reset();
        m_notifications.reset();
        m_fx.reset();
    }

    void schedulesAndTracksServerReminders()
    {
        const QJsonObject fromFriend{{QStringLiteral("creator_name"), QStringLiteral("小王")},
                                     {QStringLiteral("is_friend_reminder"), QStringLiteral("1")}};
        // The status is recognised despite its blanks and capital letter, so reminder 7 counts as
        // finished.
        const QJsonObject finished{{QStringLiteral("status"), QStringLiteral(" Completed ")}};
        serve({serverRecord(5, 3600), serverRecord(6, 2 * 3600, QStringLiteral("开会"), fromFriend),
               serverRecord(7, 1800, QStringLiteral("已做完"), finished)});
        const QString printed = sync();

        // Three records came in, the finished one fell out, and the other two were placed: 3, 2,
        // 2, 2, with nothing reused or cancelled.
        QVERIFY2(linesOf(printed).contains(summaryLine(kServerLabel, 3, 2, 2, 2, 0, 0)), qPrintable(printed));
        const qint64 first = notificationId(5, 3600);
        const qint64 second = notificationId(6, 2 * 3600);
        const QMap<qint64, ScheduledEntry> entries = scheduled();
        QCOMPARE(entries.value(first).title, QStringLiteral("📢 任务提醒"));
        QCOMPARE(entries.value(first).body, QStringLiteral("喝水"));
        QCOMPARE(entries.value(first).dueMSecs, msAt(3600));
        QCOMPARE(entries.value(first).payload, QString::fromUtf8(payload(5, 3600)));
        QCOMPARE(entries.value(second).title, QStringLiteral("📢 来自 小王 的提醒"));
        QCOMPARE(entries.value(second).dueMSecs, msAt(2 * 3600));
        QCOMPARE(entries.size(), 3); // the two and the foreign one

        // The server sent the friend flag as the text "1"; the payload carries the number 1 and a
        // title with the friend's name. %1 occurs twice and a single arg() fills both.
        const QString friendPayload =
            QStringLiteral(
                R"({"type":"reminder","id":6,"content":"开会","remind_time":"%1","original_remind_time":"%1",)"
                R"("repeat_type":"once","is_friend_reminder":1,"creator_name":"小王","title":"📢 来自 小王 的提醒"})")
                .arg(local(2 * 3600));
        QCOMPARE(m_prefs->value(kTrackedKey).value_or(QString()),
                 trackedText({{first, payload(5, 3600)}, {second, friendPayload.toUtf8()}}));
        // The cache keeps the records as they were sent: the finished one is still in it, and the
        // flag is still the text "1".
        QCOMPARE(
            m_prefs->value(kCacheKey).value_or(QString()),
            QStringLiteral(R"([{"content":"喝水","id":5,"remind_time":"2026-03-05 09:00:00","repeat_type":"once"},)"
                           R"({"content":"开会","creator_name":"小王","id":6,"is_friend_reminder":"1",)"
                           R"("remind_time":"2026-03-05 10:00:00","repeat_type":"once"},)"
                           R"({"content":"已做完","id":7,"remind_time":"2026-03-05 08:30:00","repeat_type":"once",)"
                           R"("status":" Completed "}])"));
        QVERIFY(!m_prefs->value(kModeKey)); // read, never written
        QVERIFY(foreignUntouched());
    }

    // An unchanged list must cost nothing: all entries are counted as reused, the center sees no
    // cancel and the tracked text stays the same to the byte.
    void secondSyncWithoutChangesReusesEverything()
    {
        serve({serverRecord(5, 3600), serverRecord(6, 7200)});
        sync();
        const QMap<qint64, ScheduledEntry> before = scheduled();
        const QString trackedBefore = m_prefs->value(kTrackedKey).value_or(QString());

        const QString printed = sync();
        QVERIFY2(linesOf(printed).contains(summaryLine(kServerLabel, 2, 2, 2, 0, 2, 0)), qPrintable(printed));
        QCOMPARE(scheduled().keys(), before.keys());
        QCOMPARE(m_prefs->value(kTrackedKey).value_or(QString()), trackedBefore);
        QVERIFY(cancelCalls().isEmpty());
    }

    void trackedPayloadsCompareAsJsonValues()
    {
        // Tracked with the same values in another key order and still pending: nothing to do.
        const qint64 id = notificationId(5, 3600);
        // Passing the payload through QJsonObject sorts its keys. The next check guards the test
        // itself: were the two texts equal, the comparison by value would not be put to use.
        const QByteArray sorted =
            QJsonDocument(QJsonDocument::fromJson(payload(5, 3600)).object()).toJson(QJsonDocument::Compact);
        QVERIFY(sorted != payload(5, 3600));
        placeNotification(id, 3600);
        m_prefs->setValue(kTrackedKey, trackedText({{id, sorted}}));
        serve({serverRecord(5, 3600)});

        const QString printed = sync();
        QVERIFY2(linesOf(printed).contains(summaryLine(kServerLabel, 1, 1, 1, 0, 1, 0)), qPrintable(printed));
        // Although nothing was placed, the tracked text is written again in the schedule's own key
        // order.
        QCOMPARE(m_prefs->value(kTrackedKey).value_or(QString()), trackedText({{id, payload(5, 3600)}}));
    }

    // In these rows reminder 9 is tracked but gone from the server. A notification about to fire
    // is left alone, 30 s ahead but not 61 s. One that has fired stays tracked at 3 hours and is
    // dropped at 2 days.
    void reconcilesTrackedNotifications_data()
    {
        QTest::addColumn<QByteArray>("storedPayload");
        QTest::addColumn<qint64>("secs"); // its time from now
        QTest::addColumn<bool>("isPending");
        QTest::addColumn<bool>("cancelled");

        QTest::newRow("deleted, due in two hours: cancelled") << payload(9, 7200) << qint64(7200) << true << true;
        QTest::newRow("deleted, due in 30 s: kept") << payload(9, 30) << qint64(30) << true << false;
        QTest::newRow("deleted, due in 61 s: cancelled") << payload(9, 61) << qint64(61) << true << true;
        QTest::newRow("fired 3 hours ago: kept") << payload(9, -3 * 3600) << qint64(-3 * 3600) << false << false;
        QTest::newRow("fired 2 days ago: cancelled") << payload(9, -2 * 86400) << qint64(-2 * 86400) << false << true;
        // Without "remind_time" the entry cannot be judged by its time, so it is cancelled
        // although its notification is still two hours off.
        QTest::newRow("no time: cancelled")
            << QByteArray(R"({"type":"reminder","id":9,"content":"喝水"})") << qint64(7200) << true << true;
    }

    void reconcilesTrackedNotifications()
    {
        QFETCH(QByteArray, storedPayload);
        QFETCH(qint64, secs);
        QFETCH(bool, isPending);
        QFETCH(bool, cancelled);

        const qint64 oldId = notificationId(9, secs);
        // The rows that have already fired are tracked without being placed, as the system no
        // longer holds them.
        if (isPending)
            placeNotification(oldId, secs);
        m_prefs->setValue(kTrackedKey, trackedText({{oldId, storedPayload}}));
        serve({serverRecord(5, 3600)});
        const QString printed = sync();

        const qint64 newId = notificationId(5, 3600);
        QCOMPARE(cancelCalls().contains(QStringLiteral("cancel:%1").arg(oldId)), cancelled);
        QCOMPARE(pending().contains(qint32(oldId)), isPending && !cancelled);
        // The kept entry follows the new one even where its time is earlier, as with 30 s against
        // an hour: entries held on to are added after the sorted candidates.
        QCOMPARE(trackedIds(), (cancelled ? QList<qint64>{newId} : QList<qint64>{newId, oldId}));
        // A kept one is neither cancelled nor placed again.
        QVERIFY2(linesOf(printed).contains(
                     summaryLine(kServerLabel, 1, 1, cancelled ? 1 : 2, 1, cancelled ? 0 : 1, cancelled ? 1 : 0)),
                 qPrintable(printed));
        QVERIFY(foreignUntouched());
    }

    // The id is hashed from the time, so moving reminder 5 from 09:00 to 11:00 cannot update the
    // old notification. It is cancelled and another one is placed: one scheduled, one cancelled,
    // none reused.
    void editedReminderMovesToNewIds()
    {
        serve({serverRecord(5, 3600)});
        sync();
        const qint64 before = notificationId(5, 3600);
        QVERIFY(pending().contains(qint32(before)));

        serve({serverRecord(5, 3 * 3600)});
        const QString printed = sync();
        const qint64 after = notificationId(5, 3 * 3600);
        QVERIFY(before != after);
        QVERIFY(!pending().contains(qint32(before)));
        QVERIFY(pending().contains(qint32(after)));
        QCOMPARE(trackedIds(), QList<qint64>{after});
        QVERIFY2(linesOf(printed).contains(summaryLine(kServerLabel, 1, 1, 1, 1, 0, 1)), qPrintable(printed));
        QVERIFY(foreignUntouched());
    }

    void placesAgainWhatIsNoLongerPending()
    {
        serve({serverRecord(5, 3600), serverRecord(6, 7200)});
        sync();
        const qint64 removed = notificationId(6, 7200);
        // Removed behind the scheduler's back, so reminder 6 is still tracked. Tracking alone must
        // not count as reuse; the sync also has to look at what is pending.
        awaitTask(m_notifications->cancelNotification(qint32(removed))); // gone from the system

        const QString printed = sync();
        QVERIFY(pending().contains(qint32(removed)));
        QVERIFY2(linesOf(printed).contains(summaryLine(kServerLabel, 2, 2, 2, 1, 1, 0)), qPrintable(printed));
    }

    void keepsTheSixtyEarliest()
    {
        QList<QByteArray> records;
        // Record i is due at 3600 + (60 - i) * 60 seconds. Reminder 100 comes last at 7200 s and
        // reminder 160 first at 3600 s, so keeping the first 60 in server order would drop the
        // wrong one.
        for (int i = 0; i < 61; ++i)
            records << serverRecord(100 + i, 3600 + (60 - i) * 60); // the last record is the earliest
        serve(records);
        const QString printed = sync();

        const QStringList lines = linesOf(printed);
        QVERIFY2(lines.contains(summaryLine(kServerLabel, 61, 61, 60, 60, 0, 0)), qPrintable(printed));
        const QString capped = QStringLiteral(
            "⚠️ [提醒同步] 候选排程超出系统承载上限，已按最近时间均衡保留 60 "
            "条本地提醒");
        QVERIFY2(lines.contains(capped), qPrintable(printed));
        const QList<qint64> tracked = trackedIds();
        QCOMPARE(tracked.size(), 60);
        QCOMPARE(tracked.first(), notificationId(160, 3600)); // earliest first
        QVERIFY(!tracked.contains(notificationId(100, 3600 + 60 * 60)));
        QVERIFY(!pending().contains(qint32(notificationId(100, 3600 + 60 * 60))));
        // The cap counts the schedule's own notifications; the foreign one is held on top of the
        // 60.
        QCOMPARE(scheduled().size(), 61); // the 60 and the foreign one
    }

    void otherModesClearTheSchedule_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("system") << QStringLiteral("system");
        // The word is compared with its case, so "APP" is treated as a mode other than the app's
        // own.
        QTest::newRow("another word") << QStringLiteral("APP");
    }

    void otherModesClearTheSchedule()
    {
        QFETCH(QString, mode);
        serve({serverRecord(5, 3600), serverRecord(6, 7200)});
        // No mode is stored yet, and the sync schedules: a missing key means the app's own mode.
        // Without this first sync there would be nothing to clear.
        sync();
        QCOMPARE(trackedIds().size(), 2);

        m_prefs->setValue(kModeKey, mode);
        serve({serverRecord(5, 3600), serverRecord(6, 7200), serverRecord(7, 9000)});
        const QString printed = sync();
        QVERIFY2(linesOf(printed).contains(QStringLiteral(
                     "⏭️ [提醒同步] 当前不是 App 提醒模式，已清理本地提醒通知")),
                 qPrintable(printed));
        // The key is removed, not left behind as an empty object.
        QVERIFY(!m_prefs->value(kTrackedKey));
        QCOMPARE(pending(), QSet<qint32>{kForeignId});
        QCOMPARE(cancelCalls().size(), 2);
        // Reminder 7 is only in the second list, so its presence shows that the list was fetched
        // and cached although nothing was scheduled from it.
        QVERIFY(m_prefs->value(kCacheKey).value_or(QString()).contains(QLatin1String("\"id\":7"))); // still cached
        QVERIFY(foreignUntouched());

        // Reminders found in a chat reply are not scheduled either.
        m_center->calls.clear();
        // Starts as true, so that the false checked below has to come from the call.
        bool taken = true;
        const QString detected = captureConsole([this, &taken] {
            taken = awaitTask(m_scheduler->scheduleDetectedReminders(
                {DetectedReminder{QStringLiteral("开会"), local(3600), std::nullopt, std::nullopt}}));
        });
        QVERIFY2(detected.isEmpty(), qPrintable(detected));
        QVERIFY(!taken); // the chat must not count it as scheduled
        QVERIFY(!m_prefs->value(kTrackedKey));
        QCOMPARE(pending(), QSet<qint32>{kForeignId});
        QCOMPARE(m_prefs->value(kModeKey), std::optional<QString>(mode));
    }

    void detectedRemindersJoinWithoutAFetch()
    {
        serve({serverRecord(5, 7200)});
        sync();
        const qint64 serverId = notificationId(5, 7200);
        const qsizetype fetches = listRequests();

        // The fields are untidy on purpose: blanks around the content, a time cut to "2026-03-05
        // 09:00" without seconds, and " Once" with a blank and a capital. There is no id, so one
        // has to be derived.
        const DetectedReminder found{QStringLiteral("  开会 "), local(3600).left(16), QStringLiteral(" Once"),
                                     std::nullopt};
        bool taken = false;
        const QString printed =
            captureConsole([&] { taken = awaitTask(m_scheduler->scheduleDetectedReminders({found})); });

        QVERIFY(taken);
        QCOMPARE(listRequests(), fetches);
        // A reminder without an id gets one hashed from its trimmed content and its time, here
        // from "detected:开会:2026-03-05T09:00:00.000". A hash of 0 falls back to the time in
        // seconds. That id then goes through notificationId(), so the text is hashed twice in all.
        const qint64 contentId = [] {
            const QString text = QStringLiteral("detected:开会:")
                                 + kStart.addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            const quint32 hash = ReminderOccurrences::hashText(text);
            return hash == 0 ? msAt(3600) / 1000 : qint64(hash);
        }();
        const qint64 detectedId = notificationId(contentId, 3600);
        // One reminder was detected, but there are two candidates: the tracked server reminder
        // joins the new one, and it is reused while the new one is placed.
        QVERIFY2(linesOf(printed).contains(summaryLine(kDetectedLabel, 1, 2, 2, 1, 1, 0)), qPrintable(printed));
        QCOMPARE(trackedIds(), (QList<qint64>{detectedId, serverId})); // earliest first
        const ScheduledEntry entry = scheduled().value(detectedId);
        QCOMPARE(entry.dueMSecs, msAt(3600));
        // Trimming serves the id only; the text shown to the user keeps its blanks.
        QCOMPARE(entry.body, QStringLiteral("  开会 "));
        // The payload says "id":null, because the derived id is no server id and must not look
        // like one. The time has been completed with its seconds.
        QCOMPARE(entry.payload,
                 QStringLiteral(R"({"type":"reminder","id":null,"content":"  开会 ","remind_time":"%1",)"
                                R"("original_remind_time":"%1","repeat_type":"once","is_friend_reminder":0,)"
                                R"("creator_name":"","title":"📢 任务提醒"})")
                     .arg(local(3600)));

        // The next server sync rebuilds from the server's list alone.
        sync();
        QCOMPARE(trackedIds(), QList<qint64>{serverId});
        QVERIFY(!pending().contains(qint32(detectedId)));
    }

    void detectedRemindersKeepPastTrackedOnesAsCandidates()
    {
        // A notification that fired an hour ago stays tracked and is not placed again.
        const qint64 past = notificationId(9, -3600);
        // Only the tracked text knows this notification; nothing is placed for it, just as after
        // it has fired.
        m_prefs->setValue(kTrackedKey, trackedText({{past, payload(9, -3600)}}));
        const QString printed = captureConsole([this] {
            awaitTask(m_scheduler->scheduleDetectedReminders(
                {DetectedReminder{QStringLiteral("开会"), local(3600), std::nullopt, 42}}));
        });
        // The past entry counts as a candidate and as reused although it is not pending. Asking
        // only what is pending would place it a second time.
        QVERIFY2(linesOf(printed).contains(summaryLine(kDetectedLabel, 1, 2, 2, 1, 1, 0)), qPrintable(printed));
        QCOMPARE(trackedIds(), (QList<qint64>{past, notificationId(42, 3600)}));
        QVERIFY(!pending().contains(qint32(past)));
    }

    void unreadableTrackedTextIsIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << QStringLiteral("{\"12\":");
        QTest::newRow("a list") << QStringLiteral("[1,2]");
        QTest::newRow("a key that is no id") << QStringLiteral(R"({"abc":{"remind_time":"2026-03-05 10:00:00"}})");
        // 4294967296 is 2^32. Cast to 32 bits it would become 0, so the entry has to be refused
        // before any cast.
        QTest::newRow("an id beyond 32 bits")
            << QStringLiteral(R"({"4294967296":{"remind_time":"2026-03-05 10:00:00"}})");
        QTest::newRow("a value that is no object") << QStringLiteral(R"({"12":"2026-03-05 10:00:00"})");
    }

    void unreadableTrackedTextIsIgnored()
    {
        QFETCH(QString, stored);
        m_prefs->setValue(kTrackedKey, stored);
        serve({serverRecord(5, 3600)});
        const QString printed = sync();

        QVERIFY2(printed.contains(QStringLiteral("⚠️ [提醒同步] 解析本地通知跟踪信息失败: ")),
                 qPrintable(printed));
        // None of the unreadable content may lead to a cancel. The sync goes on as if nothing had
        // been tracked and overwrites the stored text.
        QVERIFY(cancelCalls().isEmpty());
        QCOMPARE(trackedIds(), QList<qint64>{notificationId(5, 3600)});
        QVERIFY(foreignUntouched());
    }

    void aZoneChangeCountsFromTheNextSync()
    {
        m_systemZone = kZone;
        // This scheduler is given a function instead of a fixed zone and asks it again for later
        // syncs, so a change of m_systemZone takes effect without a new scheduler.
        m_scheduler = std::make_unique<LocalReminderSchedulerService>(
            m_fx->api.get(), m_notifications.get(), m_prefs, &m_fx->clock,
            LocalReminderSchedulerService::ZoneSource([this] { return m_systemZone; }));
        // 09:00 on the wall clock, and 10:00 at a fixed offset.
        const QByteArray fixed =
            R"({"id":6,"content":"开会","remind_time":"2026-03-05T10:00:00+08:00","repeat_type":"once"})";
        serve({serverRecord(5, 3600), fixed});
        sync();
        const qint64 wallClock = notificationId(5, 3600);
        QCOMPARE(scheduled().value(wallClock).dueMSecs, msAt(3600));
        const qint64 fixedInstant = msAt(2 * 3600);

        // The user's zone moves from UTC+8 to UTC+1 between two syncs.
        const QTimeZone moved(3600);
        m_systemZone = moved;
        const QString printed = sync();
        const QMap<qint64, ScheduledEntry> entries = scheduled();
        // The same wall-clock reminder, the same id and payload, now due at 09:00 in the new zone.
        QCOMPARE(entries.value(wallClock).dueMSecs,
                 QDateTime(QDate(2026, 3, 5), QTime(9, 0), moved).toMSecsSinceEpoch());
        QCOMPARE(entries.value(wallClock).payload, QString::fromUtf8(payload(5, 3600)));
        // The fixed instant stays where it was, under the id of its new wall-clock time (now the earlier one).
        const QString movedText =
            QDateTime::fromMSecsSinceEpoch(fixedInstant, moved).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        // 10:00 at UTC+8 is 02:00 UTC and so 03:00 at UTC+1: the hashed text becomes
        // "reminder:6:2026-03-05T03:00:00.000". That is earlier than the 09:00 of reminder 5,
        // which reverses the tracked order.
        const qint64 fixedId = ReminderOccurrences::hashText(QStringLiteral("reminder:6:") + movedText);
        QCOMPARE(trackedIds(), (QList<qint64>{fixedId, wallClock}));
        QCOMPARE(entries.value(fixedId).dueMSecs, fixedInstant);
        QVERIFY(!entries.contains(notificationId(6, 2 * 3600)));
        // Reminder 5 is placed again under its old id, since its due time changed while its
        // payload did not. Reminder 6 is placed under a new id and its old one is cancelled: two
        // scheduled, one cancelled.
        QVERIFY2(linesOf(printed).contains(summaryLine(kServerLabel, 2, 2, 2, 2, 0, 1)), qPrintable(printed));

        // A further sync in the same zone finds nothing to do, so the new due times do not cause
        // placing over and over.
        const QString again = sync();
        QVERIFY2(linesOf(again).contains(summaryLine(kServerLabel, 2, 2, 2, 0, 2, 0)), qPrintable(again));
        QVERIFY(foreignUntouched());
    }

    void failedFetchChangesNothing()
    {
        // Both stored texts are seeded with something recognisable, so that a failed fetch which
        // cleared or rewrote them would show.
        m_prefs->setValue(kCacheKey, QStringLiteral("[]"));
        m_prefs->setValue(kTrackedKey, trackedText({{notificationId(9, 7200), payload(9, 7200)}}));
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"), ScriptedResponse::json(500, "{}"));
        QString failure;
        captureConsole([&] {
            try {
                awaitTask(m_scheduler->syncFromServer());
            } catch (const ApiError &error) {
                failure = error.description();
            }
        });
        QCOMPARE(failure, QStringLiteral("Exception: 网络错误: Exception: 获取提醒失败"));
        QCOMPARE(m_prefs->value(kCacheKey), std::optional<QString>(QStringLiteral("[]")));
        QCOMPARE(trackedIds(), QList<qint64>{notificationId(9, 7200)});
        // The tracked reminder is not on any list received, yet no cancel goes out: a failed fetch
        // must not be taken for an empty list.
        QVERIFY(m_center->calls.isEmpty());
        QCOMPARE(pending(), QSet<qint32>{kForeignId});
    }

    void scheduleRefusedPartWayStillTracksWhatWasPlaced()
    {
        // Tracked: one due in 30 s that the system no longer holds (kept, so placed
        // again last), and one of a deleted reminder due in 5 hours (cancelled).
        const qint64 soon = notificationId(9, 30);
        const qint64 deleted = notificationId(8, 5 * 3600);
        placeNotification(deleted, 5 * 3600);
        m_prefs->setValue(kTrackedKey, trackedText({{soon, payload(9, 30)}, {deleted, payload(8, 5 * 3600)}}));
        serve({serverRecord(5, 3 * 3600), serverRecord(6, 4 * 3600)});
        // The notification service's clock runs two hours ahead: it takes the
        // first two schedule calls and refuses the third, due in 30 s.
        m_serviceClock.advance(2 * 3600 * 1000);

        const QString failure = failedSyncMessage();
        QVERIFY2(failure.startsWith(QStringLiteral("通知时间必须在将来")), qPrintable(failure));
        const qint64 first = notificationId(5, 3 * 3600);
        const qint64 second = notificationId(6, 4 * 3600);
        QVERIFY(pending().contains(qint32(first)));
        QVERIFY(pending().contains(qint32(second)));
        QVERIFY(!pending().contains(qint32(deleted)));
        // What it placed and what it could not cancel yet are tracked; the cancelled one is not.
        QCOMPARE(trackedIds(), (QList<qint64>{soon, first, second}));

        // Both reminders are deleted before the next sync: their notifications go.
        m_serviceClock.setMSecsSinceEpoch(m_fx->clock.currentMSecsSinceEpoch());
        serve({});
        sync();
        QVERIFY(!pending().contains(qint32(first)));
        QVERIFY(!pending().contains(qint32(second)));
        QVERIFY(pending().contains(qint32(soon))); // due in 30 s: kept and placed again
        QCOMPARE(trackedIds(), QList<qint64>{soon});
        QVERIFY(foreignUntouched());
    }

    void cancelRefusedKeepsTheNotificationTracked()
    {
        const qint64 deleted = notificationId(8, 5 * 3600);
        placeNotification(deleted, 5 * 3600);
        m_prefs->setValue(kTrackedKey, trackedText({{deleted, payload(8, 5 * 3600)}}));
        serve({serverRecord(5, 3600)});
        // The center now refuses its calls with this text, so the cancel of the deleted reminder
        // fails.
        m_center->refuseWith = QStringLiteral("通知服务不可用");

        const QString failure = failedSyncMessage();
        QCOMPARE(failure, QStringLiteral("通知服务不可用"));
        // The notification may still be in the system, so its id has to stay tracked for another
        // attempt. Reminder 5 is not tracked, as it was not placed.
        QCOMPARE(trackedIds(), QList<qint64>{deleted});

        m_center->refuseWith.clear();
        // Leaves only the calls of the second attempt, which must cancel the old notification
        // exactly once.
        m_center->calls.clear();
        sync();
        QCOMPARE(cancelCalls(), QStringList{QStringLiteral("cancel:%1").arg(deleted)});
        QCOMPARE(trackedIds(), QList<qint64>{notificationId(5, 3600)});
    }

    void justMissedReminderIsPlacedOnceAtCallTime()
    {
        // Due 90 s ago, at a moment with a fraction of a second.
        m_fx->clock.advance(400);
        m_serviceClock.advance(400);
        serve({serverRecord(5, -90)});
        const QString first = sync();
        const qint64 id = notificationId(5, -90); // the id of its own occurrence
        QVERIFY2(linesOf(first).contains(summaryLine(kServerLabel, 1, 1, 1, 1, 0, 0)), qPrintable(first));
        // A time in the past would be refused, so the notification is placed one second from now.
        // Its id and payload still carry the missed time, by which the next sync recognises it.
        QCOMPARE(scheduled().value(id).dueMSecs, m_fx->clock.currentMSecsSinceEpoch() + 1000);
        QCOMPARE(scheduled().value(id).payload, QString::fromUtf8(payload(5, -90)));

        // It fires; a sync still inside the 120 s grace places it no second time.
        m_fx->clock.advance(2000);
        m_serviceClock.advance(2000);
        awaitTask(m_notifications->checkDueNotifications());
        QCOMPARE(m_center->shown.size(), 1);
        // The reminder is now 90 + 0.4 + 2 + 20 = 112.4 s late and still within the grace. Only
        // the tracked entry keeps it from being placed and shown again.
        m_fx->clock.advance(20'000);
        m_serviceClock.advance(20'000);
        const QString second = sync();
        QVERIFY2(linesOf(second).contains(summaryLine(kServerLabel, 1, 1, 1, 0, 1, 0)), qPrintable(second));
        QVERIFY(!pending().contains(qint32(id)));
        QCOMPARE(trackedIds(), QList<qint64>{id});
        awaitTask(m_notifications->checkDueNotifications());
        QCOMPARE(m_center->shown.size(), 1);
    }

    void overlappingSyncsRunOneAfterAnother()
    {
        // The second fetch may only start once the first sync has written its result.
        QStringList trackedAtEachFetch;
        int fetches = 0;
        m_fx->server.addHandler("GET", QStringLiteral("/ai/api/reminders"), [&](const RecordedRequest &) {
            trackedAtEachFetch << m_prefs->value(kTrackedKey).value_or(QStringLiteral("<none>"));
            ScriptedResponse response = ScriptedResponse::json(
                200, listReply({++fetches == 1 ? serverRecord(5, 3600) : serverRecord(6, 7200)}));
            // Only the first reply is slow, which gives an unguarded second sync the time to
            // overtake it.
            response.delayMs = fetches == 1 ? 150 : 0;
            return response;
        });
        captureConsole([this] {
            // A QCoro task starts running when it is called, so both syncs are under way before
            // either is awaited.
            QCoro::Task<> first = m_scheduler->syncFromServer();
            QCoro::Task<> second = m_scheduler->syncFromServer();
            awaitTask(std::move(first));
            awaitTask(std::move(second));
        });
        QCOMPARE(trackedAtEachFetch.size(), 2);
        QCOMPARE(trackedAtEachFetch.at(0), QStringLiteral("<none>"));
        QCOMPARE(trackedAtEachFetch.at(1), trackedText({{notificationId(5, 3600), payload(5, 3600)}}));
        // The second list holds only reminder 6, so the result of the first sync was reconciled
        // and reminder 5 cancelled.
        QCOMPARE(trackedIds(), QList<qint64>{notificationId(6, 7200)});
        QVERIFY(!pending().contains(qint32(notificationId(5, 3600))));
    }

    void detectedAdditionWaitsForARunningSync()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, listReply({serverRecord(5, 7200)}));
        slow.delayMs = 150;
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"), slow);
        captureConsole([this] {
            QCoro::Task<> syncing = m_scheduler->syncFromServer();
            // Started while the sync is still waiting 150 ms for its reply. It is awaited first,
            // so its turn must come from the scheduler and not from the order of the awaits.
            QCoro::Task<bool> adding = m_scheduler->scheduleDetectedReminders(
                {DetectedReminder{QStringLiteral("开会"), local(3600), std::nullopt, 42}});
            awaitTask(std::move(adding));
            awaitTask(std::move(syncing));
        });
        // Had the addition run first, the sync would have dropped it from the tracked list.
        QCOMPARE(trackedIds(), (QList<qint64>{notificationId(42, 3600), notificationId(5, 7200)}));
        QVERIFY(pending().contains(qint32(notificationId(42, 3600))));
    }

    void aHungFetchEndsAndTheNextSyncRuns()
    {
        // The first list request never answers; every later one does.
        m_fx->api->setTransferTimeout(std::chrono::milliseconds(200));
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"),
                              QList<ScriptedResponse>{ScriptedResponse::neverAnswer(),
                                                      ScriptedResponse::json(200, listReply({serverRecord(5, 3600)}))});
        QString failure;
        captureConsole([&] {
            QCoro::Task<> hung = m_scheduler->syncFromServer();
            QCoro::Task<> next = m_scheduler->syncFromServer();
            try {
                awaitTask(std::move(hung), 5000);
            } catch (const ApiError &error) {
                failure = error.description();
            }
            awaitTask(std::move(next), 5000);
        });
        QCOMPARE(failure, QStringLiteral("Exception: 网络错误: ") + ApiService::kTimedOutText);
        // One request for each sync: the timed-out fetch is not repeated, and its error releases
        // the turn for the waiting sync.
        QCOMPARE(listRequests(), 2);
        QCOMPARE(trackedIds(), QList<qint64>{notificationId(5, 3600)});
        QVERIFY(pending().contains(qint32(notificationId(5, 3600))));
    }

    void waitingCallsEndQuietlyWhenTheServiceGoes()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, listReply({serverRecord(5, 3600)}));
        slow.delayMs = 100;
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"), slow);
        QCoro::Task<> running = m_scheduler->syncFromServer();
        QCoro::Task<> waiting = m_scheduler->restoreForBackground();
        // Destroys the service while the first call is in its fetch and the second waits for its
        // turn. Neither may touch the service after this.
        m_scheduler.reset();
        captureConsole([&] {
            awaitTask(std::move(running));
            awaitTask(std::move(waiting));
        });
        // The waiting call ended without a fetch of its own, and the reply to the first one was
        // not turned into a schedule.
        QCOMPARE(listRequests(), 1);
        QVERIFY(!m_prefs->value(kTrackedKey));
    }

    // Going to the background asks the server first: the list kept from the
    // last sync here misses what was added, changed or deleted since on
    // another device, or is another user's. The kept list stands in only
    // when the server cannot answer; with none kept the failure is the caller's.
    void restoresForTheBackground_data()
    {
        QTest::addColumn<std::optional<QString>>("cache");
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<QString>("line");   // empty: the failure reaches the caller
        QTest::addColumn<qint64>("tracked"); // the reminder scheduled, 0 for none

        const QString fromCache = QStringLiteral("✅ [提醒同步] App 进入后台，已基于缓存恢复本地通知");
        const QString fromServer = QStringLiteral("✅ [提醒同步] App 进入后台，已从服务器恢复本地通知");
        // The cache holds reminder 6 and the server gives reminder 5, so the tracked id shows
        // which of the two was used.
        const std::optional<QString> cachedSix(cachedSixText());
        QTest::newRow("a list kept: the server's still") << cachedSix << true << fromServer << qint64(5);
        QTest::newRow("nothing cached") << std::optional<QString>() << true << fromServer << qint64(5);
        QTest::newRow("empty text") << std::optional<QString>(QString()) << true << fromServer << qint64(5);
        QTest::newRow("empty list cached")
            << std::optional<QString>(QStringLiteral("[]")) << true << fromServer << qint64(5);
        QTest::newRow("server away: the list kept") << cachedSix << false << fromCache << qint64(6);
        QTest::newRow("server away, nothing kept") << std::optional<QString>() << false << QString() << qint64(0);
        QTest::newRow("server away, unreadable cache")
            << std::optional<QString>(QStringLiteral("[{\"id\":")) << false << QString() << qint64(0);
        // This text is valid JSON but holds no record, so it counts as unreadable and is not taken
        // for an empty list, which would clear the schedule.
        QTest::newRow("server away, cache of no objects")
            << std::optional<QString>(QStringLiteral("[1]")) << false << QString() << qint64(0);
    }

    void restoresForTheBackground()
    {
        QFETCH(std::optional<QString>, cache);
        QFETCH(bool, serverAnswers);
        QFETCH(QString, line);
        QFETCH(qint64, tracked);
        if (cache)
            m_prefs->setValue(kCacheKey, *cache);
        if (serverAnswers)
            serve({serverRecord(5, 3600)});
        else
            m_fx->server.addRoute("GET", QStringLiteral("/ai/api/reminders"), ScriptedResponse::json(500, "{}"));

        QString failure;
        const QString printed = captureConsole([&] {
            try {
                awaitTask(m_scheduler->restoreForBackground());
            } catch (const ApiError &error) {
                failure = error.description();
            }
        });
        // The server is asked once in every row, whether or not a list is kept, and falling back
        // to the cache brings no second request.
        QCOMPARE(listRequests(), 1);
        if (line.isEmpty()) {
            QCOMPARE(failure, QStringLiteral("Exception: 网络错误: Exception: 获取提醒失败"));
            QVERIFY(trackedIds().isEmpty());
        } else {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QVERIFY2(linesOf(printed).contains(line), qPrintable(printed));
            QCOMPARE(trackedIds(), QList<qint64>{notificationId(tracked, tracked == 5 ? 3600 : 7200)});
        }
        // The cache is read only when the server fails. Of the cached texts used with a failing
        // server this leaves the cut-off one and "[1]", for which the warning must be printed.
        const bool unreadable =
            !serverAnswers && cache && !cache->isEmpty() && *cache != QLatin1String("[]") && *cache != cachedSixText();
        QCOMPARE(printed.contains(QStringLiteral("⚠️ [提醒同步] 解析缓存提醒失败: ")), unreadable);
        // An answer replaces the cache with the server's list. A failure leaves it as it was, even
        // when it could not be read.
        if (serverAnswers)
            QCOMPARE(m_prefs->value(kCacheKey),
                     std::optional<QString>(QString::fromUtf8("[" + serverRecord(5, 3600) + "]")));
        else
            QCOMPARE(m_prefs->value(kCacheKey), cache);
    }

    // A reminder the assistant made, due in two minutes, is still scheduled
    // once the window goes to the background: the list kept from the last
    // sync does not hold it, the server's does.
    void detectedReminderOutlastsTheSwitchToTheBackground()
    {
        serve({serverRecord(5, 7200)});
        sync();
        // Due at 08:02 and carrying the server's id 42, so the server's record of it below leads
        // to the same notification id.
        awaitTask(m_scheduler->scheduleDetectedReminders(
            {DetectedReminder{QStringLiteral("吃药"), local(120), std::nullopt, 42}}));
        QVERIFY(pending().contains(qint32(notificationId(42, 120))));
        serve({serverRecord(5, 7200), serverRecord(42, 120, QStringLiteral("吃药"))});
        m_center->calls.clear();

        captureConsole([this] { awaitTask(m_scheduler->restoreForBackground()); });
        QVERIFY(pending().contains(qint32(notificationId(42, 120))));
        // One fetch belongs to the sync and one to the restore; adding the detected reminder made
        // none.
        QCOMPARE(listRequests(), 2);
        const QList<qint64> tracked = trackedIds();
        // Compared as sets, since this test is about which reminders survive and not about their
        // order.
        QCOMPARE(QSet<qint64>(tracked.cbegin(), tracked.cend()),
                 (QSet<qint64>{notificationId(5, 7200), notificationId(42, 120)}));
    }

    void foregroundKeepsTheSchedule()
    {
        serve({serverRecord(5, 3600)});
        sync();
        const QSet<qint32> before = pending();
        m_center->calls.clear();
        const QString printed = captureConsole([this] { awaitTask(m_scheduler->suspendForForeground()); });
        // The whole output is compared, so a summary line from an unwanted sync would fail the
        // test.
        QCOMPARE(linesOf(printed), QStringList{QStringLiteral(
                                       "ℹ️ [提醒同步] App 在前台，保留已排程的本地系统通知")});
        QCOMPARE(pending(), before);
        // Equal pending ids would also result from cancelling and placing again; an empty call
        // list rules that out.
        QVERIFY(m_center->calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLocalReminderScheduler)
#include "tst_local_reminder_scheduler.moc"
