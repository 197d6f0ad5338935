/*
 * Holds the accounts in a list and maps each issued token to a user id. addUser() and
 * setPassword() store a random salt with the digest that digestOf() makes from it; signIn() and
 * checkPassword() derive the digest again with the stored salt and compare. A successful signIn()
 * issues the token that userOf() later resolves, until signOut() or remove() drops it. Lookups by
 * id, name or address are linear scans.
 */
#include "demo_accounts.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Both values enter each digest, and an account does not record them, so stored digests match only
// while these stay the same.
constexpr int kDigestIterations = 20000;
constexpr int kDigestBytes = 32;

QByteArray randomBytes(int count)
{
    // The bytes may start uninitialized because the loop overwrites each one with a value from 0
    // to 255.
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// Whether two digests are equal, in a time that does not depend on where they differ.
bool sameDigest(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all byte pairs and looks at them only at the end; leaving the
    // loop at the first difference would make the time depend on its place.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

QByteArray DemoAccounts::digestOf(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, kDigestIterations,
                                              kDigestBytes);
}

void DemoAccounts::addUser(User user, const QString &password)
{
    // Each account has its own 16-byte salt, so equal passwords give different digests. The salt
    // must exist before the digest is made.
    Account account{std::move(user), randomBytes(16), {}};
    account.digest = digestOf(password, account.salt);
    m_accounts.append(std::move(account));
}

std::optional<QString> DemoAccounts::signIn(const QString &username, const QString &password)
{
    const auto it = std::find_if(m_accounts.cbegin(), m_accounts.cend(),
                                 [&](const Account &account) { return account.user.username == username; });
    // An unknown name costs a digest too, so the time does not tell which names exist.
    static const QByteArray unknownSalt = randomBytes(16);
    const QByteArray digest = digestOf(password, it == m_accounts.cend() ? unknownSalt : it->salt);
    // The end test must come first, as `it` may not be dereferenced for an unknown name.
    if (it == m_accounts.cend() || !sameDigest(digest, it->digest))
        return std::nullopt;
    // 32 bytes give a token of 64 hex characters. Earlier tokens of the same user stay valid, so
    // several sign-ins can exist side by side.
    const QString token = QString::fromLatin1(randomBytes(32).toHex());
    m_tokens.insert(token, it->user.id);
    return token;
}

void DemoAccounts::signOut(const QString &token)
{
    m_tokens.remove(token);
}

std::optional<qint64> DemoAccounts::userOf(const QString &token) const
{
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.cend())
        return std::nullopt;
    return *it;
}

const DemoAccounts::User *DemoAccounts::user(qint64 id) const
{
    const auto it = std::find_if(m_accounts.cbegin(), m_accounts.cend(),
                                 [id](const Account &account) { return account.user.id == id; });
    // The pointer refers into m_accounts, so adding or removing an account may invalidate it.
    return it == m_accounts.cend() ? nullptr : &it->user;
}

DemoAccounts::User *DemoAccounts::editableUser(qint64 id)
{
    const auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                                 [id](const Account &account) { return account.user.id == id; });
    return it == m_accounts.end() ? nullptr : &it->user;
}

std::optional<qint64> DemoAccounts::userWithEmail(const QString &email) const
{
    for (const Account &account : m_accounts) {
        // Addresses are compared without regard to case, whereas nameTaken() and signIn() treat
        // "Ann" and "ann" as two names.
        if (account.user.email.compare(email, Qt::CaseInsensitive) == 0)
            return account.user.id;
    }
    return std::nullopt;
}

bool DemoAccounts::nameTaken(const QString &username) const
{
    return std::any_of(m_accounts.cbegin(), m_accounts.cend(),
                       [&](const Account &account) { return account.user.username == username; });
}

bool DemoAccounts::checkPassword(qint64 id, const QString &password) const
{
    const auto it = std::find_if(m_accounts.cbegin(), m_accounts.cend(),
                                 [id](const Account &account) { return account.user.id == id; });
    return it != m_accounts.cend() && sameDigest(digestOf(password, it->salt), it->digest);
}

void DemoAccounts::setPassword(qint64 id, const QString &password)
{
    for (Account &account : m_accounts) {
        if (account.user.id == id) {
            // A new password gets a new salt as well. An unknown id changes nothing.
            account.salt = randomBytes(16);
            account.digest = digestOf(password, account.salt);
        }
    }
}

void DemoAccounts::remove(qint64 id)
{
    m_accounts.removeIf([id](const Account &account) { return account.user.id == id; });
    m_tokens.removeIf([id](const QHash<QString, qint64>::iterator it) { return it.value() == id; });
}

qint64 DemoAccounts::nextId() const
{
    // Starting at 0 makes the first id 1; accounts 1, 2 and 7 give 8.
    qint64 highest = 0;
    for (const Account &account : m_accounts)
        highest = std::max(highest, account.user.id);
    return highest + 1;
}
