#pragma once

#include <QCoroTask>
#include <QString>

// The operating system's credential store, holding the sign-in token.
// Every call reports failure as a value: a locked or missing keyring is an
// ordinary outcome the caller decides about, not an exception.
class CredentialStore
{
public:
    struct ReadResult
    {
        enum class Status { Found, Absent, Failed };
        Status status = Status::Absent;
        QString value;
        QString error; // set when Failed
    };

    // Empty error text means success.
    struct WriteResult
    {
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    virtual ~CredentialStore() = default;
    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<WriteResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<WriteResult> remove(QString key) = 0;
};

// QtKeychain over the desktop's Secret Service (gnome-keyring, KWallet).
// The insecure plain-text fallback stays off: without a keyring, nothing is stored.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("marlow"));

    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<WriteResult> write(QString key, QString value) override;
    QCoro::Task<WriteResult> remove(QString key) override;

private:
    QString m_service;
};
