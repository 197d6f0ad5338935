// Application links and the voice-record shortcut: which page a link asks
// for, the launching link and later ones reaching a listener that subscribed
// first, the shortcut channel's calls both ways, the chat page's offer, and
// the main page made by the root switching pages on what later starts hand over.

#include "api_fixture.h"
#include "await_task.h"
#include "chat/siri_shortcut_donor.h"
#include "core/notification_service.h"
#include "core/siri_shortcut_service.h"
#include "core/websocket_service.h"
#include "fake_timer_factory.h"
#include "platform/launch_request.h"
#include "scripted_host_channel.h"
#include "shell/deep_link_service.h"
#include "shell/main_page_state.h"
#include "shell/tessel_app_state.h"

#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTest>

using Action = DeepLinkSource::Action;
// Lets the optional action serve as a test column, with nullopt standing for a link that asks for
// no page.
Q_DECLARE_METATYPE(std::optional<Action>)

namespace {

const QString kVoiceActivity = QString::fromLatin1(SiriShortcutService::kVoiceRecordActivity);

// Leaves the shortcut unset, so the request stands for a start by link alone.
LaunchRequest linkRequest(const QString &link)
{
    LaunchRequest request;
    request.link = link;
    return request;
}

// The counterpart of linkRequest: only the shortcut is set, which is how the tests check that link
// listeners ignore it.
LaunchRequest shortcutRequest(const QString &name)
{
    LaunchRequest request;
    request.shortcut = name;
    return request;
}

// The groups of a desktop entry: group name to its keys.
QHash<QString, QHash<QString, QString>> readDesktopEntry(const QString &path)
{
    QHash<QString, QHash<QString, QString>> groups;
    QFile file(path);
    // An entry that can't be opened gives an empty map, so the caller's comparisons fail on
    // missing values rather than here.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    // Holds the current group across lines; keys found before the first header would go under the
    // empty name.
    QString group;
    // A header loses its two brackets. Other lines are cut at the first equals sign: for
    // "Type=Application" it sits at index 4, giving the key "Type" and the value from index 5 on.
    // Lines with no equals sign (-1), with an empty key (0) or starting with # are skipped. A
    // repeated key keeps its last value.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            group = line.mid(1, line.size() - 2);
        else if (const qsizetype equals = line.indexOf(QLatin1Char('='));
                 equals > 0 && !line.startsWith(QLatin1Char('#')))
            groups[group].insert(line.left(equals), line.mid(equals + 1));
    }
    return groups;
}

// What the desktop runs for an Exec line, with %u as `link`.
QStringList commandOf(const QString &exec, const QString &link = {})
{
    QStringList command;
    // Words are cut at spaces only, so this holds for Exec lines without quoted arguments.
    for (const QString &word : exec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("%u")) {
            // With no link the placeholder vanishes instead of leaving an empty argument, so
            // "marlow %u" becomes just "marlow", as on a plain start from the menu.
            if (!link.isEmpty())
                command << link;
        } else {
            command << word;
        }
    }
    return command;
}

// Takes a QVariant rather than a text so that rows can also send a null activity type.
QVariantMap activity(const QVariant &type)
{
    return {{QStringLiteral("activityType"), type}};
}

} // namespace

class TestLinksAndShortcuts : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix where the action is read from: the host if there is one, otherwise the path,
    // under either of two schemes.
    void parseLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<Action>>("action");
        const std::optional<Action> none;
        QTest::newRow("host voice-record") << "tessel://voice-record" << std::optional(Action::VoiceRecord);
        QTest::newRow("assistant scheme") << "assistant://chat" << std::optional(Action::Chat);
        QTest::newRow("empty host, path") << "tessel:///plans" << std::optional(Action::Plans);
        // With a single colon and no slashes the word is a path without a leading slash, and must
        // still match.
        QTest::newRow("path without authority") << "tessel:plans" << std::optional(Action::Plans);
        // Scheme and host are case-insensitive in a URL, so capitals still match here.
        QTest::newRow("capitals") << "TESSEL://REMINDERS" << std::optional(Action::Reminders);
        // Once the host names the action, the path and query after it play no part.
        QTest::newRow("mixed-case scheme and host") << "Assistant://Chat/ignored?x=1" << std::optional(Action::Chat);
        // Unlike a host, a path is case-sensitive, so the capital P makes this an unknown action.
        QTest::newRow("path keeps its case") << "tessel:///Plans" << none;
        QTest::newRow("other scheme") << "https://plans" << none;
        QTest::newRow("no scheme") << "plans" << none;
        QTest::newRow("unknown action") << "tessel://settings" << none;
        QTest::newRow("empty host and path") << "tessel://" << none;
        // The bracket opens an IPv6 host that is never closed, so the URL is invalid and must give
        // no action.
        QTest::newRow("not a link") << "tessel://[::1" << none;
        QTest::newRow("empty") << "" << none;
    }

    void parseLink()
    {
        QFETCH(QString, link);
        QFETCH(std::optional<Action>, action);
        // The static parser and the method of the DeepLinkSource interface are both checked, since
        // the page goes through the interface while other tests call the parser directly.
        QCOMPARE(DeepLinkService::parse(link), action);
        LaunchRequests source;
        QCOMPARE(DeepLinkService(&source).parseLink(link), action);
    }

    // The source outlives the services on it and gives its launching link to the first one that
    // initializes. Later links go to the services that are listening at that moment.
    void launchingLinkReachesAnEarlyListenerOnce()
    {
        LaunchRequests source(linkRequest(QStringLiteral("tessel://plans")));
        DeepLinkService links(&source);
        // The spy must exist before initialize(), because the launching link is emitted while that
        // call runs.
        QSignalSpy received(&links, &DeepLinkSource::linkReceived);
        // Handed over before the start: nobody listens yet, so it is dropped.
        source.deliver(linkRequest(QStringLiteral("tessel://early")));
        awaitTask(links.initialize());
        // Only the launching link arrived; the early one was neither queued nor put in its place.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("tessel://plans"));

        source.deliver(linkRequest(QStringLiteral("tessel://reminders")));
        // Shortcuts come through the same source but must not show up as links, so two deliveries
        // raise the count by one only, from 1 to 2.
        source.deliver(shortcutRequest(QStringLiteral("voice-record")));
        QCOMPARE(received.size(), 2);
        QCOMPARE(received.at(1).at(0).toString(), QStringLiteral("tessel://reminders"));

        // The next page's service does not see the launching link again.
        DeepLinkService next(&source);
        QSignalSpy nextReceived(&next, &DeepLinkSource::linkReceived);
        // This service is now listening too, although it got nothing at its start; the last
        // delivery below depends on that.
        awaitTask(next.initialize());
        QCOMPARE(nextReceived.size(), 0);

        // Disposing ends the delivery to this service alone: its count stays at 2 while the next
        // service gets its first link.
        links.dispose();
        source.deliver(linkRequest(QStringLiteral("assistant://chat")));
        QCOMPARE(received.size(), 2);
        QCOMPARE(nextReceived.size(), 1);
    }

    // A null source is allowed: initialize() completes and emits nothing.
    void initializeWithoutSourceEndsQuietly()
    {
        DeepLinkService links(nullptr);
        QSignalSpy received(&links, &DeepLinkSource::linkReceived);
        awaitTask(links.initialize());
        QCOMPARE(received.size(), 0);
    }

    // The host answers with an activity type, and the service turns the one it knows into a token.
    // Other answers, and a failed call, give no token.
    void initialShortcut_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<QString>>("token");
        const std::optional<QString> none;
        QTest::newRow("voice record") << QVariant(kVoiceActivity) << false
                                      << std::optional(QStringLiteral("voice-record"));
        QTest::newRow("other activity") << QVariant(QStringLiteral("com.vantrel.tessel.other")) << false << none;
        // The token is what the service returns, not what the host may send, so receiving it as an
        // answer counts as unknown.
        QTest::newRow("token instead of type") << QVariant(QStringLiteral("voice-record")) << false << none;
        QTest::newRow("null") << QVariant() << false << none;
        // The right text wrapped in a list is still refused: the answer itself has to be a text.
        QTest::newRow("not a text") << QVariant(QVariantList{kVoiceActivity}) << false << none;
        // An error from the channel must end as "no shortcut" and not reach the caller as an
        // exception.
        QTest::newRow("failure") << QVariant() << true << none;
    }

    void initialShortcut()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, fails);
        QFETCH(std::optional<QString>, token);
        auto channel = std::make_shared<ScriptedHostChannel>();
        if (fails)
            channel->fail(QStringLiteral("getInitialActivity"), QStringLiteral("unavailable"), QStringLiteral("down"));
        else
            channel->answer(QStringLiteral("getInitialActivity"), answer);
        SiriShortcutService service(channel);
        QCOMPARE(awaitTask(service.getInitialShortcut()), token);
        // The host is asked exactly once, whether it answers or fails.
        QCOMPARE(channel->methods(), QStringList{QStringLiteral("getInitialActivity")});
    }

    // A signal needs both the right method and the known activity type; each of the other rows
    // breaks one of these conditions.
    void hostCallsEmitOnlyTheVoiceRecordShortcut_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("voice record") << "onShortcut" << activity(kVoiceActivity) << true;
        QTest::newRow("other activity") << "onShortcut" << activity(QStringLiteral("com.vantrel.tessel.x")) << false;
        // Here the key is present with a null value, whereas the next row has no key at all; the
        // service has to cope with both.
        QTest::newRow("null activity") << "onShortcut" << activity(QVariant()) << false;
        QTest::newRow("no arguments") << "onShortcut" << QVariantMap() << false;
        QTest::newRow("other method") << "onSomethingElse" << activity(kVoiceActivity) << false;
    }

    void hostCallsEmitOnlyTheVoiceRecordShortcut()
    {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, emitted);
        auto channel = std::make_shared<ScriptedHostChannel>();
        SiriShortcutService service(channel);
        QSignalSpy received(&service, &SiriShortcutService::shortcutReceived);
        // The host gets a null answer in every row, so an unknown method or activity isn't
        // reported back to it as an error.
        QCOMPARE(awaitTask(channel->callFromHost(method, arguments)), QVariant());
        QCOMPARE(received.size(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("voice-record"));
    }

    // The channel is shared and can outlive the service, so a late host call must find out that
    // the service is gone instead of using it.
    void aHostCallAfterTheServiceWentIsAnsweredWithNothing()
    {
        auto channel = std::make_shared<ScriptedHostChannel>();
        auto service = std::make_unique<SiriShortcutService>(channel);
        service.reset();
        // Shows that the handler is still installed; otherwise the call below wouldn't reach the
        // code under test.
        QVERIFY(channel->hasHandler());
        QCOMPARE(awaitTask(channel->callFromHost(QStringLiteral("onShortcut"), activity(kVoiceActivity))), QVariant());
    }

    void chatDonationSendsTheShortcutAndSurvivesAFailure()
    {
        auto channel = std::make_shared<ScriptedHostChannel>();
        // Sits on the same channel as the donor and is made first, so a donor that installed its
        // own call handler would cut this service off.
        SiriShortcutService mainPage(channel);
        QSignalSpy received(&mainPage, &SiriShortcutService::shortcutReceived);
        SiriShortcutDonor donor(channel);

        channel->answer(QStringLiteral("donateShortcut"), QVariant());
        awaitTask(donor.donateVoiceRecordShortcut());
        channel->fail(QStringLiteral("donateShortcut"), QStringLiteral("unavailable"), QStringLiteral("no host"));
        awaitTask(donor.donateVoiceRecordShortcut()); // must not throw

        // The failed attempt was sent as well, so both calls are on record; the first one is
        // examined for its contents.
        QCOMPARE(channel->calls.size(), 2);
        const QVariantMap offered = channel->calls.at(0).arguments;
        QCOMPARE(offered, (QVariantMap{{QStringLiteral("activityType"), kVoiceActivity},
                                       {QStringLiteral("title"), QStringLiteral("Tessel语音记录")},
                                       {QStringLiteral("suggestedInvocationPhrase"), QStringLiteral("用Tessel记录")},
                                       {QStringLiteral("description"), QStringLiteral("打开Tessel并开始语音记录")}}));

        // The donation took no calls away from the main page's service.
        awaitTask(channel->callFromHost(QStringLiteral("onShortcut"), activity(kVoiceActivity)));
        QCOMPARE(received.size(), 1);
    }

    // The desktop channel stands in for a host: it answers the service's question from the launch
    // request and turns shortcuts from later starts into host calls.
    void desktopChannelGivesTheLaunchingShortcutOnceAndHandsOverLaterOnes()
    {
        LaunchRequests requests(shortcutRequest(QStringLiteral("voice-record")));
        auto channel = std::make_shared<DesktopShortcutChannel>(&requests);
        SiriShortcutService service(channel);
        QSignalSpy received(&service, &SiriShortcutService::shortcutReceived);

        // The first question uses the launching shortcut up. A page made later therefore gets none
        // and doesn't open the recording again.
        QCOMPARE(awaitTask(service.getInitialShortcut()), std::optional(QStringLiteral("voice-record")));
        QCOMPARE(awaitTask(service.getInitialShortcut()), std::optional<QString>());
        // Offering a shortcut is accepted and answered with nothing on the desktop, while a method
        // the channel doesn't know throws HostChannelError.
        QCOMPARE(awaitTask(channel->invoke(QStringLiteral("donateShortcut"), {})), QVariant());
        QVERIFY_THROWS_EXCEPTION(HostChannelError, awaitTask(channel->invoke(QStringLiteral("other"), {})));

        requests.deliver(shortcutRequest(QStringLiteral("voice-record")));
        // Waits on the event loop, as the shortcut reaches the service through a channel call that
        // may finish after deliver() returns.
        QTRY_COMPARE(received.size(), 1);
        requests.deliver(shortcutRequest(QStringLiteral("other-shortcut")));
        // This link names the same action as the shortcut, but it is a link, so the shortcut side
        // must stay silent.
        requests.deliver(linkRequest(QStringLiteral("tessel://voice-record")));
        // An unwanted signal might also come late, so the loop runs for a moment before the count
        // is checked to be still 1.
        QTest::qWait(20);
        QCOMPARE(received.size(), 1);
    }

    // Ties the installed desktop entry to the code that reads its command lines: the commands are
    // built as a desktop would build them and then fed to the client's own argument parser. A
    // change to the entry or to the parser alone fails here.
    void desktopEntryStartsWhatTheClientReads()
    {
        // The path of the entry is a macro set by the build, so the file that is read is the one
        // the build names.
        const auto entry = readDesktopEntry(QStringLiteral(MARLOW_DESKTOP_ENTRY));
        const QHash<QString, QString> main = entry.value(QStringLiteral("Desktop Entry"));
        QCOMPARE(main.value(QStringLiteral("Type")), QStringLiteral("Application"));
        // These are the same two schemes that the parser accepts, in this order; the trailing
        // semicolon of such a list yields no extra item because empty parts are skipped.
        const QStringList types = main.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QCOMPARE(types, (QStringList{"x-scheme-handler/tessel", "x-scheme-handler/assistant"}));
        QCOMPARE(main.value(QStringLiteral("Actions")), QStringLiteral("voice-record;"));

        const QStringList opened = commandOf(main.value(QStringLiteral("Exec")), QStringLiteral("tessel://plans"));
        QCOMPARE(opened.value(0), QStringLiteral("marlow"));
        // The parser is given the full command, with the program name as its first element.
        const LaunchRequest link = LaunchRequest::fromArguments(opened);
        QCOMPARE(link.link, std::optional(QStringLiteral("tessel://plans")));
        QCOMPARE(DeepLinkService::parse(*link.link), std::optional(Action::Plans));
        // A start without a link must give an empty request, not one with an empty link.
        QVERIFY(LaunchRequest::fromArguments(commandOf(main.value(QStringLiteral("Exec")))).isEmpty());

        const QHash<QString, QString> action = entry.value(QStringLiteral("Desktop Action voice-record"));
        QCOMPARE(action.value(QStringLiteral("Name")), QStringLiteral("语音记录"));
        // The extra action has its own Exec line. Its shortcut name must be the one that
        // activityFor() maps to the voice activity, or the menu item would start the client
        // without the recording.
        const LaunchRequest shortcut = LaunchRequest::fromArguments(commandOf(action.value(QStringLiteral("Exec"))));
        QCOMPARE(shortcut.shortcut, std::optional(QStringLiteral("voice-record")));
        QCOMPARE(DesktopShortcutChannel::activityFor(*shortcut.shortcut), kVoiceActivity);
    }

    // Runs the real link and shortcut services under a page made from the root state, with a local
    // server, a fake clock and fake timers.
    void mainPageFromTheRootFollowsHandedOverLinksAndShortcuts()
    {
        ApiFixture fx;
        QVERIFY(fx.start());
        fx.server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                           ScriptedResponse::json(200, R"({"user":{"id":42,"username":"li","theme":"ocean"}})"));
        QVERIFY(fx.loadToken(QStringLiteral("tok")));
        NotificationService notifications;
        WebSocketService socket;
        // The fourth service is left null, as this test makes no use of it.
        TesselAppState app(TesselAppState::Services{fx.api.get(), &notifications, &socket, nullptr});
        app.setClock(&fx.clock);
        // Timers move only when the test advances them, so the page's warm-up pause doesn't cost
        // real time.
        auto timers = std::make_shared<FakeTimerFactory>();
        app.setTimers(timers);
        LaunchRequests requests(linkRequest(QStringLiteral("tessel://reminders")));
        auto shortcuts = std::make_shared<DesktopShortcutChannel>(&requests);
        // The sources are set before the page is made, and requests is declared after app but used
        // by it until the test ends.
        app.setLaunchSources(&requests, shortcuts);

        User user;
        user.id = 42;
        user.username = QStringLiteral("li");
        user.theme = QStringLiteral("ocean");
        {
            // The inner scope destroys the page while the root state and the launch source live
            // on, which the hand-overs after it need.
            MainPageState page(&app, user);
            page.start();
            // The launching link shows its page once the link service has started.
            QTRY_COMPARE(page.currentIndex(), int(MainPageState::RemindersPage));
            requests.deliver(linkRequest(QStringLiteral("tessel:///plans")));
            // Checked without waiting: a delivered link switches the page before deliver()
            // returns.
            QCOMPARE(page.currentIndex(), int(MainPageState::PlansPage));
            requests.deliver(linkRequest(QStringLiteral("tessel://unknown")));
            // An unknown action leaves the page that was showing, here the plans page, instead of
            // falling back to a first page.
            QCOMPARE(page.currentIndex(), int(MainPageState::PlansPage));
            requests.deliver(shortcutRequest(QStringLiteral("voice-record")));
            // The shortcut takes the longer way through the channel, hence the wait; it ends on
            // the chat page.
            QTRY_COMPARE(page.currentIndex(), int(MainPageState::ChatPage));
        }
        // Lets a warm-up still waiting in its pause run to its end after the page has gone.
        timers->advance(MainPageState::kWarmupPauseMs);
        // With no main page up, a hand-over is dropped without touching the page that went.
        QSignalSpy raised(&requests, &LaunchRequests::raiseRequested);
        requests.deliver(linkRequest(QStringLiteral("tessel://plans")));
        requests.deliver(shortcutRequest(QStringLiteral("voice-record")));
        QTest::qWait(20);
        // Each hand-over still asks for the window to be raised, link and shortcut alike, even
        // with no page to act on it.
        QCOMPARE(raised.size(), 2);
    }
};

QTEST_MAIN(TestLinksAndShortcuts)
#include "tst_links_and_shortcuts.moc"
