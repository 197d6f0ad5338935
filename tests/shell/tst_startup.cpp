// The real client, started offscreen against the test server: automatic
// sign-in with a token left by an earlier run, the request headers, a console
// that prints only reminder lines, and a refused token ending signed out.

#include "await_task.h"
#include "core/log_service.h"
#include "platform/credential_store.h"
#include "test_http_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// How long the client may take to settle what a check reads, on a loaded machine.
constexpr int kSettleMs = 60000;

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        std::unique_ptr<QProcess> process;
        QString configHome;
    };

    QTemporaryDir m_home;

    std::unique_ptr<QProcess> start(const TestHttpServer &server, const QString &configHome)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("MARLOW_SERVER"));
        // Stopped by TERM, the client ends as from its close button, with
        // detached tasks still waiting on timers that never fire: the
        // sanitizer build's leak check at exit would list their frames among
        // the lines checked here, which are the client's own.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        process->setProcessEnvironment(env);
        process->setProgram(QStringLiteral(MARLOW_EXECUTABLE));
        process->setArguments({QStringLiteral("--server"), server.baseUrl().toString()});
        process->start();
        return process;
    }

    // A client started with a token of the old preference, against a server
    // that knows the token's user.
    std::unique_ptr<QProcess> startWithOldToken(TestHttpServer &server, const QString &configHome, const QString &token)
    {
        server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                        ScriptedResponse::json(200, R"({"user":{"id":5,"username":"li"}})"));
        writeOldToken(configHome, token);
        return start(server, configHome);
    }

    static QStringList stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
        const QString out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static void writeOldToken(const QString &configHome, const QString &token)
    {
        QSettings ini(configHome + QStringLiteral("/marlow/marlow.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("auth_token"), token);
        ini.sync();
    }

    static bool iniHasToken(const QString &configHome)
    {
        QSettings ini(configHome + QStringLiteral("/marlow/marlow.ini"), QSettings::IniFormat);
        return ini.contains(QStringLiteral("auth_token"));
    }

private slots:
    void initTestCase()
    {
        const auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            QSKIP("no Secret Service on the session bus; run through scripts/desktop-session.sh");
        QVERIFY(m_home.isValid());
    }

    void signsInWithTheOldPreference()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        QTemporaryDir config;
        auto process = startWithOldToken(server, config.path(), QStringLiteral("tok-123"));
        QVERIFY(server.waitForRequests(1, 30000));
        // The old copy goes once the keyring holds the token; the preference file follows.
        QTRY_VERIFY_WITH_TIMEOUT(!iniHasToken(config.path()), kSettleMs);
        QTest::qWait(1000); // what the signed-in client prints meanwhile is read below
        const QStringList lines = stop(*process);

        const RecordedRequest profile = server.requests().constFirst();
        QCOMPARE(profile.method, QByteArray("GET"));
        QCOMPARE(profile.path, QStringLiteral("/ai/api/user/profile"));
        QCOMPARE(profile.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(profile.header("Authorization"), QByteArray("Bearer tok-123"));
        static const QRegularExpression session(QStringLiteral("^\\d{13}-\\d{4}$"));
        QVERIFY2(session.match(QString::fromLatin1(profile.header("X-Session-ID"))).hasMatch(),
                 profile.header("X-Session-ID"));

        // The token moved from the preference into the keyring, and is never printed.
        QVERIFY(!iniHasToken(config.path()));
        KeychainCredentialStore store;
        const auto saved = awaitTask(store.read(QStringLiteral("auth_token")));
        QCOMPARE(saved.value, QStringLiteral("tok-123"));
        for (const QString &line : lines) {
            QVERIFY2(isReminderLogMessage(line), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("tok-123")), qPrintable(line));
        }
        awaitTask(store.remove(QStringLiteral("auth_token")));
    }

    void refusedTokenEndsSignedOut()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                        ScriptedResponse::json(401, R"({"error":"token expired"})"));
        server.addRoute("POST", QStringLiteral("/ai/api/auth/logout"), ScriptedResponse::json(200, "{}"));
        QTemporaryDir config;
        writeOldToken(config.path(), QStringLiteral("stale"));

        auto process = start(server, config.path());
        QVERIFY(server.waitForRequests(2, 30000));
        KeychainCredentialStore store;
        // Cleared by the running client, not only at its end.
        QTRY_COMPARE_WITH_TIMEOUT(awaitTask(store.read(QStringLiteral("auth_token"))).status,
                                  CredentialStore::ReadResult::Status::Absent, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(!iniHasToken(config.path()), kSettleMs);
        stop(*process);

        QCOMPARE(server.requests().at(1).path, QStringLiteral("/ai/api/auth/logout"));
        QVERIFY(!iniHasToken(config.path()));
        QCOMPARE(awaitTask(store.read(QStringLiteral("auth_token"))).status,
                 CredentialStore::ReadResult::Status::Absent);
    }

    void startUpLeavesTheCameraUnloaded()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        QTemporaryDir config;
        auto process = startWithOldToken(server, config.path(), QStringLiteral("tok-camera"));
        // The chat page, once up, asks for the profile again itself.
        QTRY_VERIFY_WITH_TIMEOUT(server.requests(QStringLiteral("/ai/api/user/profile")).size() >= 2, kSettleMs);
        QTest::qWait(1000); // and what it starts meanwhile leaves the camera alone too
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process->processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        stop(*process);
        KeychainCredentialStore store;
        awaitTask(store.remove(QStringLiteral("auth_token")));

        QVERIFY(mapped.contains("libQt6Quick.so"));
        QVERIFY2(!mapped.contains("libQt6Multimedia"), "Qt Multimedia was loaded at start-up");
    }

    void badServerAddressStopsStartup()
    {
        QProcess process;
        process.setProgram(QStringLiteral(MARLOW_EXECUTABLE));
        process.setArguments({QStringLiteral("--server"), QStringLiteral("http://example.org")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("https"));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
