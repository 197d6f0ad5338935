#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The demo's users and the sign-in tokens it issued. A password is kept only
// as a salted PBKDF2 digest and compared in constant time; a token is 32
// random bytes from the system's generator and lives until sign-out.
class DemoAccounts
{
public:
    struct User
    {
        qint64 id = 0;
        QString username;
        QString nickname; // shown by the assistant; the client has no field for it
        QString email;
        QString theme = QStringLiteral("light");
        QString createdAt;
        std::optional<QString> avatarUrl;
        std::optional<QString> phone;
        std::optional<QString> chatBackground;
        std::optional<QString> aiAvatarUrl;
    };

    void addUser(User user, const QString &password);
    // A new token for the right name and password.
    std::optional<QString> signIn(const QString &username, const QString &password);
    void signOut(const QString &token);
    std::optional<qint64> userOf(const QString &token) const;
    const User *user(qint64 id) const;
    User *editableUser(qint64 id);
    std::optional<qint64> userWithEmail(const QString &email) const;
    bool nameTaken(const QString &username) const;
    bool checkPassword(qint64 id, const QString &password) const;
    void setPassword(qint64 id, const QString &password);
    // The account and every token issued for it.
    void remove(qint64 id);
    qint64 nextId() const;

private:
    struct Account
    {
        User user;
        QByteArray salt;
        QByteArray digest;
    };

    static QByteArray digestOf(const QString &password, const QByteArray &salt);

    QList<Account> m_accounts;
    QHash<QString, qint64> m_tokens;
};
