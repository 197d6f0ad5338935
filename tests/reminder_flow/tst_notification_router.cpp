// The router of tapped notifications: what each payload opens, the look-ups
// that complete a reminder, holding when there is nowhere to show, the
// 300-second registry, and what each answer of the sheet does on the server.

#include "await_task.h"
#include "fake_sheet_opener.h"
#include "reminder_flow_fixture.h"
#include "shell/notification_router.h"
#include "shell/page_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// The router reaches this page by name through the navigator's resolver, while kSocial comes from
// the socialCenterRoute hook, so the two expected names exercise two different ways of opening a
// page.
const QString kChat = QStringLiteral("/chat");
const QString kSocial = QStringLiteral("SocialCenterPage");

// Takes the QML file as a path inside the module and turns it into the URL a Route needs. The
// tests compare routes by name and properties, so the view just has to be a page that exists, not
// the real chat or social centre.
Route page(const QString &name, const QString &view, QVariantMap properties = {})
{
    return {name, PageRoutes::viewUrl(view), std::move(properties)};
}

} // namespace

// Every test gets its own server, navigator, registry and router from init(). A payload goes in
// through routed() or route(), and the results are read from four places: the page on top of the
// navigator, the sheets recorded by m_sheets, the requests seen by the server and the payloads in
// m_held. Resyncs land in m_events.
class TestNotificationRouter : public QObject
{
    Q_OBJECT

private:
    ReminderServerFixture m_fixture;
    std::unique_ptr<Navigator> m_navigator;
    FakeSheetOpener m_sheets;
    // Built on the fixture's clock, so advancing that clock is what makes a remembered reminder
    // expire; no test waits real minutes.
    std::unique_ptr<ReminderPresentationRegistry> m_registry;
    // Declared after the objects it points to, so it is also destroyed before them if a test ends
    // without cleanup().
    std::unique_ptr<NotificationRouter> m_router;
    // Filled by the holdPayload hook with payloads that could not be shown, in the form the router
    // wants to see again later.
    QStringList m_held;
    QStringList m_events; // the schedule resyncs among the server requests
    bool m_syncFails = false;

    // Hands the router plain pointers, so it has to run again whenever one of the objects behind
    // them is replaced, as holdsWhenThereIsNowhereToShow() does with the navigator.
    void makeRouter()
    {
        NotificationRouter::Setup setup;
        setup.api = m_fixture.api.get();
        setup.navigator = m_navigator.get();
        setup.sheets = &m_sheets;
        setup.registry = m_registry.get();
        setup.holdPayload = [this](const QString &payload) { m_held << payload; };
        setup.socialCenterRoute = [] { return page(kSocial, QStringLiteral("shell/SettingsPage.qml")); };
        setup.schedule.syncFromServer = [this] { return recordSync(); };
        m_router = std::make_unique<NotificationRouter>(std::move(setup));
    }

    // Notes how many requests the server had received when the resync started. That puts the
    // resync in order with the HTTP calls: "sync after 2 requests" means both the ack and the
    // snooze had arrived before it.
    QCoro::Task<> recordSync()
    {
        m_events << QStringLiteral("sync after %1 requests").arg(m_fixture.server->requests().size());
        // The event is already recorded at this point, so a test can tell a resync that was tried
        // and failed from one that was not tried. In a coroutine the exception is kept in the task
        // and raised where the task is awaited.
        if (m_syncFails)
            throw std::runtime_error("HandshakeException: Connection terminated during handshake");
        co_return;
    }

    // Waits for the routing to end and returns the name of the page then on top, or an empty
    // string when the navigator has no page. A sheet opened on the way leaves that name unchanged,
    // since sheets are not routes.
    QString routed(const QString &payload)
    {
        awaitTask(m_router->route(payload));
        return m_navigator->top() ? m_navigator->top()->name : QString();
    }

private slots:
    void init()
    {
        QVERIFY(m_fixture.start());
        m_navigator = std::make_unique<Navigator>();
        // Stands in for the app's table of named routes. It refuses names other than the chat,
        // arguments that are not a map, and a friendId that is text. So friendId 7 gives a page
        // and "7" gives nullopt, which is the difference between the two new_message rows with a
        // sender.
        m_navigator->setNamedRouteResolver([](const QString &name, const QVariant &arguments) -> std::optional<Route> {
            if (name != kChat || arguments.typeId() != QMetaType::QVariantMap)
                return std::nullopt;
            const QVariantMap map = arguments.toMap();
            if (map.value(QStringLiteral("friendId")).typeId() == QMetaType::QString)
                return std::nullopt;
            return page(kChat, QStringLiteral("shell/ComingSoonPage.qml"), map);
        });
        // With a page already present the router has somewhere to show things, and rows that open
        // no page can expect "MainPage" to be still on top.
        m_navigator->push(page(QStringLiteral("MainPage"), QStringLiteral("shell/PlansPage.qml")));
        // A fixed start time keeps the 300-second checks independent of the real clock.
        m_fixture.clock.setMSecsSinceEpoch(1'700'000'000'000);
        m_registry = std::make_unique<ReminderPresentationRegistry>(&m_fixture.clock);
        // Assigning a new object drops the sheets recorded by the previous test and puts
        // availability back to its default, which a test may have switched off.
        m_sheets = FakeSheetOpener();
        m_held.clear();
        m_events.clear();
        m_syncFails = false;
        makeRouter();
    }

    // The router goes first because it was given plain pointers to the sheets, the navigator and
    // the fixture's api. The server stops last, when nothing that was set up to call it remains.
    void cleanup()
    {
        m_router.reset();
        m_sheets.dismissAll();
        m_navigator.reset();
        m_fixture.stop();
    }

    // The personal and friends columns are the bodies the server returns for the two lists. The
    // requests column gives the exact look-ups in order, so a row also proves which list was asked
    // first and that a hit in it spared the second request.
    void routes_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QByteArray>("personal");
        QTest::addColumn<QByteArray>("friends");
        QTest::addColumn<QString>("sheet"); // the sheet's id as JSON ("" for no sheet)
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("page"); // the page on top afterwards
        QTest::addColumn<QStringList>("requests");

        const QString P = ReminderServerFixture::kPersonal;
        const QString F = ReminderServerFixture::kFriends;
        const QString main = QStringLiteral("MainPage");

        // The payload brings both an id and a content, so there is nothing to complete and the
        // server must not be asked.
        QTest::newRow("scheduled reminder: no look-up")
            << R"({"type":"reminder","id":5,"content":"喝水","remind_time":"2026-03-05 08:07:00"})" << QByteArray("[]")
            << QByteArray("[]") << "5"
            << "喝水" << main << QStringList();
        // A reminder key is enough to be taken as a reminder when type is missing. The text "9"
        // must arrive at the sheet as the number 9, because the comparison is made on JSON.
        QTest::newRow("without type, reminder_id as text")
            << R"({"reminder_id":"9","content":"开会"})" << QByteArray("[]") << QByteArray("[]") << "9"
            << "开会" << main << QStringList();
        // Trimming applies to the comparison alone: " 买菜 " matches the record "买菜" and yields id
        // 3, while the sheet still shows the payload's content with its spaces.
        QTest::newRow("null id: found by trimmed content in the personal list")
            << R"({"type":"reminder","id":null,"content":" 买菜 ","remind_time":"2026-03-05 08:07:00"})"
            << QByteArray(
                   R"([{"id":2,"content":"别的"},{"id":3,"content":"买菜","remind_time":"2026-01-01 10:00:00"}])")
            << QByteArray("[]") << "3"
            << " 买菜 " << main << QStringList{P};
        QTest::newRow("null id: then the friend list")
            << R"({"type":"reminder","id":null,"content":"买菜"})" << QByteArray("[]")
            << QByteArray(R"([{"id":8,"content":"买菜","creator_name":"好友甲"}])") << "8"
            << "买菜" << main << QStringList{P, F};
        // The personal list also holds a match, id 1, so the expected 11 shows that the order of
        // the lists was turned round. The row also covers the flag given as the text "1" and a
        // record that names its id reminder_id.
        QTest::newRow("a friend's reminder looks in the friend list first")
            << R"({"type":"reminder","content":"x","is_friend_reminder":"1"})"
            << QByteArray(R"([{"id":1,"content":"x"}])") << QByteArray(R"([{"reminder_id":11,"content":"x"}])") << "11"
            << "x" << main << QStringList{F};
        // The wanted record stands second in the list, so taking the first record instead of
        // matching id 12 would show "别的".
        QTest::newRow("id without content: content from the record with that id")
            << R"({"type":"reminder","id":12})"
            << QByteArray(R"([{"id":4,"content":"别的"},{"id":12,"content":"吃药"}])") << QByteArray("[]") << "12"
            << "吃药" << main << QStringList{P};
        // A reminder that cannot be completed still opens its sheet. Its id stays null, which the
        // answer later has to deal with; see anIdLessReminderResolvesItsIdWhenAnswered().
        QTest::newRow("nothing found: default content, no id")
            << R"({"type":"reminder","id":null,"content":""})" << QByteArray("[]") << QByteArray("[]") << "null"
            << "您有一个提醒" << main << QStringList{P, F};
        QTest::newRow("fallback: first personal reminder")
            << R"({"type":"notification_fallback"})" << QByteArray(R"([{"id":1,"content":"A"},{"id":2}])")
            << QByteArray(R"([{"id":3,"content":"F"}])") << "1"
            << "A" << main << QStringList{P};
        QTest::newRow("fallback: else first friend reminder")
            << R"({"type":"notification_fallback"})" << QByteArray("[]") << QByteArray(R"([{"id":3,"content":"F"}])")
            << "3"
            << "F" << main << QStringList{P, F};
        // Unlike a typed reminder, the fallback opens no sheet when both lists are empty, since it
        // has no reminder of its own to show.
        QTest::newRow("fallback: nothing to show")
            << R"({"type":"notification_fallback"})" << QByteArray("[]") << QByteArray("[]") << ""
            << "" << main << QStringList{P, F};
        QTest::newRow("empty payload is the fallback")
            << "" << QByteArray(R"([{"id":1,"content":"A"}])") << QByteArray("[]") << "1"
            << "A" << main << QStringList{P};
        QTest::newRow("not JSON: the fallback")
            << "{oops" << QByteArray(R"([{"id":1,"content":"A"}])") << QByteArray("[]") << "1"
            << "A" << main << QStringList{P};
        QTest::newRow("JSON but not an object: the fallback")
            << "[1]" << QByteArray(R"([{"id":1,"content":"A"}])") << QByteArray("[]") << "1"
            << "A" << main << QStringList{P};
        // The personal list is filled on purpose in the new_message rows: if a message were taken
        // for the fallback, reminder 1 would open and the request list would not be empty.
        QTest::newRow("new_message with integer sender: private chat")
            << R"({"type":"new_message","sender_id":7})" << QByteArray(R"([{"id":1,"content":"A"}])")
            << QByteArray("[]") << ""
            << "" << kChat << QStringList();
        QTest::newRow("new_message with text sender: social centre, no reminder")
            << R"({"type":"new_message","sender_id":"7","sender_name":"小王"})"
            << QByteArray(R"([{"id":1,"content":"A"}])") << QByteArray("[]") << ""
            << "" << kSocial << QStringList();
        QTest::newRow("new_message without sender: social centre")
            << R"({"type":"new_message"})" << QByteArray(R"([{"id":1,"content":"A"}])") << QByteArray("[]") << ""
            << "" << kSocial << QStringList();
        QTest::newRow("new_messages: social centre")
            << R"({"type":"new_messages","count":3})" << QByteArray("[]") << QByteArray("[]") << ""
            << "" << kSocial << QStringList();
        // The id does not make this a reminder, because a type that is present but unknown decides
        // first. Compare the row without a type, where reminder_id is enough.
        QTest::newRow("unknown type: nothing")
            << R"({"type":"other","id":1})" << QByteArray("[]") << QByteArray("[]") << ""
            << "" << main << QStringList();
        QTest::newRow("no type and no reminder key: nothing")
            << R"({"foo":1})" << QByteArray("[]") << QByteArray("[]") << ""
            << "" << main << QStringList();
    }

    // One payload is routed against two scripted lists; the page, the look-ups and the sheet are
    // then checked together.
    void routes()
    {
        QFETCH(QString, payload);
        QFETCH(QByteArray, personal);
        QFETCH(QByteArray, friends);
        QFETCH(QString, sheet);
        QFETCH(QString, content);
        QFETCH(QString, page);
        QFETCH(QStringList, requests);
        // The lists must be in place before routing starts, since the look-ups run inside
        // routed().
        m_fixture.setList(ReminderServerFixture::kPersonal, personal);
        m_fixture.setList(ReminderServerFixture::kFriends, friends);

        QCOMPARE(routed(payload), page);
        QCOMPARE(m_fixture.paths(), requests);
        QVERIFY(m_held.isEmpty());
        if (sheet.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_sheets.opened.size(), 0, 50);
            return;
        }
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        const QJsonObject shown = m_sheets.opened.at(0).reminder.json();
        const QJsonValue id = shown.value(QStringLiteral("id"));
        // QJsonDocument takes only an object or an array at its top, so the bare id is wrapped in
        // an array. The compact text then tells types apart: the number 9 gives [9], the text
        // would give ["9"] and a missing id gives [null].
        QCOMPARE(QString::fromUtf8(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact)),
                 QStringLiteral("[%1]").arg(sheet));
        QCOMPARE(shown.value(QStringLiteral("content")).toString(), content);
    }

    // The look-up fills gaps and does not overwrite: the record's time from 2020 loses to the
    // payload's own. The friend flag becomes 1 although neither the payload nor the record carries
    // it, because the match came from the friend list.
    void completedReminderKeepsThePayloadsTimeAndTakesTheFriendFields()
    {
        m_fixture.setList(ReminderServerFixture::kFriends,
                          R"([{"id":8,"content":"买菜","remind_time":"2020-01-01 00:00:00","creator_name":"好友甲"}])");
        routed(R"({"type":"reminder","id":null,"content":"买菜","remind_time":"2026-03-05 08:07:00"})");
        QTRY_COMPARE(m_sheets.opened.size(), 1);
        const ReminderPresentation shown = m_sheets.opened.at(0).reminder;
        QCOMPARE(shown.remindTime(), QStringLiteral("2026-03-05 08:07:00"));
        QCOMPARE(shown.friendFlag(), 1);
        QCOMPARE(shown.creatorName(), QStringLiteral("好友甲"));
    }

    void privateChatArguments()
    {
        routed(R"({"type":"new_message","sender_id":7})");
        QCOMPARE(m_navigator->top()->properties.value(QStringLiteral("friendId")).toLongLong(), 7);
        // The payload has no sender_name, so the chat gets this default as the friend's name.
        QCOMPARE(m_navigator->top()->properties.value(QStringLiteral("friendName")).toString(), QStringLiteral("好友"));
    }

    // A friend's next message, clicked, finds their chat on top and opens
    // no second one; another friend's chat goes over it.
    void theChatOnTopIsNotOpenedTwice()
    {
        routed(R"({"type":"new_message","sender_id":7,"sender_name":"小红"})");
        routed(R"({"type":"new_message","sender_id":7,"sender_name":"小红"})");
        QCOMPARE(m_navigator->routeNames(), (QStringList{QStringLiteral("MainPage"), kChat}));
        routed(R"({"type":"new_message","sender_id":8})");
        // Friend 7 already has a chat further down, but friend 8's lies on top, so a third chat is
        // pushed. The check looks at the top page, not through the whole stack.
        routed(R"({"type":"new_message","sender_id":7})");
        QCOMPARE(m_navigator->routeNames(), (QStringList{QStringLiteral("MainPage"), kChat, kChat, kChat}));
    }

    // Both conditions must hold before something is shown: a window for the sheet and a page on
    // the navigator. Each row takes one of them away.
    void holdsWhenThereIsNowhereToShow_data()
    {
        QTest::addColumn<bool>("noWindow");
        QTest::newRow("no window for the sheet") << true;
        QTest::newRow("no page on the navigator") << false;
    }

    void holdsWhenThereIsNowhereToShow()
    {
        QFETCH(bool, noWindow);
        if (noWindow)
            m_sheets.available = false;
        else {
            // The assignment destroys the navigator the router was pointing to, so the router is
            // rebuilt at once on the new, empty one.
            m_navigator = std::make_unique<Navigator>();
            makeRouter();
        }
        const QString payload = QStringLiteral(R"({"type":"new_messages"})");
        awaitTask(m_router->route(payload));
        // A routed payload is held exactly as it came in, so that it can be routed again
        // unchanged.
        QCOMPARE(m_held, QStringList{payload});

        // A reminder that finds no window is held in its own form, keys in order.
        m_held.clear();
        // This entry point receives a finished reminder and no payload text, so the router has to
        // write one. Just id and content are given here; the expected text shows the defaults for
        // the rest: a null time, flag 0 and an empty creator.
        awaitTask(m_router->presentReminderNotification(ReminderPresentation(
            QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("content"), QStringLiteral("喝水")}})));
        QCOMPARE(
            m_held,
            QStringList{QStringLiteral(
                R"({"type":"reminder","id":5,"content":"喝水","remind_time":null,"is_friend_reminder":0,"creator_name":""})")});
        QVERIFY(m_sheets.opened.isEmpty());
        QVERIFY(m_fixture.server->requests().isEmpty());
    }

    // The second tap comes 120 s after the first and is refused, though its id is text. The third
    // comes at 360 s and opens. It is only 240 s after the refused tap, so a refusal must not
    // start the 300 seconds anew.
    void sameReminderWithin300SecondsOpensOnce()
    {
        const QString tap = QStringLiteral(R"({"type":"reminder","id":42,"content":"喝水"})");
        routed(tap);
        m_fixture.clock.advance(120'000);
        routed(QStringLiteral(R"({"type":"reminder","id":"42","content":"喝水"})"));
        QCOMPARE(m_sheets.opened.size(), 1);
        m_fixture.clock.advance(240'000); // six minutes after the first tap
        routed(tap);
        QCOMPARE(m_sheets.opened.size(), 2);
        // A second reminder stacks its sheet above the first.
        routed(QStringLiteral(R"({"type":"reminder","id":43,"content":"吃药"})"));
        // No sheet has been answered so far, so the two for reminder 42 and the one for 43 are all
        // still open.
        QCOMPARE(m_sheets.openCount(), 3);
    }

    // An empty snoozeType marks the rows that confirm; answers() uses it to choose which half of
    // its checks to run.
    void answers_data()
    {
        QTest::addColumn<QString>("answer"); // "-" for closed without a button
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("snoozeType");

        // Both payloads are complete, so the tap itself sends nothing and the requests column
        // holds just what the answer caused.
        const QString own = QStringLiteral(R"({"type":"reminder","id":5,"content":"喝水"})");
        const QString friends = QStringLiteral(R"({"type":"reminder","id":6,"content":"开会","is_friend_reminder":1})");
        const QString ack = ReminderServerFixture::kAck;
        const QString snooze = ReminderServerFixture::kSnooze;
        QTest::newRow("知道了 confirms the own reminder")
            << "complete" << own << QStringList{ReminderServerFixture::kConfirmPersonal} << "";
        QTest::newRow("关闭 confirms") << "dismiss" << own << QStringList{ReminderServerFixture::kConfirmPersonal}
                                       << "";
        QTest::newRow("closing without a button confirms")
            << "-" << own << QStringList{ReminderServerFixture::kConfirmPersonal} << "";
        QTest::newRow("a friend's reminder through the friend confirmation")
            << "complete" << friends << QStringList{ReminderServerFixture::kConfirmFriend} << "";
        QTest::newRow("one hour: ack, snooze, sync") << "snooze_1h" << own << QStringList{ack, snooze} << "minutes";
        QTest::newRow("tomorrow: ack, snooze, sync")
            << "snooze_tomorrow" << friends << QStringList{ack, snooze} << "tomorrow_same_time";
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, payload);
        QFETCH(QStringList, requests);
        QFETCH(QString, snoozeType);
        routed(payload);
        QCOMPARE(m_sheets.opened.size(), 1);
        // "-" becomes nullopt, which is how the opener reports a sheet that was closed without a
        // button.
        m_sheets.answer(0, answer == QLatin1String("-") ? std::nullopt : std::optional<QString>(answer));
        QVERIFY(m_fixture.server->waitForRequests(int(requests.size())));
        if (!snoozeType.isEmpty())
            QTRY_COMPARE(m_events.size(), 1);
        // waitForRequests() returns once enough requests are there. The short pause gives a
        // surplus one time to arrive, so that the exact comparison below can catch it.
        QTest::qWait(20);
        QCOMPARE(m_fixture.paths(), requests);
        const qint64 id = m_sheets.opened.at(0).reminder.id().value();
        if (snoozeType.isEmpty()) {
            QCOMPARE(m_fixture.bodyOf(requests.at(0)).value(QStringLiteral("reminder_id")).toInteger(), id);
            QVERIFY(m_events.isEmpty());
            return;
        }
        // The resync has to follow both calls. Started earlier, it could fetch a schedule that
        // does not contain the snooze yet.
        QCOMPARE(m_events, QStringList{QStringLiteral("sync after 2 requests")});
        QCOMPARE(m_fixture.bodyOf(ReminderServerFixture::kAck).value(QStringLiteral("reminder_id")).toInteger(), id);
        const QJsonObject body = m_fixture.bodyOf(ReminderServerFixture::kSnooze);
        QCOMPARE(body.value(QStringLiteral("id")).toInteger(), id);
        QCOMPARE(body.value(QStringLiteral("snooze_type")).toString(), snoozeType);
    }

    void anIdLessReminderResolvesItsIdWhenAnswered()
    {
        // Nothing on the server at the tap; the reminder is there when the user answers.
        routed(QStringLiteral(R"({"type":"reminder","id":null,"content":"买菜"})"));
        QCOMPARE(m_sheets.opened.size(), 1);
        // The tap has already asked both lists in vain; those requests are cleared so that the
        // ones caused by the answer can be counted alone.
        m_fixture.server->clearRequests();
        m_fixture.setList(ReminderServerFixture::kPersonal, R"([{"id":3,"content":"买菜"}])");
        m_sheets.answer(0, QStringLiteral("complete"));
        QVERIFY(m_fixture.server->waitForRequests(2));
        QCOMPARE(m_fixture.paths(),
                 (QStringList{ReminderServerFixture::kPersonal, ReminderServerFixture::kConfirmPersonal}));
        QCOMPARE(
            m_fixture.bodyOf(ReminderServerFixture::kConfirmPersonal).value(QStringLiteral("reminder_id")).toInteger(),
            3);
    }

    // With no id from the tap and none from the second look-up there is nothing to send: the
    // snooze ends after the two list requests, without an ack, a snooze or a resync.
    void anUnresolvableIdDoesNothing()
    {
        routed(QStringLiteral(R"({"type":"reminder","id":null,"content":"买菜"})"));
        m_fixture.server->clearRequests();
        m_sheets.answer(0, QStringLiteral("snooze_1h"));
        QVERIFY(m_fixture.server->waitForRequests(2)); // the two look-ups
        QTest::qWait(50);
        QCOMPARE(m_fixture.paths(), (QStringList{ReminderServerFixture::kPersonal, ReminderServerFixture::kFriends}));
        QVERIFY(m_events.isEmpty());
    }

    // The ack and the snooze are done before the resync throws, so the failure takes nothing back
    // on the server and must not escape from the router.
    void aFailedResyncOnlyPrints()
    {
        m_syncFails = true;
        routed(QStringLiteral(R"({"type":"reminder","id":5,"content":"喝水"})"));
        m_sheets.answer(0, QStringLiteral("snooze_1h"));
        QTRY_COMPARE(m_events.size(), 1);
        QCOMPARE(m_fixture.paths(), (QStringList{ReminderServerFixture::kAck, ReminderServerFixture::kSnooze}));
    }
};

// The Q_OBJECT class is defined in this .cpp file, so the generated .moc has to be included at its
// end; without it the meta-object would be missing at link time.
QTEST_MAIN(TestNotificationRouter)
#include "tst_notification_router.moc"
