#include "credential_store.h"

#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// A keyring prompt may wait on the user; past this the store counts as unavailable.
constexpr std::chrono::seconds kJobTimeout{60};

template<typename JobT> QCoro::Task<bool> runJob(JobT *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kJobTimeout);
    co_return finished.has_value();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{}

QCoro::Task<CredentialStore::ReadResult> KeychainCredentialStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    ReadResult result;
    if (!co_await runJob(job.get())) {
        result.status = ReadResult::Status::Failed;
        result.error = QStringLiteral("credential store did not answer");
        co_return result;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = ReadResult::Status::Found;
        result.value = job->textData();
        break;
    case QKeychain::EntryNotFound: result.status = ReadResult::Status::Absent; break;
    default:
        result.status = ReadResult::Status::Failed;
        result.error = job->errorString();
        break;
    }
    co_return result;
}

QCoro::Task<CredentialStore::WriteResult> KeychainCredentialStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    if (!co_await runJob(job.get()))
        co_return WriteResult{QStringLiteral("credential store did not answer")};
    if (job->error() != QKeychain::NoError)
        co_return WriteResult{job->errorString()};
    co_return WriteResult{};
}

QCoro::Task<CredentialStore::WriteResult> KeychainCredentialStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    if (!co_await runJob(job.get()))
        co_return WriteResult{QStringLiteral("credential store did not answer")};
    // Deleting what is not there leaves the store as wanted.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return WriteResult{job->errorString()};
    co_return WriteResult{};
}
