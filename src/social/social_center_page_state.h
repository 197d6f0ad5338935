#pragma once

#include "social_page_setup.h"
#include "ui/page_environment.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The social centre: the friends and the wall as two tabs, the badges of
// waiting friend requests and unread notes, and the user's theme colours.
class SocialCenterPageState : public QObject, public QQmlParserStatus, public SocialPageStart
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(int friendRequestCount READ friendRequestCount NOTIFY badgesChanged)
    Q_PROPERTY(int guestbookUnreadCount READ guestbookUnreadCount NOTIFY badgesChanged)
    Q_PROPERTY(QString friendsBadge READ friendsBadge NOTIFY badgesChanged)
    Q_PROPERTY(QString guestbookBadge READ guestbookBadge NOTIFY badgesChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY themeChanged)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY themeChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY themeChanged)

public:
    using Setup = SocialPageSetup;

    explicit SocialCenterPageState(QObject *parent = nullptr);
    explicit SocialCenterPageState(Setup setup, QObject *parent = nullptr);
    ~SocialCenterPageState() override;

    void start() override;

    void setEnvironment(PageEnvironment *environment);
    int currentTab() const { return m_currentTab; }
    int friendRequestCount() const { return int(m_friendRequestCount); }
    int guestbookUnreadCount() const { return int(m_guestbookUnreadCount); }
    // The count as a plain number, empty at 0 (no cap).
    QString friendsBadge() const;
    QString guestbookBadge() const;
    QColor primaryColor() const;
    QColor gradientStart() const;
    QColor gradientEnd() const;

    QCoro::Task<> loadBadgeCounts();
    QCoro::Task<> loadUserTheme();
    // A tap on a tab; the friends tab reloads the badges, also when already shown.
    Q_INVOKABLE void selectTab(int index);
    // The back arrow: the page before.
    Q_INVOKABLE void goBack();
    // The wall was marked viewed: its badge goes.
    Q_INVOKABLE void handleGuestbookViewed();
    // The friends tab loaded its requests again (after one was accepted or
    // turned down): the badge counts what it shows.
    Q_INVOKABLE void takeFriendRequestCount(int count);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void environmentChanged();
    void currentTabChanged();
    void badgesChanged();
    void themeChanged();

private:
    QString themeKey() const;

    int m_currentTab = 0;
    qint64 m_friendRequestCount = 0;
    qint64 m_guestbookUnreadCount = 0;
    std::optional<QString> m_userTheme;
};
