/*
 * Holds the application's root state: it decides the first page, owns the navigator and message
 * bar, and wires services, window and notifications together. start() launches two independent
 * coroutines, one for notifications and one for the saved sign-in; the second ends in
 * finishLoading(), which shows the main or the sign-in page. A tapped notification is routed while
 * the main page is ready and held otherwise, until onMainPageReady() releases it. The main page
 * gets its helpers from makeMainPageParts(), with callbacks that check whether their target still
 * exists.
 */
#include "tessel_app_state.h"

#include "account_page_state.h"
#include "chat_route.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "deep_link_service.h"
#include "main_page_state.h"
#include "notification_router.h"
#include "page_routes.h"
#include "platform/app_lifecycle_source.h"
#include "platform/appearance_source.h"
#include "platform/clock.h"
#include "platform/launch_request.h"
#include "platform/timer_factory.h"
#include "reminders/reminder_dialog_queue.h"
#include "social/social_page_environment.h"
#include "unread_totals.h"

#include <QQuickWindow>

TesselAppState::TesselAppState(Services services, QObject *parent)
    : PageEnvironment(parent)
    , m_services(services)
    , m_navigator(new Navigator(this))
    , m_messageBar(new MessageBarQueue(this))
{
    // API, notifications and socket are required and used without null checks; appearance is
    // optional. Builds without assertions do not check this.
    Q_ASSERT(m_services.api && m_services.notifications && m_services.socket);
    m_navigator->setNamedRouteResolver([](const QString &name, const QVariant &arguments) -> std::optional<Route> {
        const std::optional<ChatRouteArguments> chat = resolveChatRoute(name, arguments);
        // No value tells the navigator that this resolver does not know the name.
        if (!chat)
            return std::nullopt;
        return PageRoutes::chatPage(chat->friendId, chat->friendName);
    });
    m_windowSheets.setDarkModeSource([this] { return darkMode(); });
    // A user who signs out, or whose account went, takes the notifications
    // shown for them along: a click on one left behind would open it for the
    // next user to sign in.
    connect(m_services.api, &ApiService::tokenCleared, this, [this] {
        runDetached(m_services.notifications->closeShownNotifications(), QStringLiteral("closeShownNotifications"));
    });
    if (m_services.appearance)
        connect(m_services.appearance, &AppearanceSource::prefersDarkChanged, this, &TesselAppState::appearanceChanged);
}

TesselAppState::~TesselAppState()
{
    // The socket service is borrowed and has to outlive this object.
    disconnectWebSocket();
}

void TesselAppState::start()
{
    startNotifications();
    startSavedLoginCheck();
}

void TesselAppState::startSavedLoginCheck()
{
    runDetached(checkSavedToken(), QStringLiteral("checkSavedToken"));
}

void TesselAppState::startNotifications()
{
    runDetached(initializeServices(), QStringLiteral("initializeServices"));
}

TesselAppState::FirstPage TesselAppState::firstPage() const
{
    if (m_isLoading)
        return FirstPage::Progress;
    // Main needs a user as well as the flag, because showFirstPage() reads the optional without a
    // further check.
    return m_isLoggedIn && m_loggedInUser ? FirstPage::Main : FirstPage::Login;
}

QString TesselAppState::loggedInUsername() const
{
    return m_loggedInUser ? m_loggedInUser->username : QString();
}

bool TesselAppState::darkMode() const
{
    return m_services.appearance && m_services.appearance->prefersDark();
}

ColorScheme TesselAppState::colorScheme() const
{
    return ColorScheme::fromSeed(QColor::fromRgba(kSeedColor), darkMode());
}

QCoro::Task<> TesselAppState::initializeServices()
{
    QPointer<TesselAppState> self(this);
    NotificationService *notifications = m_services.notifications;
    try {
        co_await notifications->initialize();
        if (!self)
            co_return;
        // The handler is kept by the service and may be called after this object is gone, hence
        // the QPointer in place of a bare this.
        notifications->setOnNotificationTap([self](const QString &payload) {
            if (self)
                self->handleNotificationTapped(payload);
        });
        const std::optional<QString> launch = co_await notifications->getNotificationAppLaunchDetails();
        if (!self)
            co_return;
        // A start from a notification takes the same way as a tap. The main page is usually not
        // ready yet, so the payload is held.
        if (launch)
            handleNotificationTapped(*launch);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 通知服务初始化失败: ") + describeFailure(error));
    }
}

QCoro::Task<> TesselAppState::checkSavedToken()
{
    QPointer<TesselAppState> self(this);
    ApiService *api = m_services.api;
    try {
        const bool hasToken = co_await api->loadSavedToken();
        if (!self)
            co_return;
        if (hasToken) {
            // Carried out of the catch block in a flag, because C++ allows no co_await inside a
            // handler and the logout has to be awaited.
            bool refused = false;
            try {
                const User user = co_await api->getUserProfile();
                if (!self)
                    co_return;
                // The page is opened before the socket connects, and a user without an id gets the
                // page but no connection.
                finishLoading(true, user);
                if (user.id)
                    connectWebSocket(QString::number(*user.id), api->token().value_or(QString()));
                co_return;
            } catch (const ApiError &error) {
                print(QStringLiteral("❌ 自动登录获取用户信息失败: ") + error.description());
                // Only a token the server refuses is dropped; offline keeps the sign-in.
                refused = error.httpStatus() == 401 || error.httpStatus() == 403;
            }
            if (refused) {
                co_await api->logout();
                if (!self)
                    co_return;
            }
        }
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 自动登录检查失败: ") + describeFailure(error));
    }
    // Reached without a token, after a refusal and after other failures, even one of the logout
    // itself. The sign-in page is shown in each case.
    if (self)
        finishLoading(false, std::nullopt);
}

// The fields are set before the signal, so its listeners read the new firstPage().
// savedLoginChecked comes last, when the page has been pushed or its failure logged.
void TesselAppState::finishLoading(bool loggedIn, std::optional<User> user)
{
    m_isLoggedIn = loggedIn;
    m_loggedInUser = std::move(user);
    m_isLoading = false;
    emit firstPageChanged();
    showFirstPage();
    emit savedLoginChecked();
}

void TesselAppState::showFirstPage()
{
    try {
        if (firstPage() == FirstPage::Main)
            m_navigator->clearAndPush(PageRoutes::mainPage(*m_loggedInUser));
        else
            m_navigator->clearAndPush(PageRoutes::loginPage());
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 首页打开失败: ") + describeFailure(error));
    }
}

void TesselAppState::watchWindow(QWindow *window)
{
    // Every feature's dialogs open in the root's one window.
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    m_windowSheets.setWindow(quickWindow);
    m_dialogHost->setWindow(quickWindow);
    AccountPageServices::useWindowHost(m_dialogHost);
    SocialPageEnvironment::useWindowHost(m_dialogHost);
    // A source set from outside is left in charge. The desktop source is made once and then
    // pointed at each window given.
    if (!m_lifecycle || m_lifecycle == m_desktopLifecycle) {
        if (!m_desktopLifecycle)
            m_desktopLifecycle = new DesktopLifecycleSource(this);
        m_desktopLifecycle->watch(window);
    }
    // The view mirrors the navigator from its making on: a first page
    // decided before that (the check starts first) is shown now.
    const bool firstWindow = !m_windowWatched;
    m_windowWatched = true;
    // Only the first window does this: showing the page again would clear whatever the user has
    // opened since. While the check still runs, finishLoading() will show it.
    if (firstWindow && !m_isLoading)
        showFirstPage();
}

// A source that was set wins over the desktop one. Before either exists the result is null.
AppLifecycleSource *TesselAppState::lifecycleSource() const
{
    return m_lifecycle ? m_lifecycle : m_desktopLifecycle;
}

void TesselAppState::setLifecycleSource(AppLifecycleSource *source)
{
    m_lifecycle = source;
}

const Clock &TesselAppState::clock() const
{
    return m_clock ? *m_clock : Clock::system();
}

std::shared_ptr<TimerFactory> TesselAppState::timers() const
{
    return m_timers ? m_timers : TimerFactory::system();
}

void TesselAppState::setTimers(std::shared_ptr<TimerFactory> timers)
{
    m_timers = std::move(timers);
    // Reads the member, since the parameter is empty after the move.
    m_messageBar->setTimerFactory(m_timers);
}

MainPageParts TesselAppState::makeMainPageParts(MainPageState &page) const
{
    // A factory that was set replaces the whole set of parts; nothing below is added to its
    // result.
    if (m_mainPageParts)
        return m_mainPageParts(page);
    // Starts from parts that do nothing and replaces them one by one, so a missing link source or
    // shortcut channel leaves a harmless stand-by in its place.
    MainPageParts parts = makeInertMainPageParts(page);
    parts.reminders = makeReminderPresenter(page);
    if (m_launchLinks)
        parts.deepLinks = std::make_unique<DeepLinkService>(m_launchLinks);
    if (m_shortcutChannel)
        parts.shortcuts = std::make_unique<SiriShortcutSource>(m_shortcutChannel);
    parts.unread = std::make_unique<MainPageUnreadTotals>(m_services.api, m_services.notifications, &page);
    return parts;
}

// Read when a main page's parts are made, so a page that already exists does not pick up later
// changes.
void TesselAppState::setLaunchSources(LaunchRequests *links, std::shared_ptr<HostChannel> shortcuts)
{
    m_launchLinks = links;
    m_shortcutChannel = std::move(shortcuts);
}

std::unique_ptr<ReminderPresenter> TesselAppState::makeReminderPresenter(MainPageState &page) const
{
    // The callbacks may run after the page has gone: it then counts as not shown, and a step meant
    // for its next frame is dropped.
    const QPointer<MainPageState> shown(&page);
    ReminderDialogQueue::Setup setup;
    setup.api = m_services.api;
    setup.sheets = m_sheets;
    setup.messages = m_messageBar;
    setup.isPageShown = [shown] { return !shown.isNull(); };
    setup.afterNextFrame = [shown](std::function<void()> step) {
        if (shown)
            shown->afterNextFrame(std::move(step));
    };
    // Only the address is kept, so the clock must outlive the queue.
    setup.clock = &clock();
    setup.timers = timers();
    setup.schedule = forwardingScheduleHooks();
    // The banners of unconfirmed reminders, above every page of the window.
    setup.banners = std::make_shared<WindowReminderBannerOpener>(m_dialogHost.get());
    return std::make_unique<ReminderDialogQueue>(std::move(setup));
}

ReminderScheduleHooks TesselAppState::forwardingScheduleHooks() const
{
    // Read at each call, so hooks connected after a page was made still count.
    const QPointer<const TesselAppState> self(this);
    using Step = ReminderScheduleHooks::Step;
    const auto forward = [self](Step ReminderScheduleHooks::*hook) -> Step {
        // The member pointer names the hook, and its present value is fetched when the step runs.
        // With this object gone an empty step is run instead.
        return [self, hook] { return ReminderScheduleHooks::run(self ? self->m_reminderSchedule.*hook : Step()); };
    };
    // The braces fill by position and the three share one type, so a swapped pair would compile
    // and run the wrong hook.
    return {forward(&ReminderScheduleHooks::syncFromServer), forward(&ReminderScheduleHooks::restoreForBackground),
            forward(&ReminderScheduleHooks::suspendForForeground)};
}

// Made on first use and kept. The setup is filled in just once, so values replaced later do not
// reach an existing router.
NotificationRouter *TesselAppState::notificationRouter()
{
    if (!m_router) {
        NotificationRouter::Setup setup;
        setup.api = m_services.api;
        setup.navigator = m_navigator;
        setup.sheets = m_sheets;
        // Lets the router give a payload back; it then waits for the next onMainPageReady().
        setup.holdPayload = [this](const QString &payload) { holdNotificationPayload(payload); };
        setup.schedule = forwardingScheduleHooks();
        m_router = new NotificationRouter(std::move(setup), this);
    }
    return m_router;
}

void TesselAppState::connectWebSocket(const QString &userId, const QString &token)
{
    m_services.socket->connectTo(userId, token);
}

void TesselAppState::disconnectWebSocket()
{
    m_services.socket->disconnect();
}

void TesselAppState::handleNotificationTapped(const QString &given)
{
    print(QStringLiteral("📱 处理通知点击，payload: ") + given);
    // An empty payload is given a type of its own, because flushPendingNotificationPayload() skips
    // empty texts and the tap would be lost if held.
    const QString payload = given.isEmpty() ? QStringLiteral(R"({"type":"notification_fallback"})") : given;
    if (!m_isMainPageReady) {
        holdNotificationPayload(payload);
        return;
    }
    emit notificationRouted(payload);
    runDetached(notificationRouter()->route(payload), QStringLiteral("NotificationRouter.route"));
}

void TesselAppState::holdNotificationPayload(const QString &payload)
{
    m_pendingNotificationPayload = payload; // the newest wins
}

void TesselAppState::onMainPageReady()
{
    // Must be set before the flush, or handleNotificationTapped() would put the payload straight
    // back on hold.
    m_isMainPageReady = true;
    emit mainPageReadyChanged();
    flushPendingNotificationPayload();
}

// Later taps are held again until another main page reports ready; a payload already held is kept.
void TesselAppState::onMainPageDisposed()
{
    m_isMainPageReady = false;
    emit mainPageReadyChanged();
}

void TesselAppState::flushPendingNotificationPayload()
{
    if (!m_pendingNotificationPayload || m_pendingNotificationPayload->isEmpty())
        return;
    const QString payload = *m_pendingNotificationPayload;
    // Cleared before handling, because routing may hold a payload again and a later reset would
    // wipe it. The copy above keeps the text alive meanwhile.
    m_pendingNotificationPayload.reset();
    handleNotificationTapped(payload);
}
