#include "main_page_state.h"

#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "core/theme_palette.h"
#include "core/websocket_service.h"
#include "page_routes.h"
#include "platform/clock.h"
#include "platform/timer_factory.h"

#include <chrono>

using Event = AppLifecycleSource::Event;

// The root is all the page's setup: there is nothing to take from it.
MainPageState::MainPageState(QObject *parent)
    : QObject(parent)
    , PageStart(SetupSource::Given)
{}

MainPageState::MainPageState(TesselAppState *appState, User user, QObject *parent)
    : QObject(parent)
    , PageStart(SetupSource::Given, appState)
    , m_givenUser(std::move(user))
{}

MainPageState::~MainPageState()
{
    if (isStarted())
        dispose();
}

User MainPageState::withTheme(User user)
{
    if (!user.theme || user.theme->isEmpty())
        return user.copyWith(std::nullopt, QStringLiteral("light"));
    return user;
}

void MainPageState::setAppState(TesselAppState *appState)
{
    changeEnvironment(appState, [this] { emit appStateChanged(); });
}

QVariant MainPageState::userValue() const
{
    return m_currentUser ? QVariant::fromValue(*m_currentUser) : QVariant::fromValue(m_givenUser.value_or(User()));
}

void MainPageState::setUserValue(const QVariant &value)
{
    if (value.canConvert<User>())
        setUser(value.value<User>());
}

void MainPageState::setUser(const User &user)
{
    if (!isStarted()) {
        m_givenUser = user;
        return;
    }
    const User old = m_givenUser.value_or(User());
    m_givenUser = user;
    if (old.id == user.id && old.theme == user.theme && old.avatarUrl == user.avatarUrl)
        return;
    m_currentUser = withTheme(user);
    emit currentUserChanged();
    rebuildPages();
}

void MainPageState::componentComplete()
{
    markComplete();
}

void MainPageState::start()
{
    if (!appState() || !beginStart())
        return;

    if (AppLifecycleSource *lifecycle = appState()->lifecycleSource())
        m_lifecycleSubscription =
            connect(lifecycle, &AppLifecycleSource::lifecycleChanged, this, &MainPageState::handleLifecycle);

    m_currentUser = withTheme(m_givenUser.value_or(User()));
    emit currentUserChanged();

    MainPageParts parts = appState()->makeMainPageParts(*this);
    MainPageParts inert = makeInertMainPageParts(*this);
    m_deepLinks = parts.deepLinks ? std::move(parts.deepLinks) : std::move(inert.deepLinks);
    m_shortcuts = parts.shortcuts ? std::move(parts.shortcuts) : std::move(inert.shortcuts);
    m_reminders = parts.reminders ? std::move(parts.reminders) : std::move(inert.reminders);
    m_unread = parts.unread ? std::move(parts.unread) : std::move(inert.unread);
    if (m_unread) {
        m_totalUnreadCount = m_unread->total();
        connect(m_unread.get(), &UnreadTotals::totalChanged, this, &MainPageState::setTotalUnreadCount);
    }

    runDetached(initializeServices(), QStringLiteral("MainPage.initializeServices"));

    m_reminderSubscription = connect(appState()->services().socket, &WebSocketService::reminderReceived, this,
                                     &MainPageState::handleReminderEvent);

    rebuildPages();

    afterNextFrame([this] {
        if (appState())
            appState()->onMainPageReady();
        runDetached(handleInitialPageWarmup(), QStringLiteral("MainPage.warmup"));
    });

    runDetached(initializeDeepLink(), QStringLiteral("MainPage.deepLink"));
    runDetached(initializeSiriShortcut(), QStringLiteral("MainPage.siri"));
}

void MainPageState::dispose()
{
    disconnect(m_lifecycleSubscription);
    disconnect(m_linkSubscription);
    if (m_deepLinks)
        m_deepLinks->dispose();
    disconnect(m_shortcutSubscription);
    disconnect(m_reminderSubscription);
    if (m_reminders)
        m_reminders->removeResumeReminderBannerOverlay();
    if (appState()) {
        appState()->services().socket->disconnect();
        appState()->onMainPageDisposed();
    }
}

QString MainPageState::username() const
{
    return m_currentUser ? m_currentUser->username : QString();
}

QString MainPageState::avatarUrl() const
{
    if (!m_currentUser)
        return {};
    return getFullAvatarUrl(m_currentUser->avatarUrl).value_or(QString());
}

QColor MainPageState::gradientStart() const
{
    return ThemePalette::forKey(m_currentUser ? m_currentUser->theme.value_or(QString()) : QString()).gradientStart;
}

QColor MainPageState::gradientEnd() const
{
    return ThemePalette::forKey(m_currentUser ? m_currentUser->theme.value_or(QString()) : QString()).gradientEnd;
}

QVariant MainPageState::pageUser() const
{
    return m_pageUser ? QVariant::fromValue(*m_pageUser) : QVariant();
}

void MainPageState::rebuildPages()
{
    m_pageUser = m_currentUser;
    m_pageUnreadCount = m_totalUnreadCount;
    emit pagesChanged();
}

void MainPageState::setCurrentIndex(int index)
{
    if (m_currentIndex == index)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void MainPageState::setTotalUnreadCount(int total)
{
    if (m_totalUnreadCount == total)
        return;
    m_totalUnreadCount = total;
    emit totalUnreadCountChanged();
    rebuildPages();
}

void MainPageState::afterNextFrame(std::function<void()> step)
{
    m_frames.afterNextFrame(std::move(step));
}

void MainPageState::onFrameSwapped()
{
    m_frames.frameSwapped();
}

void MainPageState::switchPage(int index)
{
    if (index < ChatPage || index > SettingsPage)
        return;
    if (m_currentIndex == SettingsPage && index != SettingsPage) {
        // The settings page may have changed the profile: show the next page with it.
        runDetached(leaveSettingsFor(index), QStringLiteral("MainPage.switchPage"));
        return;
    }
    setCurrentIndex(index);
}

QCoro::Task<> MainPageState::leaveSettingsFor(int index)
{
    QPointer<MainPageState> self(this);
    co_await refreshUserProfile();
    if (!self)
        co_return;
    rebuildPages();
    setCurrentIndex(index);
}

void MainPageState::onSettingsPageThemeChanged()
{
    runDetached(refreshAfterThemeChange(), QStringLiteral("MainPage.themeChanged"));
}

QCoro::Task<> MainPageState::refreshAfterThemeChange()
{
    QPointer<MainPageState> self(this);
    co_await refreshUserProfile();
    if (self)
        rebuildPages();
}

QCoro::Task<> MainPageState::initializeServices()
{
    QPointer<MainPageState> self(this);
    if (!appState())
        co_return;
    const TesselAppState::Services services = appState()->services();
    try {
        co_await services.notifications->initialize();
        if (!self)
            co_return;
        const std::optional<QString> token = services.api->token();
        if (token && m_currentUser && m_currentUser->id)
            services.socket->connectTo(QString::number(*m_currentUser->id), *token);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 服务初始化失败: ") + describeFailure(error));
    }
}

QCoro::Task<> MainPageState::refreshUserProfile()
{
    QPointer<MainPageState> self(this);
    if (!appState())
        co_return;
    ApiService *api = appState()->services().api;
    try {
        const User fetched = withTheme(co_await api->getUserProfile());
        if (!self)
            co_return;
        m_currentUser = fetched;
        emit currentUserChanged();
        rebuildPages();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 刷新用户信息失败: ") + describeFailure(error));
    }
}

QCoro::Task<> MainPageState::handleInitialPageWarmup()
{
    QPointer<MainPageState> self(this);
    const std::shared_ptr<UnreadTotals> unread = m_unread;
    const std::shared_ptr<ReminderPresenter> reminders = m_reminders;
    const std::shared_ptr<TimerFactory> timers = appState() ? appState()->timers() : TimerFactory::system();
    const QString reason = QStringLiteral("首次进入主页面");
    try {
        co_await refreshUserProfile();
        if (!self)
            co_return;
        co_await unread->checkNewGuestbookMessages();
        if (!self)
            co_return;
        co_await reminders->suspendForegroundReminderNotifications(reason);
        if (!self)
            co_return;
        QCoro::Task<> pause = TimerFactory::sleep(timers, std::chrono::milliseconds(kWarmupPauseMs));
        co_await std::move(pause);
        if (!self)
            co_return;
        co_await reminders->replayPendingRemindersAsTopBanners(reason);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 首次进入主页面提醒预热失败: ") + describeFailure(error));
    }
}

void MainPageState::handleLifecycle(Event event)
{
    WebSocketService *socket = appState() ? appState()->services().socket : nullptr;
    print(QStringLiteral("📱 [MainPage] 应用生命周期: ") + AppLifecycleSource::eventName(event));
    switch (event) {
    case Event::Resumed:
        if (socket)
            socket->setAppInForeground(true);
        runDetached(handleAppResumed(), QStringLiteral("MainPage.resumed"));
        break;
    case Event::Inactive:
        if (socket)
            socket->setAppInForeground(false);
        break;
    case Event::Paused:
        if (socket)
            socket->setAppInForeground(false);
        runDetached(handleAppPaused(), QStringLiteral("MainPage.paused"));
        break;
    case Event::Hidden:
    case Event::Detached: break;
    }
}

QCoro::Task<> MainPageState::handleAppResumed()
{
    QPointer<MainPageState> self(this);
    if (!appState())
        co_return;
    const qint64 now = appState()->clock().currentUSecsSinceEpoch();
    if (m_lastResumeHandledAt && now - *m_lastResumeHandledAt < kResumeThrottleMicros) {
        print(QStringLiteral("⏭️ [MainPage] 距上次恢复不足5秒，跳过提醒刷新"));
        co_return;
    }
    m_lastResumeHandledAt = now;
    const std::shared_ptr<UnreadTotals> unread = m_unread;
    const std::shared_ptr<ReminderPresenter> reminders = m_reminders;
    const QString reason = QStringLiteral("应用恢复到前台");
    try {
        co_await initializeServices();
        if (!self)
            co_return;
        co_await refreshUserProfile();
        if (!self)
            co_return;
        co_await unread->updateTotalUnreadCount();
        if (!self)
            co_return;
        co_await reminders->suspendForegroundReminderNotifications(reason);
        if (!self)
            co_return;
        co_await reminders->replayPendingRemindersAsTopBanners(reason);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 应用恢复处理提醒失败: ") + describeFailure(error));
    }
}

QCoro::Task<> MainPageState::handleAppPaused()
{
    const std::shared_ptr<ReminderPresenter> reminders = m_reminders;
    try {
        co_await reminders->restoreBackgroundReminderNotifications();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 后台提醒排程恢复失败: ") + describeFailure(error));
    }
}

void MainPageState::handleReminderEvent(const QJsonObject &event)
{
    const QVariantMap reminder = event.toVariantMap();
    print(QStringLiteral("📢 [MainPage] 收到WebSocket提醒事件，准备弹窗: ")
          + reminder.value(QStringLiteral("content")).toString());
    afterNextFrame([this, reminder] {
        if (m_reminders)
            m_reminders->enqueueReminderDialog(reminder);
    });
}

QCoro::Task<> MainPageState::initializeDeepLink()
{
    const std::shared_ptr<DeepLinkSource> deepLinks = m_deepLinks;
    // Subscribed before the start, so the launching link arrives here too.
    m_linkSubscription = connect(deepLinks.get(), &DeepLinkSource::linkReceived, this, &MainPageState::handleDeepLink);
    try {
        co_await deepLinks->initialize();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [DeepLink] 初始化失败: ") + describeFailure(error));
    }
}

void MainPageState::handleDeepLink(const QString &link)
{
    const std::optional<DeepLinkSource::Action> action = m_deepLinks->parseLink(link);
    if (!action)
        return;
    switch (*action) {
    case DeepLinkSource::Action::VoiceRecord:
    case DeepLinkSource::Action::Chat: setCurrentIndex(ChatPage); break;
    case DeepLinkSource::Action::Plans: setCurrentIndex(PlansPage); break;
    case DeepLinkSource::Action::Reminders: setCurrentIndex(RemindersPage); break;
    }
}

QCoro::Task<> MainPageState::initializeSiriShortcut()
{
    QPointer<MainPageState> self(this);
    const std::shared_ptr<ShortcutSource> shortcuts = m_shortcuts;
    try {
        const std::optional<QString> initial = co_await shortcuts->getInitialShortcut();
        if (!self)
            co_return;
        if (initial)
            handleSiriShortcut(*initial);
        m_shortcutSubscription =
            connect(shortcuts.get(), &ShortcutSource::shortcutReceived, this, &MainPageState::handleSiriShortcut);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [Siri] 初始化失败: ") + describeFailure(error));
    }
}

void MainPageState::handleSiriShortcut(const QString &token)
{
    if (token == QLatin1String("voice-record"))
        setCurrentIndex(ChatPage);
}

bool MainPageState::isTopPage() const
{
    const std::optional<Route> top = appState() ? appState()->navigator()->top() : std::nullopt;
    return top && top->name == PageRoutes::mainPage(User()).name;
}

void MainPageState::pushPage(const Route &route)
{
    // The drawer's pages open from this page only: a second pick while the
    // drawer closes (a double click) would stack a page on the first.
    if (!isTopPage())
        return;
    try {
        appState()->navigator()->push(route);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 打开页面失败: ") + describeFailure(error));
    }
}

void MainPageState::openFileManager()
{
    pushPage(PageRoutes::fileManagerPage());
}

void MainPageState::openUserGuide()
{
    pushPage(PageRoutes::userGuidePage());
}

void MainPageState::openSocialPage()
{
    runDetached(openSocialPageAndWait(), QStringLiteral("MainPage.openSocialPage"));
}

QCoro::Task<> MainPageState::openSocialPageAndWait()
{
    QPointer<MainPageState> self(this);
    if (!isTopPage())
        co_return;
    const std::shared_ptr<UnreadTotals> unread = m_unread;
    try {
        co_await appState()->navigator()->pushForResult(PageRoutes::socialCenterPage());
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 打开页面失败: ") + describeFailure(error));
        co_return;
    }
    if (!self)
        co_return;
    co_await unread->checkNewGuestbookMessages();
}
