// The client's window comes forward when the user picks one of its
// notifications, with another program's window in front and active (an
// xmessage): the notification server
// (our own on the session bus) reports a click on "打开助理", then one on the
// notification itself, as a freedesktop service does; a later start of the
// client does the same. The active window is read from the window manager;
// the click is still routed (the general notice opens the social centre).

#include "real_input_fixture.h"
#include "test_notification_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <memory>

class TestRealInputNotifications : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;
    std::unique_ptr<TestNotificationServer> m_notifications;

    // xdotool's answer on the private display, or an empty text.
    QByteArray xdotool(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_ui.x().display());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput().trimmed();
    }

    // The window the window manager calls active (_NET_ACTIVE_WINDOW).
    QByteArray activeWindow() { return xdotool({QStringLiteral("getactivewindow")}); }

    // The client's window, once it is the active one.
    QByteArray clientWindow()
    {
        const QByteArray client = QByteArray::number(m_ui.clientProcessId());
        QByteArray window;
        const bool active = QTest::qWaitFor(
            [&] {
                window = activeWindow();
                return !window.isEmpty()
                       && xdotool({QStringLiteral("getwindowpid"), QString::fromLatin1(window)}) == client;
            },
            RealInputFixture::kReactMs);
        return active ? window : QByteArray();
    }

    // Another program's window, in front of the client's and active.
    std::unique_ptr<QProcess> windowInFront(const QByteArray &client)
    {
        // xmessage takes the keyboard when it maps (xclock would not: it asks for no input).
        auto other = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_ui.x().display());
        other->setProcessEnvironment(env);
        other->start(QStringLiteral("xmessage"),
                     {QStringLiteral("-geometry"), QStringLiteral("900x900+0+0"), QStringLiteral("in front")});
        if (!other->waitForStarted(10000))
            return nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    const QByteArray active = activeWindow();
                    return !active.isEmpty() && active != client;
                },
                RealInputFixture::kReactMs))
            return nullptr;
        return other;
    }

    void expectActive(const QByteArray &client, const QString &after)
    {
        QVERIFY2(QTest::qWaitFor([&] { return activeWindow() == client; }, RealInputFixture::kReactMs),
                 qPrintable(QStringLiteral("%1: the active window is %2, the client's is %3")
                                .arg(after, QString::fromLatin1(activeWindow()), QString::fromLatin1(client))));
    }

    static void stop(std::unique_ptr<QProcess> &process)
    {
        if (!process)
            return;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
        process.reset();
    }

private slots:
    void initTestCase()
    {
        m_ui.setUp();
        if (QTest::currentTestFailed())
            return;
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QString::fromLatin1(TestNotificationServer::kService)))
            QSKIP("a notification service runs on this bus already; run through scripts/desktop-session.sh");
        m_notifications = std::make_unique<TestNotificationServer>(
            QStringList{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
        QVERIFY(m_notifications->start());
    }
    void cleanupTestCase() { m_notifications.reset(); }
    void init()
    {
        m_notifications->notifies.clear();
        m_ui.startSignedOut();
    }
    void cleanup() { m_ui.tearDown(); }

    void pickingANotificationBringsTheWindowForward()
    {
        // One unread guestbook note: the main page announces it as it opens.
        TestHttpServer &server = m_ui.server();
        server.addRoute("GET", QStringLiteral("/ai/api/social/guestbook/unread-count"),
                        ScriptedResponse::json(200, R"({"success":true,"unread_count":1})"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/messages/unread-count"),
                        ScriptedResponse::json(200, R"({"success":true,"count":0})"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/messages/conversations"),
                        ScriptedResponse::json(200, R"({"success":true,"conversations":[]})"));
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([&] { return !m_notifications->notifies.isEmpty(); }, RealInputFixture::kAppearMs),
                 "the client showed no notification");
        const TestNotificationServer::NotifyCall shown = m_notifications->notifies.constLast();
        QCOMPARE(shown.summary, QStringLiteral("💬 新消息"));
        const QByteArray client = clientWindow();
        QVERIFY2(!client.isEmpty(), "the client's window was never the active one");

        // The service's two reports of a click, "打开助理" first, then the notification itself.
        struct Click
        {
            QString action;
            QString token; // a service of version 1.2 sends one before the click
        };
        const QList<Click> clicks{{QStringLiteral("open_action"), QStringLiteral("token-of-the-click")},
                                  {QStringLiteral("default"), QString()}};
        for (const Click &click : clicks) {
            std::unique_ptr<QProcess> front = windowInFront(client);
            QVERIFY2(front, "another window never came in front");
            if (!click.token.isEmpty())
                m_notifications->emitActivationToken(shown.returnedId, click.token);
            m_notifications->emitActionInvoked(shown.returnedId, click.action);
            expectActive(client, click.action);
            stop(front);
            if (QTest::currentTestFailed())
                return;
        }
        // The routing is as before: the general notice opens the social centre.
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("返回")), qPrintable(m_ui.describe()));

        // A later start brings it forward the same way.
        std::unique_ptr<QProcess> front = windowInFront(client);
        QVERIFY2(front, "another window never came in front");
        auto later = m_ui.startAnother({});
        QVERIFY2(later->waitForFinished(RealInputFixture::kAppearMs), "the later start did not end");
        QCOMPARE(later->exitCode(), 0);
        expectActive(client, QStringLiteral("a later start"));
        stop(front);
    }
};

QTEST_GUILESS_MAIN(TestRealInputNotifications)
#include "tst_real_input_notifications.moc"
