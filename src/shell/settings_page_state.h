#pragma once

#include "account_page_state.h"
#include "core/user.h"

#include <QColor>
#include <QCoroTask>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Page 3 of the main page: the signed-in user's header, the account and look
// pages, the server's three web pages in the desktop's browser, and sign-out.
class SettingsPageState : public AccountPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant user READ userValue WRITE setUserValue NOTIFY currentUserChanged)
    Q_PROPERTY(QString username READ username NOTIFY currentUserChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY currentUserChanged)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY currentUserChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY currentUserChanged)

public:
    explicit SettingsPageState(QObject *parent = nullptr);
    SettingsPageState(PageEnvironment *environment, AccountPageServices services, QObject *parent = nullptr);

    // The user the main page hands in; one with the same id and theme keeps
    // the shown user, which a reload may have made newer.
    void setUser(const User &user);
    QVariant userValue() const { return QVariant::fromValue(m_currentUser); }
    void setUserValue(const QVariant &value);
    const User &currentUser() const { return m_currentUser; }
    QString username() const { return m_currentUser.username; }
    QString avatarUrl() const;
    QColor gradientStart() const;
    QColor gradientEnd() const;

    // The server's pages, built from its base address.
    QUrl privacyPolicyUrl() const;
    QUrl supportUrl() const;
    QUrl termsUrl() const;

    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openAssistantLook();
    Q_INVOKABLE void openTheme();
    Q_INVOKABLE void openChatBackground();
    Q_INVOKABLE void openChangePassword();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void logout();

    QCoro::Task<> profileRoute();
    QCoro::Task<> themeRoute();
    QCoro::Task<> refreshUserProfile();
    QCoro::Task<> openExternalPage(QUrl url, QString label);
    QCoro::Task<> signOut();

signals:
    void currentUserChanged();
    // A theme was saved: the main page rebuilds its pages in its colours.
    void themeChanged();

private:
    QString webPage(const QString &file) const;

    User m_currentUser;
    std::optional<User> m_handedIn;
};
