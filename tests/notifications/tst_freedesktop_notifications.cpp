// The notification service against a freedesktop notification service of our
// own on the private session bus (scripts/desktop-session.sh starts the bus).

#include "await_task.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "fake_timer_factory.h"
#include "fakes.h"
#include "platform/freedesktop_notification_center.h"
#include "test_notification_server.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Drives the notification service and its freedesktop center over a real session bus, with a test
// server holding the daemon's name. A test shows or schedules something, reads the calls the
// server recorded, has the server emit signals, and looks at the payloads gathered in m_taps.
// Signals arrive only when the event loop runs, so their effects are awaited with the QTRY macros,
// while the service's own tasks are run through awaitTask. Time moves only when a test advances
// the fake clock.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
// Holds a tag, quotes, an ampersand and a bare ">", so a body that is escaped differs clearly from
// one sent as it is.
const QString kMarkupBody = QStringLiteral("<a href=\"file:///etc/passwd\">看</a> & 5 > 3");
const QString kPayload = QStringLiteral(R"({"type":"new_messages","count":2})");
// The protocol's flat action list: each key is followed by its label.
const QStringList kCategoryActions{QStringLiteral("default"),        QStringLiteral("打开助理"),
                                   QStringLiteral("dismiss_action"), QStringLiteral("关闭"),
                                   QStringLiteral("open_action"),    QStringLiteral("打开助理")};

} // namespace

// Counts one signal of the notification service's path on the client's own
// bus connection, whoever sent it. The client's handler hears the same
// message in the same pass, so once this one has, the client has too.
class BusSignalCount : public QObject
{
    Q_OBJECT
public:
    explicit BusSignalCount(const QString &name)
    {
        // The empty service name matches any sender. ActionInvoked and ActivationToken both carry
        // an id and a string, so one slot serves either.
        ok = QDBusConnection::sessionBus().connect(QString(), QString::fromLatin1(TestNotificationServer::kPath),
                                                   kService, name, this, SLOT(heard(uint, QString)));
    }
    // False when the bus refused the subscription. Tests check it first, since seen would then
    // stay 0.
    bool ok = false;
    int seen = 0;

public slots:
    void heard(uint, const QString &) { ++seen; }
};

class TestFreedesktopNotifications : public QObject
{
    Q_OBJECT

private:
    // Declared before the service, which keeps a pointer to it, so it is destroyed after it.
    FakeClock m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestNotificationServer> m_server;
    std::unique_ptr<FreedesktopNotificationCenter> m_center;
    std::unique_ptr<NotificationService> m_service;
    // Payloads handed to the tap handler, in order of arrival.
    QStringList m_taps;

    // Shows one notification and gives the id the daemon returned for it.
    uint show(const QString &payload = kPayload)
    {
        // A return of 0 means that not exactly one Notify call came in. The protocol never uses 0
        // as a notification's id, so callers can test for it.
        const qsizetype before = m_server->notifies.size();
        awaitTask(m_service->showNotification(QStringLiteral("💬 新消息"), QStringLiteral("2 条未读"), payload));
        if (m_server->notifies.size() != before + 1)
            return 0;
        return m_server->notifies.constLast().returnedId;
    }

private slots:
    void init()
    {
        const auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus; run through scripts/desktop-session.sh");
        // With another daemon on the name, the test server could not take it and the notifications
        // would go to that daemon.
        if (bus.interface()->isServiceRegistered(kService))
            QSKIP("a notification service runs on this bus already; run through scripts/desktop-session.sh");
        // Notification ids come from the clock, so a fixed start lets a test work out the id the
        // service will use.
        m_clock.setMSecsSinceEpoch(1'700'000'000'000);
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<TestNotificationServer>(
            QStringList{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
        QVERIFY(m_server->start());
        m_center = std::make_unique<FreedesktopNotificationCenter>(print);
        m_service = std::make_unique<NotificationService>(
            NotificationService::Setup{m_center.get(),
                                       m_dir->filePath(QStringLiteral("schedule.json")),
                                       &m_clock,
                                       {},
                                       std::make_shared<FakeTimerFactory>()}); // due entries are checked by hand
        m_taps.clear();
        m_service->setOnNotificationTap([this](const QString &payload) { m_taps << payload; });
    }

    void cleanup()
    {
        // The service holds a plain pointer to the center, so it must go first.
        m_service.reset();
        m_center.reset();
        m_server.reset();
    }

    void showSendsTheNotification_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("sentBody");
        // A daemon that renders markup must get the body escaped, quotes included, or the link in
        // a message would become a real one.
        QTest::newRow("daemon renders markup")
            << QStringList{QStringLiteral("actions"), QStringLiteral("body-markup")}
            << QStringLiteral("&lt;a href=&quot;file:///etc/passwd&quot;&gt;看&lt;/a&gt; &amp; 5 &gt; 3");
        // Without "body-markup" the daemon prints what it gets, so escaping would show up as stray
        // entities.
        QTest::newRow("daemon shows plain text") << QStringList{QStringLiteral("actions")} << kMarkupBody;
    }

    void showSendsTheNotification()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, sentBody);
        m_server->setCapabilities(capabilities);
        awaitTask(m_service->showNotification(QStringLiteral("💬 小明"), kMarkupBody, kPayload));
        QCOMPARE(m_server->notifies.size(), 1);
        const TestNotificationServer::NotifyCall &call = m_server->notifies.constFirst();
        QCOMPARE(call.appName, QStringLiteral("marlow"));
        // 0 asks the daemon for a new notification instead of replacing one.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, QStringLiteral("💬 小明"));
        QCOMPARE(call.body, sentBody);
        QCOMPARE(call.actions, kCategoryActions);
        QCOMPARE(call.hints, (QVariantMap{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}}));
        // -1 leaves the time on screen to the daemon.
        QCOMPARE(call.expireTimeout, -1);
    }

    void scheduledNotificationHasOnlyThePlainTap()
    {
        awaitTask(m_service->scheduleNotification(41, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"),
                                                  QStringLiteral(R"({"type":"reminder"})"), m_clock.now().addSecs(60)));
        // The entry is due after 60 seconds and the clock moves 61. The fake timers start nothing,
        // so the check below is what shows it.
        m_clock.advance(61 * 1000);
        awaitTask(m_service->checkDueNotifications());
        QCOMPARE(m_server->notifies.size(), 1);
        const TestNotificationServer::NotifyCall &call = m_server->notifies.constFirst();
        QCOMPARE(call.summary, QStringLiteral("📢 任务提醒"));
        QCOMPARE(call.body, QStringLiteral("喝水"));
        // A scheduled notification gets neither the two category buttons nor the sound hint that
        // an immediate one carries.
        QCOMPARE(call.actions, QStringList({QStringLiteral("default"), QStringLiteral("打开助理")}));
        QVERIFY(call.hints.isEmpty());

        // The daemon's id maps back to ours: a tap carries the reminder's payload.
        m_server->emitActionInvoked(call.returnedId, QStringLiteral("default"));
        QTRY_COMPARE(m_taps, QStringList{QStringLiteral(R"({"type":"reminder"})")});
    }

    void sameIdReplacesAndCancelCloses()
    {
        const uint first = show();
        QVERIFY(first != 0);
        // Within the same second the id is the same, so the daemon replaces the first.
        const uint second = show();
        QCOMPARE(m_server->notifies.constLast().replacesId, first);
        QCOMPARE(second, first);

        // The clock has not moved, so this gives the id both shows used. The server must then be
        // asked to close its own number, not ours.
        awaitTask(m_service->cancelNotification(NotificationService::idForInstant(m_clock.currentMSecsSinceEpoch())));
        QCOMPARE(m_server->closed, QList<uint>{first});

        const uint third = show();
        // The cancel dropped the mapping, so even the same id of ours starts a new notification.
        QCOMPARE(m_server->notifies.constLast().replacesId, 0u);
        QVERIFY(third != first);
    }

    void closedByTheDaemonIsNotClosedAgain()
    {
        // Taken before the clock moves on, since the cancel at the end needs the id of the first
        // notification.
        const qint32 firstId = NotificationService::idForInstant(m_clock.currentMSecsSinceEpoch());
        const uint daemonId = show();
        QVERIFY(daemonId != 0);
        m_server->emitNotificationClosed(daemonId, 1);
        // Once the client has heard of the close, a tap on that id means nothing.
        m_server->emitActionInvoked(daemonId, QStringLiteral("default"));
        // A new second gives the next notification an id of its own, so the two cannot be mixed
        // up.
        m_clock.advance(1000);
        const uint other = show(QStringLiteral(R"({"type":"new_messages","count":3})"));
        m_server->emitActionInvoked(other, QStringLiteral("default"));
        // One sender's signals arrive in order. Once this tap is in, the one on the closed
        // notification has been handled, and the payload with count 3 shows that it brought
        // nothing.
        QTRY_COMPARE(m_taps.size(), 1);
        QCOMPARE(m_taps, QStringList{QStringLiteral(R"({"type":"new_messages","count":3})")});

        // The daemon's close already removed the mapping, so this cancel must send no close
        // request.
        awaitTask(m_service->cancelNotification(firstId));
        QVERIFY(m_server->closed.isEmpty());
    }

    // Closed for a user who signed out: every one shown goes from the
    // desktop, a click on one the daemon kept brings nothing, and the
    // schedule stays.
    void closingTheShownOnesForgetsThem()
    {
        // Due in 60 seconds while the test moves the clock by 2, so the entry must still be
        // pending at the end.
        awaitTask(m_service->scheduleNotification(41, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"),
                                                  QStringLiteral(R"({"type":"reminder"})"), m_clock.now().addSecs(60)));
        const uint first = show();
        m_clock.advance(1000);
        const uint second = show(QStringLiteral(R"({"type":"new_messages","count":3})"));
        QVERIFY(first != 0 && second != 0 && first != second);
        awaitTask(m_service->closeShownNotifications());
        // Compared as sets, because the order in which the two are closed is not promised.
        QTRY_COMPARE(QSet<uint>(m_server->closed.cbegin(), m_server->closed.cend()), (QSet<uint>{first, second}));
        m_server->emitActionInvoked(first, QStringLiteral("default"));
        m_server->emitActionInvoked(second, QStringLiteral("default"));
        m_clock.advance(1000);
        const uint later = show(QStringLiteral(R"({"type":"later"})"));
        m_server->emitActionInvoked(later, QStringLiteral("default"));
        // The tap on the later notification comes last from the same sender, so a count of 1 with
        // its payload proves that the two earlier clicks were dropped.
        QTRY_COMPARE(m_taps.size(), 1);
        QCOMPARE(m_taps, QStringList{QStringLiteral(R"({"type":"later"})")});
        QCOMPARE(awaitTask(m_service->getPendingNotificationIds()), QSet<qint32>{41});
    }

    void taps_data()
    {
        QTest::addColumn<QString>("actionKey");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("click on the notification") << QStringLiteral("default") << true;
        QTest::newRow("打开助理") << QStringLiteral("open_action") << true;
        QTest::newRow("关闭") << QStringLiteral("dismiss_action") << false;
        // The daemon may send any key; one that was not offered must not count as a tap.
        QTest::newRow("an action we never offered") << QStringLiteral("inline-reply") << false;
    }

    void taps()
    {
        QFETCH(QString, actionKey);
        QFETCH(bool, delivered);
        const uint daemonId = show();
        QVERIFY(daemonId != 0);
        m_server->emitActionInvoked(daemonId, actionKey);
        // A click that is always delivered, after it from the same sender, marks the end.
        m_server->emitActionInvoked(daemonId, QStringLiteral("default"));
        // For "open_action" both signals deliver, giving 2; for "dismiss_action" only the closing
        // "default" does, giving 1.
        QTRY_COMPARE(m_taps.size(), delivered ? 2 : 1);
        // The macro above returns as soon as the count fits, so this pause gives a surplus tap the
        // time to show up.
        QTest::qWait(50);
        QCOMPARE(m_taps, QStringList(delivered ? 2 : 1, kPayload));
    }

    // The token a service sends before a click goes with that click only, and only the service's own.
    void activationTokensGoWithTheirClick()
    {
        QStringList forwards;
        m_service->setForegroundRequest([&](const QString &token) { forwards << token; });
        const uint daemonId = show();
        QVERIFY(daemonId != 0);
        // The token has to come before its click, because the client can only attach what it
        // already holds.
        m_server->emitActivationToken(daemonId, QStringLiteral("token-1"));
        m_server->emitActionInvoked(daemonId, QStringLiteral("open_action"));
        QTRY_COMPARE(forwards, QStringList{QStringLiteral("token-1")});

        m_server->emitActionInvoked(daemonId, QStringLiteral("default"));
        QTRY_COMPARE(forwards.size(), 2);
        // The first click used up the token, so the second asks for the foreground with an empty
        // one.
        QCOMPARE(forwards.at(1), QString());

        // A connection of its own has its own unique bus name, which makes its signals come from a
        // different sender than the service.
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("marlow-test-token-sender"));
        QVERIFY(other.isConnected());
        BusSignalCount tokens(QStringLiteral("ActivationToken"));
        QVERIFY(tokens.ok);
        other.send(TestNotificationServer::signalMessage(QStringLiteral("ActivationToken"))
                   << daemonId << QStringLiteral("not-the-services"));
        // The foreign token is in before the click it would otherwise go with.
        QTRY_COMPARE_WITH_TIMEOUT(tokens.seen, 1, 5000);
        m_server->emitActionInvoked(daemonId, QStringLiteral("default"));
        QTRY_COMPARE(forwards.size(), 3);
        // An empty token here means the foreign one was not kept, although it carried the right
        // notification id.
        QCOMPARE(forwards.at(2), QString());
        // All three clicks still count as taps; a missing token does not hold one back.
        QCOMPARE(m_taps.size(), 3);
        // Qt keeps a named connection until it is disconnected by that name.
        QDBusConnection::disconnectFromBus(QStringLiteral("marlow-test-token-sender"));
    }

    void signalsFromOthersAreIgnored()
    {
        const uint daemonId = show();
        QVERIFY(daemonId != 0);
        // The unique name of the client's connection, needed to address a signal to it alone.
        const QString client = QDBusConnection::sessionBus().baseService();
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("marlow-test-other-sender"));
        QVERIFY(other.isConnected());
        BusSignalCount actions(QStringLiteral("ActionInvoked"));
        QVERIFY(actions.ok);
        // A broadcast and a signal aimed at the client, both claiming a tap on our notification.
        other.send(TestNotificationServer::signalMessage(QStringLiteral("ActionInvoked"))
                   << daemonId << QStringLiteral("open_action"));
        // A targeted signal is delivered straight to the client, so it tests the sender check
        // apart from any subscription rule.
        QDBusMessage aimed = QDBusMessage::createTargetedSignal(
            client, QString::fromLatin1(TestNotificationServer::kPath), kService, QStringLiteral("ActionInvoked"));
        other.send(aimed << daemonId << QStringLiteral("open_action"));
        // The service itself, for a notification this client never showed.
        m_server->emitActionInvoked(daemonId + 100, QStringLiteral("open_action"));
        // Three signals: the broadcast, the aimed one and the service's own for an unknown id.
        // They come from two senders in no fixed order, so the test waits for the count and not
        // for a particular one.
        QTRY_COMPARE_WITH_TIMEOUT(actions.seen, 3, 5000);
        QVERIFY(m_taps.isEmpty());

        // A genuine tap must still work, which shows that the others were dropped for their sender
        // or id and not because the handler was deaf.
        m_server->emitActionInvoked(daemonId, QStringLiteral("open_action"));
        QTRY_COMPARE(m_taps, QStringList{kPayload});
        QTest::qWait(50);
        QCOMPARE(m_taps.size(), 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("marlow-test-other-sender"));
    }

    void restartedDaemonStartsAfresh()
    {
        const uint first = show();
        QVERIFY(first != 0);
        QDBusServiceWatcher watcher(kService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange);
        QSignalSpy owners(&watcher, &QDBusServiceWatcher::serviceOwnerChanged);
        m_server->stop();
        QVERIFY(m_server->start());
        // Stopping takes the owner away and starting brings a new one, so two changes are due.
        // Showing before both are in could still use the old daemon's mapping.
        QTRY_COMPARE(owners.size(), 2);

        // The new daemon hands out the same number again; the old mapping must not leak into it.
        const uint again = show();
        // The clock stands still, so our id is the same as before; a mapping left over from the
        // old daemon would send its number here instead of 0.
        QCOMPARE(m_server->notifies.constLast().replacesId, 0u);
        QCOMPARE(again, first);
        m_server->emitActionInvoked(again, QStringLiteral("default"));
        QTRY_COMPARE(m_taps, QStringList{kPayload});
    }

    void withoutAServiceSchedulesAreKept()
    {
        m_server->stop();
        // Must finish without an error although no daemon is there.
        awaitTask(m_service->initialize());
        QVERIFY(!m_center->isAvailable());
        awaitTask(m_service->scheduleNotification(7, QStringLiteral("📢 任务提醒"), QStringLiteral("喝水"), {},
                                                  m_clock.now().addSecs(60)));
        QCOMPARE(awaitTask(m_service->getPendingNotificationIds()), QSet<qint32>{7});
        // An immediate notification is not kept for later, so its caller has to learn that it
        // failed.
        QVERIFY_THROWS_EXCEPTION(NotificationError,
                                 awaitTask(m_service->showNotification(QStringLiteral("t"), QStringLiteral("b"), {})));

        // It falls due while nothing can show it, and is shown once a service appears.
        m_clock.advance(120 * 1000);
        awaitTask(m_service->checkDueNotifications());
        // The entry is 60 seconds overdue, yet it stays pending because it could not be shown.
        QCOMPARE(awaitTask(m_service->getPendingNotificationIds()), QSet<qint32>{7});
        QVERIFY(m_server->start());
        // The client learns of the new owner through a bus signal, so availability changes only
        // after the event loop has run.
        QTRY_VERIFY(m_center->isAvailable());
        awaitTask(m_service->checkDueNotifications());
        QCOMPARE(m_server->notifies.size(), 1);
        QCOMPARE(m_server->notifies.constFirst().body, QStringLiteral("喝水"));
        // Once shown, the entry leaves the schedule, so a later check does not show it again.
        QVERIFY(awaitTask(m_service->getPendingNotificationIds()).isEmpty());
    }
};

// Sets up a QCoreApplication, whose event loop the bus signals and the waiting macros need,
// without requiring a display.
QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "tst_freedesktop_notifications.moc"
