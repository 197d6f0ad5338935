// The client's start-up in this process, as the entry point runs it, with a
// sign-in saved in the session keyring: every frame up to the main page
// shows the progress page or the main page, never the sign-in page, and no
// font is added to the font database once views exist (that would lay out
// and shape every text of the first page a second time).

#include "await_task.h"
#include "core/server_address.h"
#include "platform/credential_store.h"
#include "shell/client_startup.h"
#include "shell/main_page_state.h"
#include "startup_probe.h"
#include "test_http_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

extern void qml_register_types_Marlow();

class TestClientStartup : public QObject
{
    Q_OBJECT

private slots:
    void savedSignInGoesStraightToTheMainPage()
    {
        const auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            QSKIP("no Secret Service on the session bus; run through scripts/desktop-session.sh");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());

        TestHttpServer server;
        QVERIFY(server.listen());
        server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                        ScriptedResponse::json(200, R"({"user":{"id":5,"username":"li"}})"));
        KeychainCredentialStore keyring;
        QVERIFY(awaitTask(keyring.write(QStringLiteral("auth_token"), QStringLiteral("tok-start"))).ok());
        // The session keyring is shared with the other start-up suites: the entry goes whatever happens.
        const auto removeToken = qScopeGuard([&] { awaitTask(keyring.remove(QStringLiteral("auth_token"))); });

        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        ClientStartup::nameApplication(*app);
        QString error;
        const std::optional<ServerAddress> address = ServerAddress::parse(server.baseUrl().toString(), &error);
        QVERIFY2(address, qPrintable(error));
        qml_register_types_Marlow();
        {
            ClientStartup client(*app, *address);
            QSignalSpy fontsAdded(app, &QGuiApplication::fontDatabaseChanged);
            QVERIFY(client.load());
            auto *window = qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
            QVERIFY(window);
            // The window and its least size fit the screen's free room
            // (the offscreen screen is smaller than the window we prefer).
            const QRect room = window->screen()->availableGeometry();
            QVERIFY2(window->width() <= room.width() && window->height() <= room.height(),
                     qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                    .arg(window->width())
                                    .arg(window->height())
                                    .arg(room.width())
                                    .arg(room.height())));
            QVERIFY(window->minimumHeight() <= room.height() && window->minimumWidth() <= room.width());
            QStringList frames; // the page each frame showed
            connect(window, &QQuickWindow::frameSwapped, this, [&] {
                for (const QString &page :
                     {QStringLiteral("loginPage"), QStringLiteral("mainPage"), QStringLiteral("progressPage")}) {
                    if (StartupProbe::showsItem(window->contentItem(), page)) {
                        frames << page;
                        return;
                    }
                }
                frames << QStringLiteral("nothing");
            });
            client.start();
            QTRY_VERIFY_WITH_TIMEOUT(frames.contains(QStringLiteral("mainPage")), 30000);

            QVERIFY2(!frames.contains(QStringLiteral("loginPage")), qPrintable(frames.join(u' ')));
            QCOMPARE(server.requests().constFirst().path, QStringLiteral("/ai/api/user/profile"));
            QCOMPARE(server.requests().constFirst().header("Authorization"), QByteArray("Bearer tok-start"));
            QCOMPARE(fontsAdded.size(), 0);
        }
        // The main page's warm-up may be in its pause when the page goes;
        // it ends once the pause is over. A process that exits first leaves
        // that coroutine, and what it holds, behind (a leak report).
        QTest::qWait(MainPageState::kWarmupPauseMs + 1000);
    }
};

QTEST_MAIN(TestClientStartup)
#include "tst_client_startup.moc"
