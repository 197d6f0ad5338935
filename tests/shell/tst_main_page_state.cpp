// The main page's state: creation and first frame, the page switching rule,
// the lifecycle and its resume throttle, the page list rebuilds, links and
// shortcuts, reminder events, and the order of its disposal.

#include "api_fixture.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "fake_timer_factory.h"
#include "main_page_fakes.h"
#include "shell/main_page_state.h"
#include "shell/page_routes.h"
#include "shell/tessel_app_state.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using Event = AppLifecycleSource::Event;

namespace {

const QString kProfilePath = QStringLiteral("/ai/api/user/profile");

// The theme is always set, even when `theme` is empty, so an empty theme reaches the page as an
// empty string and not as an absent value.
User userWith(const QString &theme)
{
    User user;
    user.id = 42;
    user.username = QStringLiteral("li");
    user.theme = theme;
    return user;
}

// Both places are filled in one arg() call, so a percent sign in the name is not replaced again.
// Nothing is escaped for JSON: pass texts without quotes or backslashes.
QByteArray profileBody(const QString &username, const QString &theme)
{
    return QStringLiteral(R"({"user":{"id":42,"username":"%1","theme":"%2"}})").arg(username, theme).toUtf8();
}

} // namespace

// Each data row gets fresh services and a fresh log. Most tests drive the page through scripted
// sources and then read the order of calls from that log.
class TestMainPageState : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<WebSocketService> m_socket;
    std::unique_ptr<TesselAppState> m_app;
    // The warm-up's pause waits on these.
    std::shared_ptr<FakeTimerFactory> m_timers;
    // Lives across the tests while pages come and go, so a page has to drop its subscription when
    // it is destroyed.
    ScriptedLifecycleSource m_lifecycle;
    // Shared with the recording parts, so calls made during the page's destruction can still be
    // read afterwards.
    std::shared_ptr<PartsLog> m_log;
    // These only observe: the parts factory hands ownership away, and a QPointer turns null once
    // its object is destroyed.
    QPointer<RecordingDeepLinkSource> m_links;
    QPointer<RecordingShortcutSource> m_shortcuts;
    QPointer<RecordingUnreadTotals> m_unread;
    std::unique_ptr<MainPageState> m_page;

    // Constructs and starts in one step. Tests that must watch signals sent during start()
    // construct the page themselves and attach a spy in between.
    void makePage(const User &user)
    {
        m_page = std::make_unique<MainPageState>(m_app.get(), user);
        m_page->start();
    }

    // Keeps the logged order, which the sequence checks rely on. The inner break adds a call once
    // even if several prefixes match it.
    QStringList callsStartingWith(const QStringList &prefixes) const
    {
        QStringList found;
        for (const QString &call : m_log->calls) {
            for (const QString &prefix : prefixes) {
                if (call.startsWith(prefix)) {
                    found << call;
                    break;
                }
            }
        }
        return found;
    }

    int profileRequests() const { return int(m_fx->server.requests(kProfilePath).size()); }

    // Lets the warm-up reach its pause and run it out, so no task waits on a server that is gone.
    bool warmupFinished() const
    {
        // Needs a first frame beforehand, otherwise it gives up after 3 s. This part waits in real
        // time, because the warm-up makes a real request to the test server before it pauses.
        if (!QTest::qWaitFor(
                [this] { return m_log->calls.contains(QStringLiteral("reminders.suspend:首次进入主页面")); }, 3000))
            return false;
        // The pause runs on the fake timers, so advancing them by its full length ends it at once
        // and the replay can be checked without waiting.
        m_timers->advance(MainPageState::kWarmupPauseMs);
        return m_log->calls.contains(QStringLiteral("reminders.replay:首次进入主页面"));
    }

    // Calling it again replaces the reply scripted in init(); tests use that to change the theme,
    // the status or the delay.
    void setProfile(int status, const QByteArray &body, int delayMs = 0)
    {
        ScriptedResponse response = ScriptedResponse::json(status, body);
        response.delayMs = delayMs;
        m_fx->server.addRoute("GET", kProfilePath, response);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        // The same name and theme as the usual test user, so a profile refresh changes nothing
        // visible unless a test scripts another reply.
        setProfile(200, profileBody(QStringLiteral("li"), QStringLiteral("ocean")));
        QVERIFY(m_fx->loadToken(QStringLiteral("tok")));
        m_notifications = std::make_unique<NotificationService>();
        m_socket = std::make_unique<WebSocketService>();
        m_app = std::make_unique<TesselAppState>(
            TesselAppState::Services{m_fx->api.get(), m_notifications.get(), m_socket.get(), nullptr});
        // The sources, clock, timers and parts factory are all set before a page exists, since the
        // page gets them through the app state.
        m_app->setLifecycleSource(&m_lifecycle);
        // This clock drives the resume throttle, while the fake timers drive the warm-up's pause.
        // Advancing one does not move the other.
        m_app->setClock(&m_fx->clock);
        m_timers = std::make_shared<FakeTimerFactory>();
        m_app->setTimers(m_timers);
        m_log = std::make_shared<PartsLog>();
        m_app->setMainPagePartsFactory([this](MainPageState &) {
            MainPageParts parts;
            auto links = std::make_unique<RecordingDeepLinkSource>(m_log);
            auto shortcuts = std::make_unique<RecordingShortcutSource>(m_log);
            auto unread = std::make_unique<RecordingUnreadTotals>(m_log);
            // The raw pointers are taken before the moves below, which leave the unique_ptrs
            // empty.
            m_links = links.get();
            m_shortcuts = shortcuts.get();
            m_unread = unread.get();
            parts.deepLinks = std::move(links);
            parts.shortcuts = std::move(shortcuts);
            parts.unread = std::move(unread);
            parts.reminders = std::make_unique<RecordingReminderPresenter>(m_log);
            return parts;
        });
    }

    void cleanup()
    {
        m_page.reset();
        // A warm-up still pausing ends now, with its page gone.
        m_timers->advance(MainPageState::kWarmupPauseMs);
        // Goes before the socket and the fixture, whose raw pointers it was given. The
        // notification service stays until the next init() replaces it.
        m_app.reset();
        m_socket.reset();
        m_fx.reset();
    }

    void creationTakesTheUser_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("keptTheme");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("end");
        QTest::newRow("empty theme is light")
            << QString() << QStringLiteral("light") << QColor(0x667EEA) << QColor(0x764BA2);
        QTest::newRow("ocean") << QStringLiteral("ocean") << QStringLiteral("ocean") << QColor(0x0066FF)
                               << QColor(0x00B4DB);
        // An unknown key is kept as it came; only the colours fall back to those of auto.
        QTest::newRow("unknown key is auto")
            << QStringLiteral("Dark") << QStringLiteral("Dark") << QColor(0x1E90FF) << QColor(0x00BFFF);
    }

    void creationTakesTheUser()
    {
        QFETCH(QString, theme);
        QFETCH(QString, keptTheme);
        QFETCH(QColor, start);
        QFETCH(QColor, end);
        // Attached before the page exists, so a connection request made during construction or
        // start() is counted too.
        QSignalSpy connects(m_socket.get(), &WebSocketService::connectRequested);
        makePage(userWith(theme));
        QCOMPARE(m_page->currentUser()->theme, std::optional<QString>(keptTheme));
        QCOMPARE(m_page->gradientStart(), start);
        QCOMPARE(m_page->gradientEnd(), end);
        QCOMPARE(m_page->currentIndex(), int(MainPageState::ChatPage));
        // The request may come through the event loop, hence the wait. The numeric id 42 is passed
        // on as the text "42".
        QTRY_COMPARE(connects.size(), 1);
        QCOMPARE(connects.at(0).at(0).toString(), QStringLiteral("42"));
        QVERIFY(m_notifications->isInitialized());
        QCOMPARE(m_log->count(QStringLiteral("links.initialize")), 1);
        // Nothing is fetched before the first frame.
        QCOMPARE(profileRequests(), 0);
        QVERIFY(!m_app->isMainPageReady());
    }

    // Follows the warm-up from the first frame: profile and guestbook check, reminders suspended,
    // the pause, then reminders replayed.
    void firstFrameReportsThenWarmsUp()
    {
        // The page starts with ocean and the server answers with an empty theme, so the light
        // colour below can only come from the fetched profile.
        setProfile(200, profileBody(QStringLiteral("li"), QString()));
        makePage(userWith(QStringLiteral("ocean")));
        QVERIFY(m_page->waitingForFrame());
        m_page->onFrameSwapped();
        QVERIFY(m_app->isMainPageReady());
        QVERIFY(!m_page->waitingForFrame());

        const QString reason = QStringLiteral("首次进入主页面");
        QTRY_VERIFY(m_log->calls.contains(QStringLiteral("reminders.suspend:") + reason));
        QCOMPARE(profileRequests(), 1);
        // A server profile without a theme is shown as light.
        QCOMPARE(m_page->gradientStart(), QColor(0x667EEA));
        // The banners wait 1200 ms after the suspension.
        m_timers->advance(MainPageState::kWarmupPauseMs - 1);
        // 1199 ms have passed and the reminders are still held; the next single millisecond
        // completes the pause.
        QVERIFY(!m_log->calls.contains(QStringLiteral("reminders.replay:") + reason));
        m_timers->advance(1);
        QVERIFY(m_log->calls.contains(QStringLiteral("reminders.replay:") + reason));
        // Compares the whole sequence, so an extra call fails as well. The warm-up checks the
        // guestbook, whereas a resume calls unread.update.
        QCOMPARE(callsStartingWith({QStringLiteral("unread."), QStringLiteral("reminders.")}),
                 (QStringList{QStringLiteral("unread.checkGuestbook"), QStringLiteral("reminders.suspend:") + reason,
                              QStringLiteral("reminders.replay:") + reason}));

        // Later frames start nothing.
        m_page->onFrameSwapped();
        // Gives work wrongly started by the second frame time to reach the log before the count is
        // read.
        QTest::qWait(50);
        QCOMPARE(m_log->count(QStringLiteral("unread.checkGuestbook")), 1);
    }

    // The drawer's pages open from the main page only: a second pick (a
    // double click, the drawer still closing) opens nothing over the first.
    void aSecondDrawerPickOpensNothingMore_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("opened");
        QTest::newRow("file manager") << QStringLiteral("openFileManager") << QStringLiteral("FileManagerPage");
        QTest::newRow("user guide") << QStringLiteral("openUserGuide") << QStringLiteral("UserGuidePage");
        QTest::newRow("friends") << QStringLiteral("openSocialPage") << QStringLiteral("SocialCenterPage");
    }

    // Tries each first pick against all three second picks, including itself, which is the double
    // click. One page must lie over the main page each time.
    void aSecondDrawerPickOpensNothingMore()
    {
        QFETCH(QString, pick);
        QFETCH(QString, opened);
        const User user = userWith(QStringLiteral("ocean"));
        // The test puts the main page on the stack itself, because creating a MainPageState does
        // not push a route.
        m_app->navigator()->push(PageRoutes::mainPage(user));
        makePage(user);
        for (const char *second : {"openFileManager", "openUserGuide", "openSocialPage"}) {
            // The methods are called by name, so they must stay invokable through the meta-object;
            // a renamed one fails here at run time, not at compile time.
            QVERIFY(QMetaObject::invokeMethod(m_page.get(), pick.toLatin1().constData()));
            QVERIFY(QMetaObject::invokeMethod(m_page.get(), second));
            QCOMPARE(m_app->navigator()->routeNames(), (QStringList{QStringLiteral("MainPage"), opened}));
            m_app->navigator()->pop();
        }
    }

    // The 500 reply still carries the name li2, so keeping li shows that the body of a failed
    // reply is not used.
    void leavingSettingsWaitsForTheProfile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("usernameAfter");
        QTest::newRow("profile fetched") << 200 << QStringLiteral("li2");
        QTest::newRow("profile fails") << 500 << QStringLiteral("li");
    }

    // The 300 ms delay opens a window in which the switch has been asked for but not made. The
    // page moves once the call has ended, whether it succeeded or failed.
    void leavingSettingsWaitsForTheProfile()
    {
        QFETCH(int, status);
        QFETCH(QString, usernameAfter);
        setProfile(status, profileBody(QStringLiteral("li2"), QStringLiteral("ocean")), 300);
        makePage(userWith(QStringLiteral("ocean")));
        // Entering the settings page is immediate and fetches nothing; only leaving it waits.
        m_page->switchPage(MainPageState::SettingsPage);
        QCOMPARE(m_page->currentIndex(), int(MainPageState::SettingsPage));
        QCOMPARE(profileRequests(), 0);

        QSignalSpy rebuilt(m_page.get(), &MainPageState::pagesChanged);
        m_page->switchPage(MainPageState::ChatPage);
        QCOMPARE(m_page->currentIndex(), int(MainPageState::SettingsPage));
        QTRY_COMPARE(profileRequests(), 1);
        // The request has reached the server but its reply is still held back, so the settings
        // page must still be showing.
        QCOMPARE(m_page->currentIndex(), int(MainPageState::SettingsPage));
        QTRY_COMPARE(m_page->currentIndex(), int(MainPageState::ChatPage));
        QCOMPARE(m_page->username(), usernameAfter);
        QVERIFY(rebuilt.size() >= 1);
    }

    void otherSwitchesAreImmediate_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("chat to reminders") << QList<int>{2};
        QTest::newRow("to plans, then settings") << QList<int>{1, 3};
        // Choosing the settings page again is not leaving it, so no profile is fetched.
        QTest::newRow("settings to settings") << QList<int>{3, 3};
    }

    void otherSwitchesAreImmediate()
    {
        QFETCH(QList<int>, steps);
        makePage(userWith(QStringLiteral("ocean")));
        for (const int step : steps) {
            m_page->switchPage(step);
            QCOMPARE(m_page->currentIndex(), step);
        }
        // A request sent by mistake would need the event loop to reach the server; without this
        // wait the zero count would prove little.
        QTest::qWait(50);
        QCOMPARE(profileRequests(), 0);
    }

    // The limit is inclusive: 4999 ms after a handled resume the next one is dropped, at 5000 ms
    // it is handled.
    void resumesAreThrottled_data()
    {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<int>("handled");
        QTest::newRow("3 s apart") << qint64(3000) << 1;
        QTest::newRow("just under 5 s") << qint64(4999) << 1;
        QTest::newRow("5 s apart") << qint64(5000) << 2;
        QTest::newRow("a minute apart") << qint64(60000) << 2;
    }

    void resumesAreThrottled()
    {
        QFETCH(qint64, gapMs);
        QFETCH(int, handled);
        makePage(userWith(QStringLiteral("ocean")));
        const QString replay = QStringLiteral("reminders.replay:应用恢复到前台");

        // The first resume is handled at once. Its replay comes without advancing the fake timers,
        // so it does not share the warm-up's pause.
        m_lifecycle.emitEvent(Event::Resumed);
        QTRY_COMPARE(m_log->count(replay), 1);
        QCOMPARE(profileRequests(), 1);
        QCOMPARE(
            callsStartingWith({QStringLiteral("unread."), QStringLiteral("reminders.")}),
            (QStringList{QStringLiteral("unread.update"), QStringLiteral("reminders.suspend:应用恢复到前台"), replay}));

        // Only the fixture's clock jumps; the row with a minute's gap takes no longer in real
        // time.
        m_fx->clock.advance(gapMs);
        m_lifecycle.emitEvent(Event::Resumed);
        // A handled resume can be waited for. A dropped one leaves nothing to wait for, so that
        // branch allows 100 ms for a wrong replay to show up.
        if (handled == 2)
            QTRY_COMPARE(m_log->count(replay), 2);
        else
            QTest::qWait(100);
        QCOMPARE(m_log->count(replay), handled);
        QCOMPARE(profileRequests(), handled);
        QVERIFY(m_socket->isAppInForeground());
    }

    // The clock does not move between the first frame and the resume. If the warm-up counted as a
    // resume, the gap would be 0 ms and this one would be dropped.
    void warmupDoesNotThrottleTheFirstResume()
    {
        makePage(userWith(QStringLiteral("ocean")));
        m_page->onFrameSwapped();
        m_lifecycle.emitEvent(Event::Resumed);
        QTRY_COMPARE(m_log->count(QStringLiteral("reminders.replay:应用恢复到前台")), 1);
        // The warm-up still runs to its end beside the resume, and ending it here leaves no task
        // pending for cleanup().
        QVERIFY(warmupFinished());
    }

    // Resumed, inactive and paused start from the opposite flag, so the change is visible. Hidden
    // starts at true and must leave it so. Only paused restores the reminders.
    void lifecycleEvents_data()
    {
        QTest::addColumn<Event>("event");
        QTest::addColumn<bool>("foregroundBefore");
        QTest::addColumn<bool>("foregroundAfter");
        QTest::addColumn<bool>("restored");
        QTest::newRow("resumed") << Event::Resumed << false << true << false;
        QTest::newRow("inactive") << Event::Inactive << true << false << false;
        QTest::newRow("paused") << Event::Paused << true << false << true;
        QTest::newRow("hidden") << Event::Hidden << true << true << false;
        QTest::newRow("detached") << Event::Detached << false << false << false;
    }

    void lifecycleEvents()
    {
        QFETCH(Event, event);
        QFETCH(bool, foregroundBefore);
        QFETCH(bool, foregroundAfter);
        QFETCH(bool, restored);
        makePage(userWith(QStringLiteral("ocean")));
        QSignalSpy disconnects(m_socket.get(), &WebSocketService::disconnected);
        // Set after the page has started, so that nothing done during creation can overwrite the
        // starting value.
        m_socket->setAppInForeground(foregroundBefore);
        m_lifecycle.emitEvent(event);
        QCOMPARE(m_socket->isAppInForeground(), foregroundAfter);
        // Lets the resume's asynchronous work finish before the page is torn down.
        if (event == Event::Resumed)
            QTRY_COMPARE(m_log->count(QStringLiteral("reminders.replay:应用恢复到前台")), 1);
        if (restored)
            QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("reminders.restore")), 1, 5000);
        QTest::qWait(50); // nothing more comes, and the connection stays
        QCOMPARE(m_log->count(QStringLiteral("reminders.restore")), restored ? 1 : 0);
        QCOMPARE(disconnects.size(), 0); // the connection stays open in the background
    }

    // Counts the rebuilds step by step: 1 after start(), 2 after the unread total, 3 after the new
    // theme and 5 after the saved one. An extra or missing signal shifts every later number.
    void pageListRebuilds()
    {
        // Not makePage(), because the spy must be attached before start() sends the first signal.
        m_page = std::make_unique<MainPageState>(m_app.get(), userWith(QStringLiteral("ocean")));
        QSignalSpy rebuilt(m_page.get(), &MainPageState::pagesChanged);
        m_page->start();
        QCOMPARE(rebuilt.size(), 1);

        // The unread total reaches the page list and the drawer badge.
        m_unread->setTotal(120);
        QCOMPARE(rebuilt.size(), 2);
        // The number stays exact at 120; only the badge texts are capped to 99+.
        QCOMPARE(m_page->pageUnreadCount(), 120);
        QCOMPARE(m_page->unreadBadgeText(), QStringLiteral("99+"));
        QCOMPARE(m_page->pageUnreadBadgeText(), QStringLiteral("99+"));

        // The page made again with the same user in id, theme and avatar changes nothing.
        User renamed = userWith(QStringLiteral("ocean"));
        renamed.username = QStringLiteral("other");
        // The new name differs, yet the page keeps li: a change of name alone does not replace the
        // user.
        m_page->setUser(renamed);
        QCOMPARE(rebuilt.size(), 2);
        QCOMPARE(m_page->username(), QStringLiteral("li"));

        m_page->setUser(userWith(QStringLiteral("candy")));
        QCOMPARE(rebuilt.size(), 3);
        QCOMPARE(m_page->currentUser()->theme, std::optional<QString>(QStringLiteral("candy")));
        // The page list gets its user through this value, so it has to change together with
        // currentUser().
        QCOMPARE(m_page->pageUser().value<User>().theme, std::optional<QString>(QStringLiteral("candy")));

        // A saved theme refreshes the profile, then builds the list again with it.
        setProfile(200, profileBody(QStringLiteral("li"), QStringLiteral("grass")));
        m_page->onSettingsPageThemeChanged();
        // From 3 to 5: the refreshed profile causes one rebuild, and the saved theme a second one
        // after it.
        QTRY_COMPARE(rebuilt.size(), 5);
        QCOMPARE(m_page->gradientStart(), QColor(0x8BC34A));
        // The unread total survives the rebuilds and is not reset with the new user data.
        QCOMPARE(m_page->pageUnreadCount(), 120);
    }

    void linksAndShortcutsSwitchPages()
    {
        m_log->links = {{QStringLiteral("tessel://plans"), DeepLinkSource::Action::Plans},
                        {QStringLiteral("tessel://reminders"), DeepLinkSource::Action::Reminders},
                        {QStringLiteral("assistant://chat"), DeepLinkSource::Action::Chat},
                        {QStringLiteral("tessel://voice-record"), DeepLinkSource::Action::VoiceRecord}};
        makePage(userWith(QStringLiteral("ocean")));

        // Each index is the page expected after that link, so the order matters. The unknown link
        // comes after plans and must stay on 1; plans is repeated so that voice-record has a page
        // to leave for 0.
        const QList<QPair<QString, int>> links = {
            {QStringLiteral("tessel://plans"), 1},     {QStringLiteral("tessel://nowhere"), 1},
            {QStringLiteral("tessel://reminders"), 2}, {QStringLiteral("assistant://chat"), 0},
            {QStringLiteral("tessel://plans"), 1},     {QStringLiteral("tessel://voice-record"), 0}};
        for (const auto &[link, index] : links) {
            m_links->deliver(link);
            QCOMPARE(m_page->currentIndex(), index);
        }

        // A link leaves the settings page at once, without a profile request.
        m_page->switchPage(MainPageState::SettingsPage);
        m_links->deliver(QStringLiteral("tessel://plans"));
        QCOMPARE(m_page->currentIndex(), int(MainPageState::PlansPage));
        QCOMPARE(profileRequests(), 0);

        // An unknown shortcut is ignored and the page stays where the link put it.
        m_shortcuts->deliver(QStringLiteral("something-else"));
        QCOMPARE(m_page->currentIndex(), int(MainPageState::PlansPage));
        m_shortcuts->deliver(QStringLiteral("voice-record"));
        QCOMPARE(m_page->currentIndex(), int(MainPageState::ChatPage));
    }

    // The launching shortcut is set before the page exists, as it is picked up while the page
    // starts. It asks for the chat, which is already the first page.
    void launchingShortcutShowsTheChat()
    {
        m_log->initialShortcut = QStringLiteral("voice-record");
        m_page = std::make_unique<MainPageState>(m_app.get(), userWith(QStringLiteral("ocean")));
        QSignalSpy switched(m_page.get(), &MainPageState::currentIndexChanged);
        m_page->start();
        QCOMPARE(m_page->currentIndex(), int(MainPageState::ChatPage));
        // Asking for the current page sends no change signal.
        QCOMPARE(switched.size(), 0); // already the chat page
        m_shortcuts->deliver(QStringLiteral("voice-record"));
        QCOMPARE(m_page->currentIndex(), int(MainPageState::ChatPage));
    }

    // A reminder from the socket is held until a frame has been shown. If the page is destroyed
    // first, the reminder is dropped with it.
    void reminderEventsWaitForTheNextFrame()
    {
        makePage(userWith(QStringLiteral("ocean")));
        m_page->onFrameSwapped();
        emit m_socket->reminderReceived(QJsonObject{{QStringLiteral("content"), QStringLiteral("喝水")}});
        QVERIFY(!m_log->calls.contains(QStringLiteral("reminders.enqueue:喝水")));
        // The reminder makes the page wait for a frame again, although its first frame has already
        // passed.
        QVERIFY(m_page->waitingForFrame());
        m_page->onFrameSwapped();
        QCOMPARE(m_log->count(QStringLiteral("reminders.enqueue:喝水")), 1);
        QVERIFY(warmupFinished());

        // No frame follows this reminder before the page goes, and the short wait afterwards would
        // expose a late delivery.
        emit m_socket->reminderReceived(QJsonObject{{QStringLiteral("content"), QStringLiteral("开会")}});
        m_page.reset();
        QTest::qWait(20);
        QVERIFY(!m_log->calls.contains(QStringLiteral("reminders.enqueue:开会")));
    }

    // Fixes the order in which the page lets go: links, reminder overlay, socket, and last the
    // app's readiness flag.
    void disposalOrder()
    {
        makePage(userWith(QStringLiteral("ocean")));
        m_page->onFrameSwapped();
        // The warm-up has to be over first, or its own calls could land in the sequence being
        // compared.
        QVERIFY(warmupFinished());
        QVERIFY(m_app->isMainPageReady());
        // Socket and app state write into the log the parts already use, so one list shows the
        // order across separate objects.
        connect(m_socket.get(), &WebSocketService::disconnected, this,
                [this] { m_log->calls << QStringLiteral("socket.disconnect"); });
        // The signal may report either direction; only the fall to not ready marks the disposal.
        connect(m_app.get(), &TesselAppState::mainPageReadyChanged, this, [this] {
            if (!m_app->isMainPageReady())
                m_log->calls << QStringLiteral("root.disposed");
        });
        m_log->calls.clear();

        m_page.reset();
        QCOMPARE(m_log->calls, (QStringList{QStringLiteral("links.dispose"), QStringLiteral("reminders.removeOverlay"),
                                            QStringLiteral("socket.disconnect"), QStringLiteral("root.disposed")}));
        // Disposal also forbids reconnecting, so the closed socket does not come back without a
        // page.
        QVERIFY(!m_socket->reconnectAllowed());

        // Its subscriptions are gone with it.
        m_socket->setAppInForeground(false);
        // The flag was just set to false, so a subscription left behind would show itself by
        // turning it true or by fetching a profile.
        m_lifecycle.emitEvent(Event::Resumed);
        QTest::qWait(50);
        QVERIFY(!m_socket->isAppInForeground());
        // The one request is the warm-up's, made before the disposal.
        QCOMPARE(profileRequests(), 1);
    }
};

// As the test class is defined in this source file, its .moc must be included after it; the macro
// supplies main() and the event loop for the waits.
QTEST_MAIN(TestMainPageState)
#include "tst_main_page_state.moc"
