// The notification service over a fake notification center: the category,
// taps, the launching notification, the user's sound, ids from the clock, and
// the schedule kept in a file across runs.

#include "await_task.h"
#include "core/notification_service.h"
#include "fake_notification_center.h"
#include "fake_timer_factory.h"
#include "fakes.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Runs a NotificationService through its coroutine calls and checks what reaches a
// FakeNotificationCenter, what is thrown and which ids stay pending. init() gives each test a new
// clock, timer factory, center and temporary folder, and makeService() joins them, so services
// made within one test share one schedule file and can stand for successive runs of the client.
// Time moves either by advancing m_clock and then asking for a check, or by advancing m_timers,
// which also fires the service's own timers. A task's errors surface when it is awaited, so the
// refusal tests wrap awaitTask().
constexpr qint64 kHour = 3600 * 1000;
// The "id" in here is part of the text and unrelated to the notification's own id; tests expect
// the string to come back unchanged.
const QString kReminderPayload = QStringLiteral(R"({"type":"reminder","id":"12","content":"喝水"})");
// What a tap or a launch delivers when its payload is absent or empty, so the receiver still gets
// a typed JSON message.
const QString kFallback = QStringLiteral(R"({"type":"notification_fallback"})");

// A settings source that answers with a fixed result map, or throws when given none.
NotificationService::SettingsSource settingsAnswering(std::optional<QJsonObject> result)
{
    // The outer lambda is no coroutine; it passes its capture as an argument to the inner one.
    // Coroutine parameters are copied into the coroutine frame, while captures stay in the closure
    // object and would dangle if that object went away during a suspension.
    return [result]() -> QCoro::Task<QJsonObject> {
        return [](std::optional<QJsonObject> r) -> QCoro::Task<QJsonObject> {
            // Thrown inside the coroutine body, so the exception is stored in the task and reaches
            // whoever awaits it, not whoever calls the source.
            if (!r)
                throw std::runtime_error("settings unavailable");
            co_return *r;
        }(result);
    };
}

} // namespace

// Qt Test runs the private slots as tests, taking rows from the slot of the same name ending in
// _data. The helpers sit under plain private so that they are not run as tests.
class TestNotificationService : public QObject
{
    Q_OBJECT

private:
    // Declared before m_timers, and therefore destroyed after it, because the timer factory is
    // given this clock's address.
    FakeClock m_clock;
    // Moves m_clock as it fires the service's timers.
    std::shared_ptr<FakeTimerFactory> m_timers;
    // Services get this as a raw pointer and do not own it. They are locals of the test functions,
    // so they are gone before init() replaces the center.
    std::unique_ptr<FakeNotificationCenter> m_center;
    // Replacing it deletes the previous folder, so a test starts with no schedule file unless it
    // writes one itself.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Gives the same path throughout a test, which is what lets a second service pick up the first
    // one's schedule.
    QString schedulePath() const { return m_dir->filePath(QStringLiteral("schedule.json")); }

    // Without arguments the service has no settings source and uses m_center. Passing another
    // center gives a simulated later run its own empty list of shown notifications, while the
    // file, clock and timers stay shared.
    std::unique_ptr<NotificationService> makeService(NotificationService::SettingsSource settings = {},
                                                     FakeNotificationCenter *center = nullptr)
    {
        return std::make_unique<NotificationService>(NotificationService::Setup{
            center ? center : m_center.get(), schedulePath(), &m_clock, std::move(settings), m_timers});
    }

    // Counts from the fake clock at the moment of the call, not from real time: 0 is now and a
    // negative value lies in the past. The same offset means a later time once the clock has
    // moved.
    QDateTime in(qint64 msecs) const
    {
        return QDateTime::fromMSecsSinceEpoch(m_clock.currentMSecsSinceEpoch() + msecs);
    }

    // Keeps the order of showing and any repeats, so comparing against this list also catches
    // wrong order and double showing.
    static QList<qint32> shownIds(const FakeNotificationCenter &center)
    {
        QList<qint32> ids;
        for (const NotificationRequest &request : center.shown)
            ids << request.id;
        return ids;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so rows cannot
    // influence one another. If the QVERIFY fails, the test function itself is skipped.
    void init()
    {
        m_clock.setMSecsSinceEpoch(1'700'000'000'000);
        m_timers = std::make_shared<FakeTimerFactory>(&m_clock);
        m_center = std::make_unique<FakeNotificationCenter>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void initializeRegistersTheCategoryOnce()
    {
        auto service = makeService();
        awaitTask(service->initialize());
        // The second call must add nothing: the list below holds one "initialize" and one
        // "requestPermission", in that order.
        awaitTask(service->initialize());
        QVERIFY(service->isInitialized());
        QCOMPARE(m_center->calls, QStringList({QStringLiteral("initialize"), QStringLiteral("requestPermission")}));

        QCOMPARE(m_center->categories.size(), 1);
        const NotificationCategory &category = m_center->categories.constFirst();
        QCOMPARE(category.id, QStringLiteral("reminder_category"));
        QCOMPARE(category.actions.size(), 2);
        // These action ids are the strings a tap reports back, and taps() feeds the same ones in.
        // Changing them here means changing them there too.
        QCOMPARE(category.actions.at(0).id, QStringLiteral("dismiss_action"));
        QCOMPARE(category.actions.at(0).title, QStringLiteral("关闭"));
        QCOMPARE(category.actions.at(0).option, NotificationAction::Option::Destructive);
        QCOMPARE(category.actions.at(1).id, QStringLiteral("open_action"));
        QCOMPARE(category.actions.at(1).title, QStringLiteral("打开助理"));
        QCOMPARE(category.actions.at(1).option, NotificationAction::Option::Foreground);
    }

    void refusedInitializeIsTriedAgain()
    {
        auto service = makeService();
        // A non-empty text makes the fake refuse requests; clearing it further down lets them
        // through again.
        m_center->refuseWith = QStringLiteral("denied");
        QVERIFY_THROWS_EXCEPTION(NotificationError, awaitTask(service->initialize()));
        QVERIFY(!service->isInitialized());
        // Everything that initialises first fails the same way.
        QVERIFY_THROWS_EXCEPTION(NotificationError, awaitTask(service->getPendingNotificationIds()));
        QVERIFY_THROWS_EXCEPTION(NotificationError,
                                 awaitTask(service->showNotification(QStringLiteral("t"), QStringLiteral("b"), {})));

        m_center->refuseWith.clear();
        // Same service object as before: a refusal must not be remembered, or a client refused
        // once could not recover without a restart.
        awaitTask(service->initialize());
        QVERIFY(service->isInitialized());
    }

    // A plain tap and "打开助理" bring the application forward (with the
    // click's activation token) before the payload goes on; "关闭" does neither.
    void taps_data()
    {
        // The optionals keep "absent" apart from "empty". No actionId means the notification
        // itself was tapped; no delivered value means the tap handler must not be called.
        QTest::addColumn<std::optional<QString>>("actionId");
        QTest::addColumn<std::optional<QString>>("payload");
        QTest::addColumn<std::optional<QString>>("delivered");
        QTest::addColumn<bool>("forward");

        const std::optional<QString> none;
        const auto open = std::optional<QString>(QStringLiteral("open_action"));
        const auto dismiss = std::optional<QString>(QStringLiteral("dismiss_action"));
        const auto payload = std::optional<QString>(kReminderPayload);
        const auto fallback = std::optional<QString>(kFallback);
        QTest::newRow("plain tap") << none << payload << payload << true;
        QTest::newRow("open action") << open << payload << payload << true;
        QTest::newRow("dismiss action") << dismiss << payload << none << false;
        QTest::newRow("plain tap without payload") << none << none << fallback << true;
        // An empty payload counts as none, so the fallback goes out instead of an empty string.
        QTest::newRow("plain tap with empty payload") << none << std::optional<QString>(QString()) << fallback << true;
        QTest::newRow("open action without payload") << open << none << fallback << true;
        QTest::newRow("dismiss action without payload") << dismiss << none << none << false;
        // An unknown action sits between the other cases: the payload is delivered, but the
        // application is not brought forward.
        QTest::newRow("an action of no category")
            << std::optional<QString>(QStringLiteral("other")) << payload << payload << false;
    }

    void taps()
    {
        QFETCH(std::optional<QString>, actionId);
        QFETCH(std::optional<QString>, payload);
        QFETCH(std::optional<QString>, delivered);
        QFETCH(bool, forward);

        auto service = makeService();
        awaitTask(service->initialize());
        // Both callbacks append to this one list, so the comparison checks their order as well as
        // their arguments. A plain tap without payload must give "forward:tok" and then the
        // fallback; a dismiss must leave the list empty.
        QStringList received;
        service->setForegroundRequest([&](const QString &token) { received << QStringLiteral("forward:") + token; });
        service->setOnNotificationTap([&](const QString &p) { received << p; });
        // The list is compared right after this call without running an event loop, so both
        // handlers have to run before tap() returns.
        m_center->tap(actionId, payload, QStringLiteral("tok"));
        QStringList expected;
        if (forward)
            expected << QStringLiteral("forward:tok");
        if (delivered)
            expected << *delivered;
        QCOMPARE(received, expected);
    }

    // The launch payload can come from two places: a string handed over through
    // setLaunchPayload(), or the response the center reports. The rows try each of them alone.
    void launchDetails_data()
    {
        QTest::addColumn<std::optional<QString>>("handedOver");
        QTest::addColumn<std::optional<NotificationResponse>>("launch");
        QTest::addColumn<std::optional<QString>>("expected");

        const std::optional<QString> none;
        const auto payload = std::optional<QString>(kReminderPayload);
        const auto fallback = std::optional<QString>(kFallback);
        // No launch must stay distinguishable from a launch without payload: the first gives
        // nothing, the second gives the fallback.
        QTest::newRow("not launched by a notification") << none << std::optional<NotificationResponse>() << none;
        QTest::newRow("launched with a payload")
            << none << std::optional(NotificationResponse{std::nullopt, payload, QString()}) << payload;
        QTest::newRow("launched without payload")
            << none << std::optional(NotificationResponse{std::nullopt, std::nullopt, QString()}) << fallback;
        QTest::newRow("launched with an empty payload")
            << none << std::optional(NotificationResponse{std::nullopt, QString(), QString()}) << fallback;
        QTest::newRow("payload handed over") << payload << std::optional<NotificationResponse>() << payload;
        QTest::newRow("empty payload handed over")
            << std::optional<QString>(QString()) << std::optional<NotificationResponse>() << fallback;
    }

    void launchDetails()
    {
        QFETCH(std::optional<QString>, handedOver);
        QFETCH(std::optional<NotificationResponse>, launch);
        QFETCH(std::optional<QString>, expected);

        auto service = makeService();
        m_center->launch = launch;
        // Called in every row, also with no value; that must leave the center's response in
        // effect, as the "launched with" rows show.
        service->setLaunchPayload(handedOver);
        QCOMPARE(awaitTask(service->getNotificationAppLaunchDetails()), expected);
    }

    // Whatever goes wrong while reading the settings, the notification must still be shown, with
    // the sound "default". Only usable settings yield the user's own choice.
    void showUsesTheUsersSound_data()
    {
        QTest::addColumn<bool>("hasSource");
        QTest::addColumn<QByteArray>("result"); // empty: the settings call throws
        QTest::addColumn<QString>("sound");

        QTest::newRow("no settings source") << false << QByteArray() << QStringLiteral("default");
        QTest::newRow("settings call throws") << true << QByteArray() << QStringLiteral("default");
        QTest::newRow("call failed") << true << QByteArray(R"({"success":false,"message":"获取设置失败"})")
                                     << QStringLiteral("default");
        QTest::newRow("no settings data") << true << QByteArray(R"({"success":true})") << QStringLiteral("default");
        QTest::newRow("settings not an object")
            << true << QByteArray(R"({"success":true,"settings":[]})") << QStringLiteral("default");
        QTest::newRow("empty settings") << true << QByteArray(R"({"success":true,"settings":{}})")
                                        << QStringLiteral("default");
        QTest::newRow("chosen sound")
            << true
            << QByteArray(R"({"success":true,"settings":{"reminder_sound_type":"bell","reminder_sound_volume":"0.5"}})")
            << QStringLiteral("bell");
        // A missing volume is acceptable and the chosen sound stands, unlike a volume that is
        // present but malformed, as in the next two rows.
        QTest::newRow("chosen sound, no volume")
            << true << QByteArray(R"({"success":true,"settings":{"reminder_sound_type":"chime"}})")
            << QStringLiteral("chime");
        // The volume is expected as text. With 0.5 as a JSON number the settings as a whole are
        // rejected, so the valid "bell" is dropped as well.
        QTest::newRow("volume as a JSON number")
            << true
            << QByteArray(R"({"success":true,"settings":{"reminder_sound_type":"bell","reminder_sound_volume":0.5}})")
            << QStringLiteral("default");
        QTest::newRow("volume not a number")
            << true
            << QByteArray(
                   R"({"success":true,"settings":{"reminder_sound_type":"bell","reminder_sound_volume":"loud"}})")
            << QStringLiteral("default");
        QTest::newRow("sound type not text")
            << true
            << QByteArray(R"({"success":true,"settings":{"reminder_sound_type":5,"reminder_sound_volume":"0.5"}})")
            << QStringLiteral("default");
    }

    void showUsesTheUsersSound()
    {
        QFETCH(bool, hasSource);
        QFETCH(QByteArray, result);
        QFETCH(QString, sound);

        std::optional<QJsonObject> answer;
        // An empty byte array leaves the answer unset, which makes settingsAnswering() throw. In
        // the row without a source it is unused.
        if (!result.isEmpty())
            answer = QJsonDocument::fromJson(result).object();
        auto service = makeService(hasSource ? settingsAnswering(answer) : NotificationService::SettingsSource{});
        // No initialize() beforehand: showing a notification initialises the service by itself.
        awaitTask(
            service->showNotification(QStringLiteral("💬 小明"), QStringLiteral("你好"),
                                      QStringLiteral(R"({"type":"new_message","sender_id":3,"sender_name":"小明"})")));
        QCOMPARE(m_center->shown.size(), 1);
        const NotificationRequest &shown = m_center->shown.constFirst();
        QCOMPARE(shown.sound, std::optional<QString>(sound));
        QCOMPARE(shown.categoryId, std::optional<QString>(QStringLiteral("reminder_category")));
        QCOMPARE(shown.title, QStringLiteral("💬 小明"));
        QCOMPARE(shown.body, QStringLiteral("你好"));
        QCOMPARE(shown.payload, QStringLiteral(R"({"type":"new_message","sender_id":3,"sender_name":"小明"})"));
    }

    // The id is the clock's whole seconds cut to 32 bits. 2'147'483'648 s is one past the largest
    // qint32 and becomes the smallest; 4'294'967'301 s is 2^32 + 5 and becomes 5.
    void showIdsComeFromTheClock_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<qint32>("id");
        QTest::newRow("whole seconds") << qint64(1'700'000'000'999) << qint32(1'700'000'000);
        QTest::newRow("last second of 2038-01-19") << qint64(2'147'483'647'000) << qint32(2'147'483'647);
        // Written as a subtraction because 2'147'483'648 does not fit an int, so the smallest
        // value cannot be spelled as a plain negated int literal.
        QTest::newRow("wraps after it") << qint64(2'147'483'648'000) << qint32(-2'147'483'647 - 1);
        QTest::newRow("again positive in 2106") << qint64(4'294'967'301'000) << qint32(5);
    }

    void showIdsComeFromTheClock()
    {
        QFETCH(qint64, msecs);
        QFETCH(qint32, id);
        // Set before showing, since the id is taken from the clock and not from a counter.
        m_clock.setMSecsSinceEpoch(msecs);
        auto service = makeService();
        awaitTask(service->showNotification(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("{}")));
        QCOMPARE(shownIds(*m_center), QList<qint32>{id});
    }

    void showFailureReachesTheCaller()
    {
        auto service = makeService();
        // Initialised while the center still accepts, so the refusal set next hits the showing
        // itself and not the initialisation before it.
        awaitTask(service->initialize());
        m_center->refuseWith = QStringLiteral("daemon gone");
        QVERIFY_THROWS_EXCEPTION(NotificationError,
                                 awaitTask(service->showNotification(QStringLiteral("t"), QStringLiteral("b"), {})));
    }

    // A due time must lie strictly after now: 0 ms ahead is refused and 1 ms is accepted. The
    // offset is ignored in the row without a valid time.
    void scheduleRefusals_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("validTime");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("in the past") << qint64(1) << true << qint64(-1000) << false;
        QTest::newRow("this very moment") << qint64(1) << true << qint64(0) << false;
        QTest::newRow("no valid time") << qint64(1) << false << qint64(0) << false;
        // One past the largest qint32. It must be refused, not cut down, since a wrapped id would
        // belong to a different notification.
        QTest::newRow("id above 32 bits") << qint64(2'147'483'648) << true << kHour << false;
        QTest::newRow("id below 32 bits") << qint64(-2'147'483'649) << true << kHour << false;
        QTest::newRow("one millisecond ahead") << qint64(1) << true << qint64(1) << true;
        QTest::newRow("largest id") << qint64(2'147'483'647) << true << kHour << true;
        QTest::newRow("smallest id") << qint64(-2'147'483'648) << true << kHour << true;
    }

    void scheduleRefusals()
    {
        QFETCH(qint64, id);
        QFETCH(bool, validTime);
        QFETCH(qint64, offset);
        QFETCH(bool, accepted);

        auto service = makeService();
        // Holds the task without awaiting it so both branches can share the call. A refusal is
        // expected from the await, and the task has to be moved because it cannot be copied.
        auto schedule = service->scheduleNotification(id, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"),
                                                      kReminderPayload, validTime ? in(offset) : QDateTime());
        if (accepted) {
            awaitTask(std::move(schedule));
            QCOMPARE(awaitTask(service->getPendingNotificationIds()), QSet<qint32>{qint32(id)});
        } else {
            QVERIFY_THROWS_EXCEPTION(NotificationError, awaitTask(std::move(schedule)));
            QVERIFY(awaitTask(service->getPendingNotificationIds()).isEmpty());
            // The refusal has to come before anything is saved, so not even an empty schedule file
            // may appear.
            QVERIFY(!QFile::exists(schedulePath()));
        }
        QVERIFY(m_center->shown.isEmpty());
    }

    void dueEntriesFireWhenTheClockMoves()
    {
        auto service = makeService();
        awaitTask(service->scheduleNotification(1, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"),
                                                kReminderPayload, in(kHour)));
        awaitTask(service->scheduleNotification(2, QStringLiteral("📢 任务提醒"), QStringLiteral("开会"),
                                                QStringLiteral("{}"), in(2 * kHour)));
        awaitTask(service->checkDueNotifications());
        QVERIFY(m_center->shown.isEmpty());

        // The machine sleeps for 90 minutes; the periodic check after waking finds the first due.
        m_clock.advance(90 * 60 * 1000);
        // Entry 1 was due at 60 minutes and entry 2 is due at 120, so at 90 only the first may
        // show.
        awaitTask(service->checkDueNotifications());
        QCOMPARE(shownIds(*m_center), QList<qint32>{1});
        const NotificationRequest &shown = m_center->shown.constFirst();
        QCOMPARE(shown.title, QStringLiteral("📢 任务提醒"));
        QCOMPARE(shown.body, QStringLiteral("喝水"));
        QCOMPARE(shown.payload, kReminderPayload);
        // Scheduled notifications carry no presentation details of their own.
        QCOMPARE(shown.categoryId, std::optional<QString>());
        QCOMPARE(shown.sound, std::optional<QString>());
        QCOMPARE(awaitTask(service->getPendingNotificationIds()), QSet<qint32>{2});

        // A check at the same moment must not show entry 1 again; showing it took it off the
        // pending list.
        awaitTask(service->checkDueNotifications());
        QCOMPARE(shownIds(*m_center), QList<qint32>{1});
        // Now 150 minutes after the start, past entry 2's due time.
        m_clock.advance(kHour);
        awaitTask(service->checkDueNotifications());
        QCOMPARE(shownIds(*m_center), QList<qint32>({1, 2}));
        QVERIFY(awaitTask(service->getPendingNotificationIds()).isEmpty());
    }

    void firesOnTimeWithoutWaitingForThePeriodicCheck_data()
    {
        QTest::addColumn<qint64>("dueInMs");
        QTest::newRow("soon") << qint64(150);
        // Beyond one periodic step: the next-due timer is re-armed on the way.
        QTest::newRow("after the periodic check") << qint64(kHour + 150);
    }

    // Never calls checkDueNotifications(): the service's own timers have to do the work. The two
    // advances pin the moment exactly, with nothing at 149 ms and the notification at 150 ms for
    // the first row.
    void firesOnTimeWithoutWaitingForThePeriodicCheck()
    {
        QFETCH(qint64, dueInMs);
        auto service = makeService();
        awaitTask(service->scheduleNotification(5, QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("{}"),
                                                in(dueInMs)));
        m_timers->advance(dueInMs - 1);
        QVERIFY(m_center->shown.isEmpty());
        m_timers->advance(1);
        // Retries while running the event loop, as showing goes through coroutines that may finish
        // after the timer has fired.
        QTRY_COMPARE(shownIds(*m_center), QList<qint32>{5});
        // With the schedule empty, both the next-due timer and the periodic one must be stopped.
        QCOMPARE(m_timers->singleShotCount() + m_timers->periodicCount(), 0); // nothing left to wait for
    }

    void schedulingAnIdAgainReplacesIt()
    {
        auto service = makeService();
        awaitTask(service->scheduleNotification(1, QStringLiteral("t"), QStringLiteral("old"), {}, in(kHour)));
        awaitTask(service->scheduleNotification(1, QStringLiteral("t"), QStringLiteral("new"), {}, in(2 * kHour)));
        QCOMPARE(awaitTask(service->getPendingNotificationIds()), QSet<qint32>{1});
        // At 90 minutes the replaced entry, due at 60, would have shown. The new one is due at 120
        // and shows only after the next advance, at 150.
        m_clock.advance(90 * 60 * 1000);
        awaitTask(service->checkDueNotifications());
        QVERIFY(m_center->shown.isEmpty());
        m_clock.advance(kHour);
        awaitTask(service->checkDueNotifications());
        QCOMPARE(m_center->shown.size(), 1);
        QCOMPARE(m_center->shown.constFirst().body, QStringLiteral("new"));
    }

    void cancelRemovesPendingAndClosesShown()
    {
        auto service = makeService();
        awaitTask(service->scheduleNotification(1, QStringLiteral("t"), QStringLiteral("b"), {}, in(kHour)));
        awaitTask(service->scheduleNotification(2, QStringLiteral("t"), QStringLiteral("b"), {}, in(kHour)));
        awaitTask(service->cancelNotification(1));
        QCOMPARE(awaitTask(service->getPendingNotificationIds()), QSet<qint32>{2});
        // An id with nothing pending may still be on screen.
        awaitTask(service->cancelNotification(9));
        // The center is asked to close the notification in both cases, whether the id was pending,
        // like 1, or unknown to the schedule, like 9.
        QCOMPARE(m_center->cancelled, QList<qint32>({1, 9}));

        // Lands exactly on entry 2's due time, so a due time equal to now counts as due, although
        // such a time is refused when scheduling.
        m_clock.advance(kHour);
        awaitTask(service->checkDueNotifications());
        QCOMPARE(shownIds(*m_center), QList<qint32>{2});

        // Entry 2 has been shown and is no longer pending, so the error can only come from asking
        // the center to close it.
        m_center->refuseWith = QStringLiteral("bus gone");
        QVERIFY_THROWS_EXCEPTION(NotificationError, awaitTask(service->cancelNotification(2)));
    }

    // Each block is one run of the client: its service is destroyed at the closing brace, and the
    // next one knows only what the file holds.
    void scheduleSurvivesRestarts()
    {
        {
            auto first = makeService();
            awaitTask(first->scheduleNotification(1, QStringLiteral("t"), QStringLiteral("one"), {}, in(kHour)));
            awaitTask(first->scheduleNotification(2, QStringLiteral("t"), QStringLiteral("two"), {}, in(3 * kHour)));
            awaitTask(first->scheduleNotification(3, QStringLiteral("t"), QStringLiteral("three"), {}, in(4 * kHour)));
        }
        {
            auto second = makeService();
            QCOMPARE(awaitTask(second->getPendingNotificationIds()), QSet<qint32>({1, 2, 3}));
            // The removal must reach the file as well; otherwise id 3 would be pending again in
            // the later runs.
            awaitTask(second->cancelNotification(3));
        }
        // Two hours pass with the client not running: the first entry is shown at the next start.
        m_clock.advance(2 * kHour);
        {
            // Declared before the service so that it outlives it, because the service holds only a
            // raw pointer.
            FakeNotificationCenter center;
            auto third = makeService({}, &center);
            // Fires what is due now without moving the clock. No service method has been called
            // yet, so the overdue entry shows through a timer set up at construction.
            m_timers->advance(0);
            QTRY_COMPARE(shownIds(center), QList<qint32>{1});
            QCOMPARE(center.shown.constFirst().body, QStringLiteral("one"));
            awaitTask(third->checkDueNotifications());
            QCOMPARE(shownIds(center), QList<qint32>{1});
            QCOMPARE(awaitTask(third->getPendingNotificationIds()), QSet<qint32>{2});
        }
        {
            FakeNotificationCenter center;
            auto fourth = makeService({}, &center);
            // Entry 1 must have left the file when the third run showed it, or it would appear
            // again here. Entry 2 is due at three hours and the clock stands at two.
            awaitTask(fourth->checkDueNotifications());
            m_timers->advance(1);
            QVERIFY(center.shown.isEmpty());
            QCOMPARE(awaitTask(fourth->getPendingNotificationIds()), QSet<qint32>{2});
        }
    }

    // Back after a while (the client not running, the machine asleep), the
    // occurrences of one reminder that fell due meanwhile show once, as the
    // latest of them; other notifications still show, each once.
    void dueOnesOfTheSameWordsShowOnce()
    {
        {
            auto first = makeService();
            // Four occurrences with the same title and body but different payloads, due after 1 to
            // 4 minutes, with the minute as id.
            for (qint32 minute = 1; minute <= 4; ++minute)
                awaitTask(first->scheduleNotification(minute, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"),
                                                      QStringLiteral("{\"minute\":%1}").arg(minute),
                                                      in(minute * 60'000)));
            awaitTask(first->scheduleNotification(9, QStringLiteral("📢 任务提醒"), QStringLiteral("开会"), {},
                                                  in(2 * 60'000)));
            // Same words again but due in an hour: only entries that are already due are merged,
            // so this one has to stay pending.
            awaitTask(
                first->scheduleNotification(10, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"), {}, in(kHour)));
        }
        m_clock.advance(5 * 60'000);
        FakeNotificationCenter center;
        auto later = makeService({}, &center);
        m_timers->advance(0);
        // Shown in order of due time: 9 was due at 2 minutes, and 4, the latest of the merged
        // group, at 4 minutes.
        QTRY_COMPARE(shownIds(center), QList<qint32>({9, 4}));
        QCOMPARE(center.shown.constLast().payload, QStringLiteral("{\"minute\":4}"));
        // Occurrences 1 to 3 are gone too although they were never shown, so they cannot turn up
        // at a later check.
        QCOMPARE(awaitTask(later->getPendingNotificationIds()), QSet<qint32>{10});
    }

    void scheduleFileIsPrivateJson()
    {
        auto service = makeService();
        awaitTask(service->scheduleNotification(7, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"),
                                                kReminderPayload, in(kHour)));
        QFile file(schedulePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so key order, compact form and unescaped UTF-8 are all fixed.
        // QJsonObject sorts its keys, so writing the entries through it would put "body" first and
        // fail here. The payload stays a string with escaped quotes, not a nested object.
        const QByteArray expected =
            "[{\"id\":7,\"title\":\"📢 任务提醒\",\"body\":\"喝水\",\"payload\":"
            "\"{\\\"type\\\":\\\"reminder\\\",\\\"id\\\":\\\"12\\\",\\\"content\\\":\\\"喝水\\\"}\","
            "\"due_at_ms\":"
            + QByteArray::number(m_clock.currentMSecsSinceEpoch() + kHour) + "}]";
        QCOMPARE(file.readAll(), expected);
        // Only the group and other bits are masked in and must be unset; the owner's permissions
        // are not compared.
        QCOMPARE(
            file.permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
    }

    void unreadableScheduleFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QSet<qint32>>("pending");
        QTest::newRow("not JSON") << QByteArray("{oops") << QSet<qint32>{};
        QTest::newRow("not a list") << QByteArray(R"({"id":1})") << QSet<qint32>{};
        // The first id is text and the second is 2^32, which would wrap to 0 if cut to 32 bits.
        // Both are skipped without losing the third entry, whose due time is later than the clock
        // set in init().
        QTest::newRow("bad entries are left out")
            << QByteArray(R"([{"id":"1","title":"t","body":"b","payload":"","due_at_ms":1},)"
                          R"({"id":4294967296,"title":"t","body":"b","payload":"","due_at_ms":1},)"
                          R"({"id":2,"title":"t","body":"b","payload":"","due_at_ms":1800000000000}])")
            << QSet<qint32>{2};
    }

    void unreadableScheduleFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QSet<qint32>, pending);
        QFile file(schedulePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Closed before the service is made, so that the contents are flushed and there to be
        // read.
        file.close();

        auto service = makeService();
        QCOMPARE(awaitTask(service->getPendingNotificationIds()), pending);
        // An unreadable file must not block new entries. Scheduling rewrites it, and a second
        // service then reads back the surviving entries together with id 3.
        awaitTask(service->scheduleNotification(3, QStringLiteral("t"), QStringLiteral("b"), {}, in(kHour)));
        auto restarted = makeService();
        QCOMPARE(awaitTask(restarted->getPendingNotificationIds()), pending | QSet<qint32>{3});
    }

    void unwritableScheduleRefuses()
    {
        // The schedule's folder would have to be where a file is.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Built directly because makeService() has no way to give a different path.
        NotificationService service(NotificationService::Setup{
            m_center.get(), m_dir->filePath(QStringLiteral("blocker/schedule.json")), &m_clock, {}, m_timers});
        QVERIFY_THROWS_EXCEPTION(NotificationError, awaitTask(service.scheduleNotification(
                                                        1, QStringLiteral("t"), QStringLiteral("b"), {}, in(kHour))));
        // An entry that could not be saved must not stay in memory either: the caller was told it
        // failed, so it must not show later.
        QVERIFY(awaitTask(service.getPendingNotificationIds()).isEmpty());
    }

    void dueEntriesWaitForAnAvailableCenter()
    {
        m_center->available = false;
        auto service = makeService();
        // Scheduling works while the center is unavailable, since it only needs the file.
        awaitTask(service->scheduleNotification(1, QStringLiteral("t"), QStringLiteral("b"), {}, in(60 * 1000)));
        m_clock.advance(2 * 60 * 1000);
        awaitTask(service->checkDueNotifications());
        QVERIFY(m_center->shown.isEmpty());
        // The overdue entry stays pending instead of being dropped, which lets the check after the
        // center returns show it.
        QCOMPARE(awaitTask(service->getPendingNotificationIds()), QSet<qint32>{1});

        m_center->available = true;
        awaitTask(service->checkDueNotifications());
        QCOMPARE(shownIds(*m_center), QList<qint32>{1});
        QVERIFY(awaitTask(service->getPendingNotificationIds()).isEmpty());
    }

    void withoutACenterSchedulesAreKept()
    {
        // Default-constructed, so it has neither a center nor the fake clock, which is why the due
        // time below is taken from the real one. Initialising and scheduling succeed; only showing
        // at once has to fail.
        NotificationService service;
        awaitTask(service.initialize());
        awaitTask(service.scheduleNotification(1, QStringLiteral("t"), QStringLiteral("b"), {},
                                               QDateTime::currentDateTime().addSecs(3600)));
        QCOMPARE(awaitTask(service.getPendingNotificationIds()), QSet<qint32>{1});
        QVERIFY_THROWS_EXCEPTION(NotificationError,
                                 awaitTask(service.showNotification(QStringLiteral("t"), QStringLiteral("b"), {})));
    }
};

// Provides a main() with a QCoreApplication, enough for event processing without a display. The
// moc include after it is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_GUILESS_MAIN(TestNotificationService)
#include "tst_notification_service.moc"
