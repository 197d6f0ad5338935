#include "credential_store.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFutureInterface>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// A keyring prompt may wait on the user; past this the store counts as unavailable.
constexpr std::chrono::seconds kJobTimeout{60};

// The thread every keyring job runs on. libsecret carries each step of a call
// on in the thread that began it, so a job there goes on while the caller's
// thread is busy (the UI thread building the first page at start-up) and is
// done as soon as its last answer is in. Made on first use, from the
// application's thread; stopped when the application object goes.
QThread *&keyringThreadSlot()
{
    static QThread *thread = nullptr;
    return thread;
}

void stopKeyringThread()
{
    QThread *&thread = keyringThreadSlot();
    if (!thread)
        return;
    // A job still waiting for the keyring is left behind; one that finished is deleted as the thread ends.
    thread->quit();
    thread->wait();
    delete thread;
    thread = nullptr;
}

QThread *keyringThread()
{
    QThread *&thread = keyringThreadSlot();
    if (!thread) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("keyring"));
        thread->start();
        qAddPostRoutine(stopKeyringThread);
    }
    return thread;
}

// What a job gave, handed from the keyring thread to the caller's.
struct JobOutcome
{
    QMutex mutex;
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
    QFutureInterface<void> done;
};

// Runs `job` on the keyring thread and waits for it on the caller's thread;
// the job is deleted there once it has finished. Gives none when the
// keyring did not answer in time.
QCoro::Task<std::shared_ptr<JobOutcome>> runJob(QKeychain::Job *job)
{
    auto outcome = std::make_shared<JobOutcome>();
    outcome->done.reportStarted();
    QFuture<void> done = outcome->done.future();
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finished) {
        {
            QMutexLocker lock(&outcome->mutex);
            outcome->finished = true;
            outcome->error = finished->error();
            outcome->errorString = finished->errorString();
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                outcome->text = read->textData();
        }
        outcome->done.reportFinished();
        finished->deleteLater();
    });
    job->moveToThread(keyringThread());
    QMetaObject::invokeMethod(
        job, [job] { job->start(); }, Qt::QueuedConnection);

    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [outcome] { outcome->done.reportFinished(); });
    timeout.start(kJobTimeout);
    co_await done;
    QMutexLocker lock(&outcome->mutex);
    if (!outcome->finished)
        co_return std::shared_ptr<JobOutcome>();
    co_return outcome;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{}

QCoro::Task<CredentialStore::ReadResult> KeychainCredentialStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    ReadResult result;
    const std::shared_ptr<JobOutcome> outcome = co_await runJob(job);
    if (!outcome) {
        result.status = ReadResult::Status::Failed;
        result.error = QStringLiteral("credential store did not answer");
        co_return result;
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        result.status = ReadResult::Status::Found;
        result.value = outcome->text;
        break;
    case QKeychain::EntryNotFound: result.status = ReadResult::Status::Absent; break;
    default:
        result.status = ReadResult::Status::Failed;
        result.error = outcome->errorString;
        break;
    }
    co_return result;
}

QCoro::Task<CredentialStore::WriteResult> KeychainCredentialStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const std::shared_ptr<JobOutcome> outcome = co_await runJob(job);
    if (!outcome)
        co_return WriteResult{QStringLiteral("credential store did not answer")};
    if (outcome->error != QKeychain::NoError)
        co_return WriteResult{outcome->errorString};
    co_return WriteResult{};
}

QCoro::Task<CredentialStore::WriteResult> KeychainCredentialStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const std::shared_ptr<JobOutcome> outcome = co_await runJob(job);
    if (!outcome)
        co_return WriteResult{QStringLiteral("credential store did not answer")};
    // Deleting what is not there leaves the store as wanted.
    if (outcome->error != QKeychain::NoError && outcome->error != QKeychain::EntryNotFound)
        co_return WriteResult{outcome->errorString};
    co_return WriteResult{};
}
