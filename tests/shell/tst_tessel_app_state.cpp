// The root state: the saved-login check, the held notification payload and
// the hand-over to the router.

#include "../notifications/fake_notification_center.h"
#include "../reminder_flow/fake_sheet_opener.h"
#include "api_fixture.h"
#include "await_task.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "shell/tessel_app_state.h"

#include <QSignalSpy>
#include <QTest>

class TestTesselAppState : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    FakeNotificationCenter m_center; // outlives every service made over it
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<WebSocketService> m_socket;
    std::unique_ptr<TesselAppState> m_state;
    FakeSheetOpener m_sheets;

    void startAndWait()
    {
        m_state = std::make_unique<TesselAppState>(
            TesselAppState::Services{m_fx->api.get(), m_notifications.get(), m_socket.get(), nullptr});
        m_state->setReminderSheetOpener(&m_sheets);
        QSignalSpy checked(m_state.get(), &TesselAppState::savedLoginChecked);
        m_state->start();
        // With a token, the progress page stays until the server answers.
        if (m_fx->credentials->entries.contains(QStringLiteral("auth_token")))
            QCOMPARE(m_state->firstPage(), TesselAppState::FirstPage::Progress);
        if (checked.isEmpty())
            QVERIFY(checked.wait(5000));
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->api->setLogoutTimeout(std::chrono::milliseconds(500));
        m_notifications = std::make_unique<NotificationService>();
        m_socket = std::make_unique<WebSocketService>();
    }

    void cleanup()
    {
        m_state.reset();
        m_sheets.dismissAll();
        m_sheets = FakeSheetOpener();
        m_fx.reset();
    }

    void withoutTokenShowsSignIn()
    {
        QSignalSpy connects(m_socket.get(), &WebSocketService::connectRequested);
        startAndWait();
        QCOMPARE(m_state->firstPage(), TesselAppState::FirstPage::Login);
        QCOMPARE(connects.size(), 0);
        QVERIFY(m_fx->server.requests().isEmpty());
    }

    void savedTokenSignsIn()
    {
        m_fx->credentials->entries.insert(QStringLiteral("auth_token"), QStringLiteral("tok"));
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                              ScriptedResponse::json(200, R"({"user":{"id":42,"username":"li","theme":"dark"}})"));
        QSignalSpy connects(m_socket.get(), &WebSocketService::connectRequested);
        startAndWait();
        QCOMPARE(m_state->firstPage(), TesselAppState::FirstPage::Main);
        QCOMPARE(m_state->loggedInUser()->username, QStringLiteral("li"));
        QCOMPARE(connects.size(), 1);
        QCOMPARE(connects.at(0).at(0).toString(), QStringLiteral("42"));
        QCOMPARE(m_fx->server.requests().constFirst().header("Authorization"), QByteArray("Bearer tok"));
    }

    void failedProfile_data()
    {
        QTest::addColumn<int>("status"); // 0: server unreachable
        QTest::addColumn<bool>("tokenDropped");
        QTest::newRow("refused 401") << 401 << true;
        QTest::newRow("refused 403") << 403 << true;
        // Offline or a server fault keeps the sign-in for the next start.
        QTest::newRow("server error") << 500 << false;
        QTest::newRow("unreachable") << 0 << false;
    }

    void failedProfile()
    {
        QFETCH(int, status);
        QFETCH(bool, tokenDropped);
        m_fx->credentials->entries.insert(QStringLiteral("auth_token"), QStringLiteral("tok"));
        if (status == 0)
            m_fx->server.close();
        else
            m_fx->server.addRoute("GET", QStringLiteral("/ai/api/user/profile"), ScriptedResponse::json(status, "{}"));
        m_fx->server.addRoute("POST", QStringLiteral("/ai/api/auth/logout"), ScriptedResponse::json(200, "{}"));
        QSignalSpy connects(m_socket.get(), &WebSocketService::connectRequested);
        startAndWait();
        QCOMPARE(m_state->firstPage(), TesselAppState::FirstPage::Login);
        QCOMPARE(connects.size(), 0);
        QCOMPARE(m_fx->credentials->entries.contains(QStringLiteral("auth_token")), !tokenDropped);
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai/api/auth/logout")).size(), tokenDropped ? 1 : 0);
    }

    // Signed out, the user's notifications go: a click on one left on the
    // desktop would open it for the next user.
    void aSignOutClosesTheNotificationsShown()
    {
        m_center.calls.clear();
        m_notifications =
            std::make_unique<NotificationService>(NotificationService::Setup{&m_center, {}, nullptr, {}, {}});
        m_fx->credentials->entries.insert(QStringLiteral("auth_token"), QStringLiteral("tok"));
        m_fx->server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                              ScriptedResponse::json(200, R"({"user":{"id":42,"username":"li"}})"));
        m_fx->server.addRoute("POST", QStringLiteral("/ai/api/auth/logout"), ScriptedResponse::json(200, "{}"));
        startAndWait();
        QCOMPARE(m_state->firstPage(), TesselAppState::FirstPage::Main);
        QVERIFY(!m_center.calls.contains(QStringLiteral("cancelShown")));
        awaitTask(m_fx->api->logout());
        QCOMPARE(m_center.calls.count(QStringLiteral("cancelShown")), 1);
    }

    void payloadWaitsForTheMainPage()
    {
        m_notifications->setLaunchPayload(QStringLiteral(R"({"type":"reminder","id":1})"));
        startAndWait();
        QTRY_VERIFY(m_notifications->hasTapCallback());
        QSignalSpy routed(m_state.get(), &TesselAppState::notificationRouted);

        // The launch payload and a later tap: the newest wins, once.
        QCOMPARE(m_state->pendingNotificationPayload(), QStringLiteral(R"({"type":"reminder","id":1})"));
        m_notifications->deliverTap(QStringLiteral(R"({"type":"new_messages"})"));
        QCOMPARE(routed.size(), 0);
        m_state->onMainPageReady();
        QCOMPARE(routed.size(), 1);
        QCOMPARE(routed.at(0).at(0).toString(), QStringLiteral(R"({"type":"new_messages"})"));
        QVERIFY(!m_state->pendingNotificationPayload());

        // While a main page is up, taps go straight through; an empty one is the fallback.
        m_notifications->deliverTap(QString());
        QCOMPARE(routed.size(), 2);
        QCOMPARE(routed.at(1).at(0).toString(), QStringLiteral(R"({"type":"notification_fallback"})"));

        // After sign-out the next tap waits for the next main page.
        m_state->onMainPageDisposed();
        m_notifications->deliverTap(QStringLiteral(R"({"type":"reminder","id":2})"));
        QCOMPARE(routed.size(), 2);
        m_state->onMainPageReady();
        QCOMPARE(routed.size(), 3);
        QCOMPARE(routed.at(2).at(0).toString(), QStringLiteral(R"({"type":"reminder","id":2})"));

        // The router behind the gate: the fallback and the content-less reminder look on the server.
        QTRY_COMPARE(m_fx->server.requests().size(), 4);
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        QCOMPARE(m_sheets.opened.at(0).reminder.id(), 2);
        QCOMPARE(m_sheets.opened.at(0).reminder.content(), QStringLiteral("您有一个提醒"));
    }

    void aTapWithNowhereToShowWaitsForTheNextPage()
    {
        startAndWait();
        m_sheets.available = false; // no window yet
        m_state->onMainPageReady();
        const QString payload = QStringLiteral(R"({"type":"new_messages"})");
        m_state->handleNotificationTapped(payload);
        QTRY_COMPARE(m_state->pendingNotificationPayload(), payload);
        QCOMPARE(m_state->navigator()->depth(), 1);
    }

    void closingTheRootDisconnects()
    {
        startAndWait();
        QSignalSpy disconnected(m_socket.get(), &WebSocketService::disconnected);
        m_state.reset();
        QCOMPARE(disconnected.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTesselAppState)
#include "tst_tessel_app_state.moc"
