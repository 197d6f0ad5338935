#pragma once

#include "core/color_scheme.h"
#include "core/user.h"
#include "main_page_parts.h"
#include "reminders/reminder_action_sheet.h"
#include "reminders/reminder_schedule_hooks.h"
#include "ui/page_environment.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ApiService;
class AppearanceSource;
class AppLifecycleSource;
class Clock;
class DesktopLifecycleSource;
class HostChannel;
class LaunchRequests;
class NotificationRouter;
class NotificationService;
class TimerFactory;
class WebSocketService;

// The root of the client, alive for the whole run: decides the first page
// from the saved sign-in, follows the desktop's light or dark look, and holds
// a tapped notification's payload until a main page is up. It owns the
// window's navigator and message bar, and hands pages the services, the
// clock and the lifecycle they share.
class TesselAppState : public PageEnvironment
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by main")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY firstPageChanged)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY firstPageChanged)
    Q_PROPERTY(FirstPage firstPage READ firstPage NOTIFY firstPageChanged)
    Q_PROPERTY(QString loggedInUsername READ loggedInUsername NOTIFY firstPageChanged)
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY appearanceChanged)
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme NOTIFY appearanceChanged)
    Q_PROPERTY(bool isMainPageReady READ isMainPageReady NOTIFY mainPageReadyChanged)

public:
    enum class FirstPage { Progress, Main, Login };
    Q_ENUM(FirstPage)

    static constexpr unsigned kSeedColor = 0xFF667EEA;

    struct Services
    {
        ApiService *api = nullptr;
        NotificationService *notifications = nullptr;
        WebSocketService *socket = nullptr;
        AppearanceSource *appearance = nullptr; // may be null: light
    };

    explicit TesselAppState(Services services, QObject *parent = nullptr);
    ~TesselAppState() override;

    // Starts the notification set-up and the saved-login check side by side.
    void start();
    // Each of the two on its own, for the client's order (ClientStartup): the
    // check before the window is made, so the keyring answers while it is;
    // the notification set-up once the window has drawn its first frame.
    void startSavedLoginCheck();
    void startNotifications();

    bool isLoading() const { return m_isLoading; }
    bool isLoggedIn() const { return m_isLoggedIn; }
    FirstPage firstPage() const;
    std::optional<User> loggedInUser() const { return m_loggedInUser; }
    QString loggedInUsername() const;
    bool darkMode() const;
    ColorScheme colorScheme() const;
    bool isMainPageReady() const { return m_isMainPageReady; }
    std::optional<QString> pendingNotificationPayload() const { return m_pendingNotificationPayload; }

    // Every main page reports its first frame and its end.
    Q_INVOKABLE void onMainPageReady();
    Q_INVOKABLE void onMainPageDisposed();

    // The notification router's entry: holds the payload while no main page
    // is up, hands it to the router otherwise.
    void handleNotificationTapped(const QString &payload);
    // Keeps a payload for the next main page's first frame (the newest wins).
    void holdNotificationPayload(const QString &payload);
    NotificationRouter *notificationRouter();

    // Where reminder sheets open: the window's, unless a test set its own.
    ReminderSheetOpener *reminderSheets() const { return m_sheets; }
    void setReminderSheetOpener(ReminderSheetOpener *opener) { m_sheets = opener ? opener : &m_windowSheets; }
    // The local schedule's resync and background/foreground switch, for the
    // router and every main page's reminder presenter; empty hooks do nothing.
    void setReminderScheduleHooks(ReminderScheduleHooks hooks) { m_reminderSchedule = std::move(hooks); }

    ApiService *api() const override { return m_services.api; }
    Navigator *navigator() const override { return m_navigator; }
    MessageBarQueue *messageBar() const override { return m_messageBar; }
    WindowDialogHost *dialogHost() const override { return m_dialogHost.get(); }
    const Services &services() const { return m_services; }

    // The desktop lifecycle of the window the view hands in, unless a test
    // set its own. A first page decided before the window was made is shown then.
    Q_INVOKABLE void watchWindow(QWindow *window);
    AppLifecycleSource *lifecycleSource() const override;
    void setLifecycleSource(AppLifecycleSource *source);

    const Clock &clock() const override;
    void setClock(const Clock *clock) { m_clock = clock; }
    // The timers pages and the message bar wait on (Qt timers unless a test set its own).
    std::shared_ptr<TimerFactory> timers() const override;
    void setTimers(std::shared_ptr<TimerFactory> timers);

    // Every main page's links, shortcuts, reminder presentation and unread totals.
    MainPageParts makeMainPageParts(MainPageState &page) const;
    // The reminder dialog queue of one main page.
    std::unique_ptr<ReminderPresenter> makeReminderPresenter(MainPageState &page) const;
    void setMainPagePartsFactory(MainPagePartsFactory factory) { m_mainPageParts = std::move(factory); }
    // The desktop's links and shortcut channel for every main page; without them the pages get none.
    void setLaunchSources(LaunchRequests *links, std::shared_ptr<HostChannel> shortcuts);

signals:
    void firstPageChanged();
    void appearanceChanged();
    void mainPageReadyChanged();
    // A payload that passed the gate, for the router behind it.
    void notificationRouted(const QString &payload);
    // The saved-login check has ended, whichever way.
    void savedLoginChecked();

private:
    QCoro::Task<> initializeServices();
    QCoro::Task<> checkSavedToken();
    void flushPendingNotificationPayload();
    void connectWebSocket(const QString &userId, const QString &token);
    void disconnectWebSocket();
    void finishLoading(bool loggedIn, std::optional<User> user);
    void showFirstPage();
    ReminderScheduleHooks forwardingScheduleHooks() const;

    Services m_services;
    bool m_isLoading = true;
    bool m_isLoggedIn = false;
    std::optional<User> m_loggedInUser;
    std::optional<QString> m_pendingNotificationPayload;
    bool m_isMainPageReady = false;
    bool m_windowWatched = false;
    Navigator *m_navigator;
    MessageBarQueue *m_messageBar;
    DesktopLifecycleSource *m_desktopLifecycle = nullptr;
    AppLifecycleSource *m_lifecycle = nullptr;
    const Clock *m_clock = nullptr;
    std::shared_ptr<TimerFactory> m_timers;
    MainPagePartsFactory m_mainPageParts;
    WindowReminderSheetOpener m_windowSheets;
    // The pages' dialogs, in the window the view hands in: the window's one
    // host, which the social and account pages share.
    std::shared_ptr<WindowDialogHost> m_dialogHost = std::make_shared<WindowDialogHost>();
    ReminderSheetOpener *m_sheets = &m_windowSheets;
    ReminderScheduleHooks m_reminderSchedule;
    NotificationRouter *m_router = nullptr;
    QPointer<LaunchRequests> m_launchLinks;
    std::shared_ptr<HostChannel> m_shortcutChannel;
};
