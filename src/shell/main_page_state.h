#pragma once

#include "ui/frame_queue.h"
#include "ui/page_start.h"
#include "ui/unread_badge.h"

#include "core/user.h"
#include "main_page_parts.h"
#include "platform/app_lifecycle_source.h"
#include "tessel_app_state.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// The signed-in user's screen: a drawer over four pages (0 chat, 1 plans,
// 2 reminders, 3 settings). It keeps the live connection up, refreshes the
// profile, follows the application's lifecycle (a resume is handled at most
// once every 5 seconds), and reports its first frame and its end to the root.
class MainPageState : public QObject, public QQmlParserStatus, public PageStart
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(TesselAppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QVariant user READ userValue WRITE setUserValue NOTIFY currentUserChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString username READ username NOTIFY currentUserChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY currentUserChanged)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY currentUserChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY currentUserChanged)
    Q_PROPERTY(int totalUnreadCount READ totalUnreadCount NOTIFY totalUnreadCountChanged)
    Q_PROPERTY(QString unreadBadgeText READ unreadBadgeText NOTIFY totalUnreadCountChanged)
    Q_PROPERTY(QVariant pageUser READ pageUser NOTIFY pagesChanged)
    Q_PROPERTY(int pageUnreadCount READ pageUnreadCount NOTIFY pagesChanged)
    Q_PROPERTY(QString pageUnreadBadgeText READ pageUnreadBadgeText NOTIFY pagesChanged)
    Q_PROPERTY(bool waitingForFrame READ waitingForFrame NOTIFY waitingForFrameChanged)

public:
    enum Page { ChatPage = 0, PlansPage = 1, RemindersPage = 2, SettingsPage = 3 };
    Q_ENUM(Page)

    static constexpr qint64 kResumeThrottleMicros = 5'000'000;
    static constexpr int kWarmupPauseMs = 1200;

    explicit MainPageState(QObject *parent = nullptr);
    MainPageState(TesselAppState *appState, User user, QObject *parent = nullptr);
    ~MainPageState() override;

    // What the page does when it is made; a view's state starts once it is complete.
    void start() override;

    // The root, held as the page's environment.
    TesselAppState *appState() const { return static_cast<TesselAppState *>(environment()); }
    void setAppState(TesselAppState *appState);
    QVariant userValue() const;
    // Before the start: the page's user. Afterwards: the page made again with a user.
    void setUserValue(const QVariant &value);
    void setUser(const User &user);

    std::optional<User> currentUser() const { return m_currentUser; }
    int currentIndex() const { return m_currentIndex; }
    QString username() const;
    QString avatarUrl() const;
    QColor gradientStart() const;
    QColor gradientEnd() const;
    int totalUnreadCount() const { return m_totalUnreadCount; }
    QString unreadBadgeText() const { return UnreadBadge::text(m_totalUnreadCount); }
    QVariant pageUser() const;
    int pageUnreadCount() const { return m_pageUnreadCount; }
    QString pageUnreadBadgeText() const { return UnreadBadge::text(m_pageUnreadCount); }
    bool waitingForFrame() const { return m_frames.waiting(); }

    // Runs `step` after the view's next frame; the page's parts use it too.
    void afterNextFrame(std::function<void()> step);
    // The view reports each swapped frame while waitingForFrame is set.
    Q_INVOKABLE void onFrameSwapped();
    Q_INVOKABLE void switchPage(int index);
    Q_INVOKABLE void openFileManager();
    Q_INVOKABLE void openSocialPage();
    Q_INVOKABLE void openUserGuide();
    // The settings page saved a theme.
    Q_INVOKABLE void onSettingsPageThemeChanged();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void appStateChanged();
    void currentUserChanged();
    void currentIndexChanged();
    void totalUnreadCountChanged();
    // The page list was built again with the current user and unread total.
    void pagesChanged();
    void waitingForFrameChanged();

private:
    void rebuildPages();
    void setCurrentIndex(int index);
    void setTotalUnreadCount(int total);
    void handleLifecycle(AppLifecycleSource::Event event);
    void handleDeepLink(const QString &link);
    void handleSiriShortcut(const QString &token);
    void handleReminderEvent(const QJsonObject &reminder);
    // Whether this page is the top of the window's stack.
    bool isTopPage() const;
    void pushPage(const Route &route);
    void dispose();
    static User withTheme(User user);

    QCoro::Task<> initializeServices();
    QCoro::Task<> refreshUserProfile();
    QCoro::Task<> handleInitialPageWarmup();
    QCoro::Task<> handleAppResumed();
    QCoro::Task<> handleAppPaused();
    QCoro::Task<> leaveSettingsFor(int index);
    QCoro::Task<> refreshAfterThemeChange();
    QCoro::Task<> openSocialPageAndWait();
    QCoro::Task<> initializeDeepLink();
    QCoro::Task<> initializeSiriShortcut();

    std::optional<User> m_givenUser;
    std::optional<User> m_currentUser;
    std::optional<User> m_pageUser;
    int m_currentIndex = ChatPage;
    int m_totalUnreadCount = 0;
    int m_pageUnreadCount = 0;
    std::optional<qint64> m_lastResumeHandledAt; // µs since the epoch
    FrameQueue m_frames{this, [this] { emit waitingForFrameChanged(); }};

    // Shared so that a part's running task keeps it alive past the page.
    std::shared_ptr<DeepLinkSource> m_deepLinks;
    std::shared_ptr<ShortcutSource> m_shortcuts;
    std::shared_ptr<ReminderPresenter> m_reminders;
    std::shared_ptr<UnreadTotals> m_unread;

    QMetaObject::Connection m_lifecycleSubscription;
    QMetaObject::Connection m_linkSubscription;
    QMetaObject::Connection m_shortcutSubscription;
    QMetaObject::Connection m_reminderSubscription;
};
