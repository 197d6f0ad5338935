// The credential store against a real Secret Service: a private session bus
// with an unlocked gnome-keyring (scripts/desktop-session.sh starts both).

#include "await_task.h"
#include "core/api_service.h"
#include "fakes.h"
#include "platform/credential_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QThread>
#include <QUuid>

class TestKeychainStore : public QObject
{
    Q_OBJECT

private:
    // Each test uses its own service name so runs never see each other's entries.
    QString m_service;

private slots:
    void init()
    {
        const auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            QSKIP("no Secret Service on the session bus; run through scripts/desktop-session.sh");
        m_service = QStringLiteral("marlow-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void savesReadsAndDeletes()
    {
        KeychainCredentialStore store(m_service);
        const auto absent = awaitTask(store.read(QStringLiteral("auth_token")));
        QCOMPARE(absent.status, CredentialStore::ReadResult::Status::Absent);

        const auto written = awaitTask(store.write(QStringLiteral("auth_token"), QStringLiteral("tok 密钥+/=")));
        QVERIFY2(written.ok(), qPrintable(written.error));
        const auto found = awaitTask(store.read(QStringLiteral("auth_token")));
        QCOMPARE(found.status, CredentialStore::ReadResult::Status::Found);
        QCOMPARE(found.value, QStringLiteral("tok 密钥+/="));

        const auto removed = awaitTask(store.remove(QStringLiteral("auth_token")));
        QVERIFY2(removed.ok(), qPrintable(removed.error));
        QCOMPARE(awaitTask(store.read(QStringLiteral("auth_token"))).status,
                 CredentialStore::ReadResult::Status::Absent);
        // Deleting what is gone already is not a failure.
        QVERIFY(awaitTask(store.remove(QStringLiteral("auth_token"))).ok());
    }

    // The client starts the saved-login check before it builds its window: the
    // keyring's answer must come in while the UI thread is busy, not only
    // once it runs its event loop again.
    void answersWhileTheCallerIsBusy()
    {
        KeychainCredentialStore store(m_service);
        QVERIFY(awaitTask(store.write(QStringLiteral("auth_token"), QStringLiteral("busy"))).ok());

        QCoro::Task<CredentialStore::ReadResult> reading = store.read(QStringLiteral("auth_token"));
        QVERIFY(!reading.isReady());
        QThread::msleep(2000); // the caller's thread handles no event meanwhile
        // One pass over what came in: the answer is among it.
        QCoreApplication::processEvents();
        QVERIFY(reading.isReady());
        const CredentialStore::ReadResult found = awaitTask(std::move(reading));
        QCOMPARE(found.status, CredentialStore::ReadResult::Status::Found);
        QCOMPARE(found.value, QStringLiteral("busy"));
        QVERIFY(awaitTask(store.remove(QStringLiteral("auth_token"))).ok());
    }

    void movesTheOldPreferenceIntoTheKeyring()
    {
        auto store = std::make_shared<KeychainCredentialStore>(m_service);
        auto preferences = std::make_shared<MemoryPreferenceStore>();
        preferences->setValue(QStringLiteral("auth_token"), QStringLiteral("old-token"));
        FakeClock clock;
        ApiService api({ServerAddress{QUrl(QStringLiteral("http://127.0.0.1:9/ai"))}, store, preferences, &clock});

        QVERIFY(awaitTask(api.loadSavedToken()));
        QCOMPARE(api.token(), QStringLiteral("old-token"));
        QVERIFY(!preferences->value(QStringLiteral("auth_token")));
        const auto moved = awaitTask(store->read(QStringLiteral("auth_token")));
        QCOMPARE(moved.status, CredentialStore::ReadResult::Status::Found);
        QCOMPARE(moved.value, QStringLiteral("old-token"));

        // Sign-out removes it again (the server is unreachable; that does not matter).
        awaitTask(api.logout());
        QCOMPARE(awaitTask(store->read(QStringLiteral("auth_token"))).status,
                 CredentialStore::ReadResult::Status::Absent);
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychain_store.moc"
