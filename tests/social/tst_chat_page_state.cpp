// The private chat's state against the test server, on fake time: opening,
// quiet and changed reloads, the unread rule, overlapping loads, sending,
// dictation, the scroll requests, the actions on messages and the friend,
// and nothing done once the page is gone. The message model runs under
// QAbstractItemModelTester throughout.

#include "core/async.h"
#include "dictation_script.h"
#include "social/chat_page_state.h"
#include "social/social_records.h"
#include "social_fakes.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

namespace {

// The two ids every scripted conversation is built from. The profile route answers with 3, so once
// the profile is in, a message whose sender is 3 is the user's own and one from 7 is the friend's.
constexpr qint64 kMe = 3;
constexpr qint64 kFriend = 7;
// These paths lack the "/ai" prefix that the server records. The fixture's own route() takes them
// as they are, while calls straight to the test server, and requestsTo(), put "/ai" in front.
const QString kConversation = QStringLiteral("/api/social/messages/conversation");
const QString kMarkRead = QStringLiteral("/api/social/messages/mark-read");
const QString kSend = QStringLiteral("/api/social/messages/send");
// How long an answer may take in a sanitizer build on a loaded machine.
constexpr int kAnswerMs = 10000;

// Builds one text message as the server would list it. The receiver is worked out from the sender:
// sender 3 gives receiver 7, any other sender gives receiver 3. Messages are read by default, so a
// test that expects a mark-read request has to pass isRead 0. The sending time is the same for all
// of them unless a test overwrites created_at.
QJsonObject message(qint64 id, qint64 sender, const QString &content, int isRead = 1)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("sender_id"), sender},
                       {QStringLiteral("receiver_id"), sender == kMe ? kFriend : kMe},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("message_type"), QStringLiteral("text")},
                       {QStringLiteral("is_read"), isRead},
                       {QStringLiteral("created_at"), QStringLiteral("2023-11-14 09:00:00")}};
}

// Wraps the messages, in the order given, in the reply that the conversation route sends. An empty
// list gives a successful reply with no messages, which is how tests that don't care about the
// list open the chat.
QByteArray conversation(const QList<QJsonObject> &messages)
{
    QJsonArray list;
    for (const QJsonObject &m : messages)
        list.append(m);
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("messages"), list}})
        .toJson(QJsonDocument::Compact);
}

// Counts what a model told its views.
struct ModelSpy
{
    // Counting starts when the spy is made, so make it after open(): made earlier, it would count
    // the rows of the opening load as well.
    explicit ModelSpy(QAbstractItemModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , changed(model, &QAbstractItemModel::dataChanged)
        , reset(model, &QAbstractItemModel::modelReset)
    {}
    QSignalSpy inserted;
    QSignalSpy changed;
    QSignalSpy reset;
    // Zero means that none of the three signals came, which is how a test shows that a reload left
    // the list alone.
    int total() const { return int(inserted.size() + changed.size() + reset.size()); }
    // Starts a new count between two steps of one test, so that each step can be compared with its
    // own number of signals rather than a running sum.
    void clear()
    {
        inserted.clear();
        changed.clear();
        reset.clear();
    }
};

} // namespace

// Each test scripts the server's routes first, calls open(), then drives the page directly or by
// moving fake time. Only the timers are fake: requests and replies travel over a real connection,
// so their effects are waited for with qWaitFor or QTRY. Where nothing may happen there is no
// signal to wait for, and a test pauses for 50 or 100 ms before it looks.
class TestChatPageState : public QObject
{
    Q_OBJECT

private:
    // The page is set up with pointers to the fixture's clock, message bar and navigator, and the
    // tester watches the page's model. That makes the safe order of destruction tester, page,
    // fixture, which cleanup() spells out.
    std::unique_ptr<SocialFixture> m_fx;
    std::unique_ptr<ChatPageState> m_page;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // This source belongs to the test object and is not made anew by init(), so one object serves
    // the pages of all tests and outlives each of them.
    ScriptedLifecycleSource m_lifecycle;

    TestHttpServer &server() { return m_fx->api.server; }
    FakeTimerFactory &timers() { return *m_fx->api.timers; }

    // Scripts what the conversation answers from now on. A test calls it again after open() to
    // change what the next reload brings. Since the reply is fixed, a message sent as unread stays
    // unread on the server however often the page marks it.
    void routeConversation(const QList<QJsonObject> &messages)
    {
        m_fx->api.route("GET", kConversation, 200, conversation(messages));
    }

    // Answers the profile request with user 3 and the given theme. init() calls it for the light
    // theme; a test that needs another one must call it again before open(), because the page asks
    // for the profile as it opens.
    void routeProfile(const QString &theme = QStringLiteral("light"))
    {
        m_fx->api.route(
            "GET", QStringLiteral("/api/user/profile"), 200,
            QStringLiteral(R"({"user":{"id":%1,"username":"me","theme":"%2"}})").arg(kMe).arg(theme).toUtf8());
    }

    // Counts the requests so far, including those still waiting for an answer. Query strings don't
    // matter here: the conversation is found by its bare path although its requests carry
    // friend_id, limit and offset.
    int requestsTo(const QString &path) const
    {
        return int(m_fx->api.server.requests(QStringLiteral("/ai") + path).size());
    }

    // Makes the page and lets its opening load and profile arrive.
    void open(bool waitForProfile = true)
    {
        // Passes the fixture's parts by address in the order of the Setup fields, so a field added
        // or moved there has to be followed here and in the test that builds its own page.
        ChatPageState::Setup setup{m_fx->api.api.get(), &m_fx->api.clock, &m_fx->messageBar,
                                   &m_fx->navigator,    m_fx->social,     &m_lifecycle};
        m_page = std::make_unique<ChatPageState>(setup, kFriend, QStringLiteral("小红"));
        // Attached before start(), so that the rows of the opening load are checked too. In QtTest
        // mode a broken model rule fails the running test.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_page->messages(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_page->start();
        // A new page counts as loading even before start(), so this can't pass too early. Tests
        // whose profile fails or never comes pass false for waitForProfile, or the second wait
        // would run out.
        QVERIFY(QTest::qWaitFor([this] { return !m_page->isLoading(); }));
        if (waitForProfile)
            QVERIFY(QTest::qWaitFor([this] { return m_page->currentUserId().has_value(); }));
    }

    // One tick of the 5-second reload, to its end.
    void tick()
    {
        // Taken before time moves, because the reload may be sent during advance(). The first wait
        // proves that the tick sent its request, the second that the reply has been dealt with;
        // without the second a test could look at the list before it changed.
        const int before = requestsTo(kConversation);
        timers().advance(5000);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kConversation) == before + 1; }));
        QVERIFY(QTest::qWaitFor([&] { return m_page->loadsInFlight() == 0; }));
    }

    // What the opening marked, for a chat that opens on unread messages:
    // one mark, by the load if the profile came first, else by the profile.
    int openingMarks() const { return 1; }

    // Lets every pending scroll attempt fall due and its frame pass.
    int scrollRequestsAfterFrames(QSignalSpy &spy)
    {
        // The attempts of one scroll request all fall due within 400 ms, and they are let out when
        // a frame has been swapped, so both calls are needed. The number returned is everything
        // the spy holds, not just what this call added: clear the spy first, or add the earlier
        // signals to the expected number.
        timers().advance(400);
        m_page->onFrameSwapped();
        return int(spy.size());
    }

    // The bodies of the mark-read requests, oldest first, so constLast() is the newest mark and
    // the size is the number of marks sent.
    QList<QByteArray> markReadBodies() const
    {
        QList<QByteArray> bodies;
        for (const RecordedRequest &request : m_fx->api.server.requests(QStringLiteral("/ai") + kMarkRead))
            bodies << request.body;
        return bodies;
    }

private slots:
    // Runs before each test and before each row of a data-driven one, so no request, message or
    // route carries over. The routes set here are the usual answers; a test replaces one by
    // routing the same path again.
    void init()
    {
        m_fx = std::make_unique<SocialFixture>();
        QVERIFY(m_fx->start());
        routeProfile();
        // Marking and sending succeed unless a test says otherwise. Many tests mark messages just
        // by opening the chat, so this answer has to be there for them.
        m_fx->api.route("POST", kMarkRead, 200, R"({"success":true})");
        m_fx->api.route("POST", kSend, 200, R"({"success":true})");
    }

    void cleanup()
    {
        // The tester looks at the page's model and the page uses the fixture, so the one that
        // depends on the others goes first. A test that has already dropped its page is fine:
        // resetting an empty pointer does nothing.
        m_tester.reset();
        m_page.reset();
        m_fx.reset();
    }

    // Builds the page by hand rather than with open(), to see that it is already loading between
    // construction and start(). The view can then show its indicator from the first frame, with no
    // moment of an empty chat.
    void opensWithAVisibleLoadAndTheReload()
    {
        routeConversation({message(1, kFriend, QStringLiteral("你好")), message(2, kMe, QStringLiteral("在吗"))});
        ChatPageState::Setup setup{m_fx->api.api.get(), &m_fx->api.clock, &m_fx->messageBar,
                                   &m_fx->navigator,    m_fx->social,     &m_lifecycle};
        ChatPageState page(setup, kFriend, QStringLiteral("小红"));
        QVERIFY(page.isLoading());
        page.start();
        QVERIFY(QTest::qWaitFor([&] { return !page.isLoading(); }));
        QCOMPARE(page.messages()->rowCount(), 2);
        // The whole request line is compared, so the friend's id, the limit of 5000 and the offset
        // are part of what this test holds fixed.
        const RecordedRequest request = server().requests(QStringLiteral("/ai") + kConversation).constFirst();
        QCOMPARE(request.path, QStringLiteral("/ai/api/social/messages/conversation?friend_id=7&limit=5000&offset=0"));
        // Exactly one repeating timer, of 5 seconds. A second one, say for the clock or the
        // profile, would make this list longer and fail.
        QCOMPARE(timers().periodicIntervals(), QList<qint64>{5000});
        QVERIFY(QTest::qWaitFor([&] { return page.currentUserId() == std::optional<qint64>(kMe); }));
        // The speech service must stay alive as long as the page does; that it is disposed of with
        // the page is checked where the page goes away.
        QCOMPARE(m_fx->speech->disposed, false);
    }

    // A chat left open over midnight tells its bubbles' times again then,
    // though the reloads bring nothing new.
    void bubbleTimesFollowTheDay()
    {
        const QTimeZone zone("Asia/Shanghai");
        // Ten seconds before midnight in Shanghai, so two ticks of 5 seconds take the clock to
        // 23:59:55 and then to 00:00:00 of the next day. This has to come before open(), which
        // works out the first time text.
        m_fx->api.clock.setMSecsSinceEpoch(QDateTime(QDate(2023, 11, 15), QTime(23, 59, 50), zone).toMSecsSinceEpoch());
        QJsonObject today = message(1, kFriend, QStringLiteral("你好"));
        today.insert(QStringLiteral("created_at"), QStringLiteral("2023-11-15 06:00:00"));
        routeConversation({today});
        open();
        // Asks the model afresh on each call, so the same lambda shows the text before and after
        // midnight.
        const auto timeText = [&] { return m_page->messages()->index(0).data(PrivateMessageModel::TimeTextRole); };
        QCOMPARE(timeText().toString(), QStringLiteral("06:00"));
        QSignalSpy changed(m_page->messages(), &QAbstractItemModel::dataChanged);
        // Counts the dataChanged signals that name the time role. The third argument of the signal
        // is its list of roles; a signal with an empty list, Qt's way to say that all roles
        // changed, would not be counted, so the model has to name the role.
        const auto timesTold = [&] {
            return std::count_if(changed.begin(), changed.end(), [](const QList<QVariant> &signal) {
                return signal.at(2).value<QList<int>>().contains(PrivateMessageModel::TimeTextRole);
            });
        };
        // At 23:59:55 it is still the same day, so a reload that brings nothing new must not tell
        // the times again. The next tick lands on midnight and tells them once.
        tick();
        QCOMPARE(timesTold(), 0);
        tick();
        QCOMPARE(timesTold(), 1);
        QCOMPARE(timeText().toString(), QStringLiteral("昨天 06:00"));
        // Still the one 5-second timer: the change of day is noticed on the reload, not by a timer
        // of its own.
        QCOMPARE(timers().periodicIntervals(), QList<qint64>{5000});
    }

    void aQuietTickChangesNothingButMarksAgain()
    {
        // Unread, and it stays so on the server, since the route goes on giving the same reply.
        // Each tick therefore finds the list unchanged but a message still to be marked.
        routeConversation({message(1, kFriend, QStringLiteral("你好"), 0)});
        open();
        const int marks = openingMarks();
        // The opening's mark has to arrive before the counting starts. Otherwise it could come in
        // during the tick and be taken for the tick's own.
        QTRY_COMPARE_WITH_TIMEOUT(int(markReadBodies().size()), marks, kAnswerMs);
        ModelSpy model(m_page->messages());
        const int requestsBefore = m_page->scrollRequestId();
        tick();
        QVERIFY(QTest::qWaitFor([&] { return markReadBodies().size() == marks + 1; }));
        QCOMPARE(markReadBodies().constLast(), QByteArray(R"({"message_ids":[1]})"));
        QCOMPARE(model.total(), 0);
        // No new scroll request either: a quiet reload must not pull a user who is reading further
        // up back to the end.
        QCOMPARE(m_page->scrollRequestId(), requestsBefore);
        tick();
        QVERIFY(QTest::qWaitFor([&] { return markReadBodies().size() == marks + 2; }));
        QCOMPARE(model.total(), 0);
    }

    // Minimised or hidden, the chat loads nothing, so the friend's new
    // messages are not marked read unseen; back on screen it loads and
    // marks them at once, and the reload goes on.
    void awayFromTheScreenNothingIsMarked()
    {
        using Event = AppLifecycleSource::Event;
        // The first message is already read, so opening marks nothing and the count of marks can
        // start from zero.
        routeConversation({message(1, kFriend, QStringLiteral("你好"))});
        open();
        const int loads = requestsTo(kConversation);
        // The order in which an app leaves the screen: it loses the focus, is hidden, then paused.
        // The way back below runs through the same states in reverse.
        m_lifecycle.emitEvent(Event::Inactive);
        m_lifecycle.emitEvent(Event::Hidden);
        m_lifecycle.emitEvent(Event::Paused);
        routeConversation(
            {message(1, kFriend, QStringLiteral("你好")), message(2, kFriend, QStringLiteral("在吗"), 0)});
        // Time enough for four reloads, none of which may be sent. The short real wait after it
        // gives a wrongly sent request the chance to reach the server before the count is checked.
        timers().advance(20000);
        QTest::qWait(50);
        QCOMPARE(requestsTo(kConversation), loads);
        QCOMPARE(markReadBodies().size(), 0);

        // On the way back Hidden comes first and the chat still can't be seen, so it must not load
        // yet. Inactive is the first state in which it is on screen, and that is where the load
        // starts.
        m_lifecycle.emitEvent(Event::Hidden);
        QTest::qWait(50);
        QCOMPARE(requestsTo(kConversation), loads);
        m_lifecycle.emitEvent(Event::Inactive);
        // No fake time has passed since Inactive, so this load comes from the return itself and
        // not from a tick that happened to fall due.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kConversation), loads + 1, kAnswerMs);
        QTRY_COMPARE_WITH_TIMEOUT(int(markReadBodies().size()), 1, kAnswerMs);
        QCOMPARE(markReadBodies().constLast(), QByteArray(R"({"message_ids":[2]})"));
        QTRY_COMPARE(m_page->messages()->rowCount(), 2);
        m_lifecycle.emitEvent(Event::Resumed);
        QVERIFY(QTest::qWaitFor([&] { return m_page->loadsInFlight() == 0; }));
        // tick() fails unless exactly one request follows 5 seconds later, which shows that the
        // periodic reload survived the time away.
        tick();
    }

    void aChangedTickAppliesRowChangesAndJumps()
    {
        // The user's own message, not yet read by the friend. It needs no marking; its later
        // change of is_read from 0 to 1 is what the first tick brings.
        routeConversation({message(1, kMe, QStringLiteral("在吗"), 0)});
        open();
        ModelSpy model(m_page->messages());
        QSignalSpy scroll(m_page.get(), &ChatPageState::scrollToEndRequested);
        // Lets out what the opening still had waiting, then forgets it, so that the five signals
        // counted below belong to the tick alone.
        scrollRequestsAfterFrames(scroll);
        scroll.clear();

        // The friend read it: one changed row, no reset, and a jump to the end.
        routeConversation({message(1, kMe, QStringLiteral("在吗"), 1)});
        tick();
        QVERIFY(QTest::qWaitFor([&] { return model.changed.size() == 1; }));
        QCOMPARE(model.reset.size(), 0);
        QCOMPARE(m_page->messages()->index(0).data(PrivateMessageModel::ReadTextRole).toString(),
                 QStringLiteral("已读"));
        // One scroll request makes five attempts, each a signal of its own. The argument tells
        // whether to animate: a reload jumps, while a message the user sends scrolls smoothly on
        // its first attempt.
        QCOMPARE(scrollRequestsAfterFrames(scroll), 5);
        QCOMPARE(scroll.constFirst().constFirst().toBool(), false);

        // A new message: one inserted row.
        model.clear();
        // The first message is the same as before, so the list is the old one with a row at its
        // end. It comes as read, to keep marking out of this test.
        routeConversation({message(1, kMe, QStringLiteral("在吗"), 1), message(2, kFriend, QStringLiteral("在"), 1)});
        tick();
        QVERIFY(QTest::qWaitFor([&] { return model.inserted.size() == 1; }));
        QCOMPARE(model.changed.size(), 0);
        QCOMPARE(model.reset.size(), 0);
        QCOMPARE(m_page->messages()->rowCount(), 2);

        // A message gone: the list is not the old one grown, so it resets.
        model.clear();
        // Message 2 now stands where message 1 was. Since the old rows are no longer the start of
        // the new list, the model gives up on single rows and resets.
        routeConversation({message(2, kFriend, QStringLiteral("在"), 1)});
        tick();
        QVERIFY(QTest::qWaitFor([&] { return model.reset.size() == 1; }));
        QCOMPARE(m_page->messages()->rowCount(), 1);
    }

    // The avatar's path comes with the messages but is not part of what decides whether the list
    // changed. A reload with a new path must therefore change the avatar without touching a row,
    // or a new picture would never show in a quiet chat.
    void keysOutsideTheSignatureStillUpdateTheAvatar()
    {
        QJsonObject first = message(1, kFriend, QStringLiteral("你好"));
        first.insert(QStringLiteral("sender_avatar_url"), QStringLiteral("/a.png"));
        routeConversation({first});
        open();
        QCOMPARE(m_page->friendAvatarPath(), std::optional<QString>(QStringLiteral("/a.png")));
        ModelSpy model(m_page->messages());
        first.insert(QStringLiteral("sender_avatar_url"), QStringLiteral("/b.png"));
        routeConversation({first});
        QSignalSpy avatar(m_page.get(), &ChatPageState::friendAvatarChanged);
        tick();
        QVERIFY(QTest::qWaitFor([&] { return avatar.size() == 1; }));
        // The path is kept as the server sent it, and the address is the API's base text with that
        // path after it.
        QCOMPARE(m_page->friendAvatarUrl(), m_fx->api.api->baseText() + QStringLiteral("/b.png"));
        QCOMPARE(model.total(), 0);
    }

    // An unread message whose id is no integer used to fail the load after
    // the list was accepted, so nothing was marked read.
    void unusableIdsAreSkippedWhenMarking()
    {
        // The id given here is a placeholder; the next line puts the text "m-1" in its place. Both
        // messages are unread, so without the check on the id both would belong in the mark.
        QJsonObject odd = message(0, kFriend, QStringLiteral("奇怪"), 0);
        odd.insert(QStringLiteral("id"), QStringLiteral("m-1"));
        routeConversation({odd, message(5, kFriend, QStringLiteral("正常"), 0)});
        open();
        const int marks = openingMarks();
        QTRY_COMPARE_WITH_TIMEOUT(int(markReadBodies().size()), marks, kAnswerMs);
        tick();
        QVERIFY(QTest::qWaitFor([&] { return markReadBodies().size() == marks + 1; }));
        // Message 5 is marked alone. The odd one still has its row and nothing is reported to the
        // user, as the last two checks show.
        QCOMPARE(markReadBodies().constLast(), QByteArray(R"({"message_ids":[5]})"));
        QCOMPARE(m_page->messages()->rowCount(), 2);
        QVERIFY(m_fx->messages().isEmpty());
    }

    // Until the profile tells who the user is, a message can't be called their own. It is shown
    // like one from the friend: not "me", with no read text, and with the initial of the friend's
    // name, "小" from 小红. Marking waits as well, since the page can't tell whose unread messages
    // they are.
    void beforeTheProfileNothingIsOwnOrMarked()
    {
        m_fx->api.route("GET", QStringLiteral("/api/user/profile"), ScriptedResponse::neverAnswer());
        routeConversation({message(1, kMe, QStringLiteral("在吗"), 0), message(2, kFriend, QStringLiteral("在"), 0)});
        // Without the wait for the profile, which never comes here.
        open(false);
        QCOMPARE(m_page->messages()->index(0).data(PrivateMessageModel::IsMeRole).toBool(), false);
        QCOMPARE(m_page->messages()->index(0).data(PrivateMessageModel::ReadTextRole).toString(), QString());
        QCOMPARE(m_page->messages()->index(0).data(PrivateMessageModel::AvatarInitialRole).toString(),
                 QStringLiteral("小"));
        tick();
        QTest::qWait(50); // a mark would be on its way once the load is over
        QVERIFY(markReadBodies().isEmpty());
    }

    // The profile failed (the server away when the chat opened): the next
    // tick asks again, and once it comes the user's own messages are theirs
    // and the friend's are marked read at once.
    void aFailedProfileIsAskedAgain()
    {
        // The answers are given one after the other: the first request gets the 500, the second
        // the profile. This goes straight to the test server, so the path carries "/ai", and it
        // takes the place of the profile route from init().
        server().addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                          QList<ScriptedResponse>{
                              ScriptedResponse::json(500, R"({"error":"down"})"),
                              ScriptedResponse::json(
                                  200, QStringLiteral(R"({"user":{"id":%1,"username":"me"}})").arg(kMe).toUtf8())});
        routeConversation({message(1, kMe, QStringLiteral("在吗"), 0), message(2, kFriend, QStringLiteral("在"), 0)});
        open(false);
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/user/profile")), 1);
        // The first wait only shows that the request arrived. This pause lets its 500 come back,
        // so the checks see the state after the failure.
        QTest::qWait(50);
        QVERIFY(!m_page->currentUserId());
        QVERIFY(markReadBodies().isEmpty());
        // The conversation's own load happens too; the quiet one marks nothing new.
        m_fx->api.route("GET", kConversation, ScriptedResponse::neverAnswer());
        timers().advance(5000);
        QTRY_VERIFY(m_page->currentUserId() == kMe);
        QCOMPARE(requestsTo(QStringLiteral("/api/user/profile")), 2);
        QVERIFY(m_page->messages()->index(0).data(PrivateMessageModel::IsMeRole).toBool());
        QVERIFY(!m_page->messages()->index(1).data(PrivateMessageModel::IsMeRole).toBool());
        // Both messages are unread, but message 1 is the user's own, so the mark holds only
        // message 2.
        QTRY_COMPARE(markReadBodies(), QList<QByteArray>{R"({"message_ids":[2]})"});
        // With the user known, another tick must not ask for the profile a third time.
        timers().advance(5000);
        QTest::qWait(50);
        QCOMPARE(requestsTo(QStringLiteral("/api/user/profile")), 2);
    }

    // Two loads overlap and the older reply arrives last: it is dropped whole.
    void aStaleReplyIsDropped()
    {
        routeConversation({message(1, kFriend, QStringLiteral("旧"), 1)});
        open();
        // Both replies would give a list of two rows, so the number of rows can't tell them apart;
        // the second row's text does. The older one also holds unread messages, so applying it
        // would send a mark, while the newer one has nothing to mark.
        ScriptedResponse older = ScriptedResponse::json(
            200,
            conversation({message(1, kFriend, QStringLiteral("旧"), 0), message(2, kFriend, QStringLiteral("x"), 0)}));
        older.delayMs = 400;
        const ScriptedResponse newer = ScriptedResponse::json(
            200,
            conversation({message(1, kFriend, QStringLiteral("旧"), 1), message(3, kFriend, QStringLiteral("新"), 1)}));
        // Answers are handed out in the order the requests arrive, so the second reload() below
        // waits until the first request is in. Sent together, the two could swap replies and the
        // test would prove nothing.
        server().addRoute("GET", QStringLiteral("/ai") + kConversation, QList<ScriptedResponse>{older, newer});
        ModelSpy model(m_page->messages());
        const int before = requestsTo(kConversation);
        m_page->reload();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kConversation) == before + 1; }));
        m_page->reload();
        QVERIFY(QTest::qWaitFor([&] { return m_page->messages()->rowCount() == 2; }));
        QCOMPARE(m_page->messages()->index(1).data(PrivateMessageModel::ContentRole).toString(), QStringLiteral("新"));
        // The newer reply is in, but the older load is still out and was a visible one, so the
        // indicator stays until it ends too.
        QVERIFY(m_page->isLoading());
        // The older reply ends its indicator, and changes and marks nothing.
        QVERIFY(QTest::qWaitFor([&] { return !m_page->isLoading(); }));
        QTest::qWait(50); // room for a stray mark to arrive
        QCOMPARE(m_page->messages()->index(1).data(PrivateMessageModel::ContentRole).toString(), QStringLiteral("新"));
        QVERIFY(markReadBodies().isEmpty());
        // Going from message 1 to messages 1 and 3 is a list that grew, so one row is inserted. A
        // reset would mean that the older reply had been put in after all.
        QCOMPARE(model.reset.size(), 0);
    }

    void noTickStartsWhileALoadWaits()
    {
        routeConversation({message(1, kFriend, QStringLiteral("你好"))});
        open();
        // The first tick's load stays open for the rest of the test. The next two ticks find it
        // waiting and skip their turn, so a slow server does not collect a pile of silent reloads.
        m_fx->api.route("GET", kConversation, ScriptedResponse::neverAnswer());
        const int before = requestsTo(kConversation);
        timers().advance(5000);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kConversation) == before + 1; }));
        timers().advance(5000);
        timers().advance(5000);
        QTest::qWait(100); // room for a tick's request to arrive, were one sent
        QCOMPARE(requestsTo(kConversation), before + 1);
        // Visible loads always start.
        m_page->reload();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kConversation) == before + 2; }));
        QVERIFY(m_page->isLoading());
    }

    void aFailedVisibleLoadSaysSoAndASilentOneDoesNot()
    {
        routeConversation({message(1, kFriend, QStringLiteral("你好"))});
        open();
        // The body has no text of its own, so the message shown further down ends in the default
        // wording for this request. Where a reply brings an "error" or "message" text, that text
        // is shown instead.
        m_fx->api.route("GET", kConversation, 500, "{}");
        tick();
        QTest::qWait(50); // the silent failure is over: nothing may show later either
        QVERIFY(m_fx->messages().isEmpty());
        m_page->reload();
        QVERIFY(QTest::qWaitFor([&] { return !m_page->isLoading(); }));
        QCOMPARE(m_fx->messages(),
                 QStringList{QStringLiteral("加载失败: Exception: 网络错误: Exception: 获取聊天记录失败")});
        // A failed load keeps the list it already had rather than emptying the chat.
        QCOMPARE(m_page->messages()->rowCount(), 1);
    }

    void sendsTheTrimmedFieldAndReloads()
    {
        routeConversation({});
        open();
        // Made without draining first. Attempts left from the opening are still waiting on fake
        // time, and the newer scroll request made by the send cancels them, so the count below is
        // five and not more.
        QSignalSpy scroll(m_page.get(), &ChatPageState::scrollToEndRequested);
        m_page->setInputText(QStringLiteral("  晚上一起吃饭？ "));
        QVERIFY(m_page->canSend());
        const int loads = requestsTo(kConversation);
        awaitTask(m_page->sendMessage());
        // The body is compared as raw text, so the order of its keys counts as well as the trimmed
        // content. A QJsonObject would sort the keys and put content first.
        QCOMPARE(server().requests(QStringLiteral("/ai") + kSend).constFirst().body,
                 QStringLiteral(R"({"receiver_id":7,"content":"晚上一起吃饭？","message_type":"text"})").toUtf8());
        QCOMPARE(m_page->inputText(), QString());
        QVERIFY(!m_page->isSending());
        // The task ends after its own reload has been sent, so the new message shows without
        // waiting for the next tick.
        QCOMPARE(requestsTo(kConversation), loads + 1);
        QCOMPARE(m_fx->haptics->taps, QList<Haptics::Tap>{Haptics::Tap::Light});
        QCOMPARE(scrollRequestsAfterFrames(scroll), 5);
        // The user just sent something and watches it go, so the first attempt is animated.
        QCOMPARE(scroll.constFirst().constFirst().toBool(), true);
    }

    // What the user typed while the message was on its way stays in the field.
    void textTypedDuringTheSendStays_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("after");
        // In the first row the field still holds what was sent, so it is emptied. In the second
        // the sent text is the start of the field and just the rest stays. In the third the field
        // no longer starts with the sent text, so it is left as it is.
        QTest::newRow("nothing typed") << QStringLiteral("晚上一起吃饭？") << QString();
        QTest::newRow("typed on") << QStringLiteral("晚上一起吃饭？还有一件事") << QStringLiteral("还有一件事");
        QTest::newRow("rewritten") << QStringLiteral("算了") << QStringLiteral("算了");
    }

    void textTypedDuringTheSendStays()
    {
        QFETCH(QString, during);
        QFETCH(QString, after);
        routeConversation({});
        open();
        ScriptedResponse sent = ScriptedResponse::json(200, R"({"success":true})");
        sent.delayMs = 100;
        m_fx->api.route("POST", kSend, sent);
        m_page->setInputText(QStringLiteral("晚上一起吃饭？"));
        // A QCoro task starts running at once and returns at its first wait, so the page is
        // already sending here, with the text it took from the field. The change of the field
        // below therefore comes after the text was taken and before the answer.
        QCoro::Task<> sending = m_page->sendMessage();
        QVERIFY(m_page->isSending());
        m_page->setInputText(during);
        awaitTask(std::move(sending));
        QCOMPARE(requestsTo(kSend), 1);
        QCOMPARE(m_page->inputText(), after);
    }

    void blanksAreNotSent()
    {
        routeConversation({});
        open();
        m_page->setInputText(QStringLiteral("   "));
        QVERIFY(!m_page->canSend());
        // Called although canSend() is false: the check has to be in sendMessage() too, since not
        // every caller asks first.
        awaitTask(m_page->sendMessage());
        QCOMPARE(requestsTo(kSend), 0);
    }

    void aFailedSendKeepsTheText()
    {
        routeConversation({});
        open();
        // The server's own reason, here that the friend has blocked the user, has to reach the
        // message bar, and the text stays in the field so it can be sent again.
        m_fx->api.route("POST", kSend, 403, R"({"message":"对方已将你拉黑"})");
        m_page->setInputText(QStringLiteral("你好"));
        awaitTask(m_page->sendMessage());
        QCOMPARE(m_page->inputText(), QStringLiteral("你好"));
        QVERIFY(!m_page->isSending());
        QCOMPARE(m_fx->messageBar.tone(), MessageBarQueue::Tone::Error);
        QCOMPARE(m_fx->messages(),
                 QStringList{QStringLiteral("发送失败: Exception: 网络错误: Exception: 对方已将你拉黑")});
    }

    // After a dictation the field used to be ignored and the stale dictated text sent.
    void sendsTheFieldAfterADictation_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("sent"); // empty: nothing is sent
        QTest::newRow("edited") << "明天见吗"
                                << "明天见吗";
        // An emptied field sends nothing, although a dictated text is still held. This is the row
        // that tells the field apart from that text.
        QTest::newRow("emptied") << ""
                                 << "";
        QTest::newRow("unchanged") << "明天见"
                                   << "明天见";
    }

    void sendsTheFieldAfterADictation()
    {
        QFETCH(QString, edited);
        QFETCH(QString, sent);
        routeConversation({});
        open();
        awaitTask(m_page->startListening());
        // Plays the recogniser by calling the page's own callback. The result goes to the field
        // and to voiceText() alike; the edit that follows changes the field, and the field is what
        // counts when sending.
        m_fx->speech->dictations.constLast().onResult(QStringLiteral("明天见"));
        QCOMPARE(m_page->inputText(), QStringLiteral("明天见"));
        QCOMPARE(m_page->voiceText(), QStringLiteral("明天见"));
        m_page->setInputText(edited);
        awaitTask(m_page->sendMessage());
        // In the emptied row there is no request to read a body from, so the row ends here.
        if (sent.isEmpty()) {
            QCOMPARE(requestsTo(kSend), 0);
            return;
        }
        const QJsonObject body =
            QJsonDocument::fromJson(server().requests(QStringLiteral("/ai") + kSend).constFirst().body).object();
        QCOMPARE(body.value(QStringLiteral("content")).toString(), sent);
        // Sending stopped the dictation first, and a sent text leaves nothing behind.
        QCOMPARE(m_fx->speech->stops, 1);
        QVERIFY(!m_page->isListening());
        QCOMPARE(m_page->voiceText(), QString());
    }

    void onlyTheNewestDictationCounts()
    {
        routeConversation({});
        open();
        awaitTask(m_page->startListening());
        // Started again without stopping the first. The counter goes to 2, and callbacks that
        // belong to dictation 1 no longer match it.
        awaitTask(m_page->startListening());
        QCOMPARE(m_page->dictationCounter(), 2);
        QCOMPARE(m_fx->speech->dictations.size(), 2);
        // A late result and a late error of the older dictation. Neither may write to the field,
        // stop the listening or show a message, since all of that now belongs to the second.
        m_fx->speech->dictations.at(0).onResult(QStringLiteral("旧的"));
        m_fx->speech->dictations.at(0).onError(QStringLiteral("超时"));
        QCOMPARE(m_page->inputText(), QString());
        QVERIFY(m_page->isListening());
        m_fx->speech->dictations.at(1).onResult(QStringLiteral("新的"));
        QCOMPARE(m_page->inputText(), QStringLiteral("新的"));
        // The same call from the current dictation does count: it ends the listening and its text
        // is shown. The field keeps the result that came before.
        m_fx->speech->dictations.at(1).onError(QStringLiteral("没有声音"));
        QVERIFY(!m_page->isListening());
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("语音识别错误: 没有声音")});
    }

    void theMicrophoneTogglesByThePagesFlag()
    {
        routeConversation({});
        open();
        // The toggle starts its work without handing back a task, so the test waits for the flag.
        // The second toggle sees the flag set and stops instead of starting; each of the two gives
        // a tap.
        m_page->toggleSpeechRecognition();
        QVERIFY(QTest::qWaitFor([&] { return m_page->isListening(); }));
        m_page->toggleSpeechRecognition();
        QVERIFY(QTest::qWaitFor([&] { return !m_page->isListening(); }));
        QCOMPARE(m_fx->speech->stops, 1);
        QCOMPARE(m_fx->haptics->taps.size(), 2);
    }

    // The rows come from a shared helper, so the script and the messages expected from it are kept
    // in one place rather than here.
    void dictatesOverTheSpeechService_data() { addDictationRows(); }

    void dictatesOverTheSpeechService()
    {
        QFETCH(DictationScript, script);
        QFETCH(QStringList, shown);
        DictationWorld world(script);
        // Put in place before open(), which makes the page, so that the page's speech comes from
        // the scripted world and not from the fixture's fake.
        m_fx->social->makeSpeech = [&world] { return world.makeSpeech(); };
        routeConversation({});
        open();
        world.run(*m_page, script);
        // A failed check inside run() or open() returns from that function only. Stopping here
        // keeps a second failure, about missing messages, from hiding the first.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_fx->messages(), shown);
    }

    void aNewerScrollRequestCancelsTheOlder()
    {
        routeConversation({});
        open();
        QSignalSpy scroll(m_page.get(), &ChatPageState::scrollToEndRequested);
        scrollRequestsAfterFrames(scroll);
        scroll.clear();
        m_page->scheduleScrollToBottom(true);
        // At 16 ms the first two of the request's five attempts are due, and one frame lets both
        // out. Only the first is animated; the later ones are plain jumps that correct the
        // position.
        timers().advance(16);
        m_page->onFrameSwapped();
        QCOMPARE(scroll.size(), 2); // the attempts at 0 and 16 ms
        QCOMPARE(scroll.at(0).constFirst().toBool(), true);
        QCOMPARE(scroll.at(1).constFirst().toBool(), false);
        const int before = m_page->scrollRequestId();
        // A new id makes the three attempts still waiting out of date. Of the seven signals at the
        // end, two are the older request's from before and five are the newer's, which start at
        // index 2.
        m_page->scheduleScrollToBottom(false);
        QCOMPARE(m_page->scrollRequestId(), before + 1);
        // The older request's three attempts left are gone; the newer's five come.
        QCOMPARE(scrollRequestsAfterFrames(scroll), 2 + 5);
        QCOMPARE(scroll.at(2).constFirst().toBool(), false);
    }

    // Focusing the field scrolls 250 ms later. One millisecond short of that no request has been
    // made; at 250 there is exactly one.
    void focusScrollsAfterAWait()
    {
        routeConversation({});
        open();
        QSignalSpy scroll(m_page.get(), &ChatPageState::scrollToEndRequested);
        scrollRequestsAfterFrames(scroll);
        const int before = m_page->scrollRequestId();
        m_page->setInputFocused(true);
        timers().advance(249);
        QCOMPARE(m_page->scrollRequestId(), before);
        timers().advance(1);
        QCOMPARE(m_page->scrollRequestId(), before + 1);
    }

    void scrollActions_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("animate");
        QTest::addColumn<int>("action");
        // Within a small distance of the end nothing is done. At 10 a jump is made although
        // animation was asked for, and at 24 it is animated. Without the wish to animate, even 500
        // is a jump. The rows lie on both sides of the limits and don't fix their exact values.
        QTest::newRow("close enough") << 1.5 << true << int(ChatPageState::ScrollAction::None);
        QTest::newRow("short: jumps") << 10.0 << true << int(ChatPageState::ScrollAction::Jump);
        QTest::newRow("far, animated") << 24.0 << true << int(ChatPageState::ScrollAction::Animate);
        QTest::newRow("far, not animated") << 500.0 << false << int(ChatPageState::ScrollAction::Jump);
    }

    void scrollActions()
    {
        QFETCH(double, distance);
        QFETCH(bool, animate);
        QFETCH(int, action);
        QCOMPARE(int(ChatPageState::scrollActionForDistance(distance, animate)), action);
    }

    void nothingHappensOnceThePageIsGone()
    {
        routeConversation({message(1, kFriend, QStringLiteral("你好"))});
        open();
        // An empty conversation, due 200 ms after the reload. When it lands the page is gone, so
        // it must find nothing to write to.
        ScriptedResponse slow = ScriptedResponse::json(200, conversation({}));
        slow.delayMs = 200;
        m_fx->api.route("GET", kConversation, slow);
        m_page->reload();
        // One request from the opening and one from reload(). The count has to stay at 2 to the
        // end of the test.
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kConversation) == 2; }));
        // Leaves the focus's 250 ms scroll timer waiting, so the page is destroyed with a
        // single-shot timer pending as well as its repeating one.
        m_page->setInputFocused(true);
        m_tester.reset();
        m_page.reset();
        // Checked right after the destruction and before time moves: a timer left behind would
        // call into a page that no longer exists.
        QCOMPARE(timers().periodicCount(), 0);
        QCOMPARE(timers().singleShotCount(), 0);
        QVERIFY(m_fx->speech->disposed);
        // The late reply leaves no sign of its own: wait instead for one the
        // server sends 200 ms after it, by when the late one has landed.
        ScriptedResponse later = ScriptedResponse::json(200, R"({"user":{"id":3}})");
        later.delayMs = 400;
        m_fx->api.route("GET", QStringLiteral("/api/user/profile"), later);
        awaitTask(m_fx->api.api->getUserProfile());
        // Room for two more ticks, had the reload timer survived.
        timers().advance(10000);
        QCOMPARE(requestsTo(kConversation), 2);
        QVERIFY(m_fx->messages().isEmpty());
    }

    void theSheetCopiesOpensTheFullTextAndReports()
    {
        routeConversation({message(1, kFriend, QStringLiteral("一段很长的话"))});
        open();
        m_page->openMessageSheet(0);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->sheets.opened.size() == 1; }));
        // The actions offered for a message from the friend, in the order shown. This one can be
        // reported and its sender blocked.
        QCOMPARE(m_fx->dialogs->sheets.opened.constFirst().request,
                 (QStringList{"copy", "fullText", "report", "block", "cancel"}));
        // Answers are addressed by the order of opening: 0 is the first sheet of the test, and the
        // later ones are 1 and 2.
        m_fx->dialogs->sheets.answer(0, QStringLiteral("copy"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->copied.size() == 1; }));
        QCOMPARE(m_fx->copied.constFirst(), QStringLiteral("一段很长的话"));
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("已复制到剪贴板")});
        QCOMPARE(m_fx->messageBar.current()->duration, std::chrono::milliseconds(1000));

        m_page->openMessageSheet(0);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->sheets.opened.size() == 2; }));
        m_fx->dialogs->sheets.answer(1, QStringLiteral("fullText"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->fullTexts.opened.size() == 1; }));
        QCOMPARE(m_fx->dialogs->fullTexts.opened.constFirst().request, QStringLiteral("一段很长的话"));
        // Answering the full text dialog with true copies the text too, so a second copy is
        // recorded.
        m_fx->dialogs->fullTexts.answer(0, true);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->copied.size() == 2; }));

        m_page->openMessageSheet(0);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->sheets.opened.size() == 3; }));
        m_fx->dialogs->sheets.answer(2, QStringLiteral("report"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->reports.opened.size() == 1; }));
        // The target carries the id of the message, not the friend's id, which is what the report
        // needs to point at the text.
        const ReportTarget target = m_fx->dialogs->reports.opened.constFirst().request;
        QCOMPARE(target.title, QStringLiteral("举报私信"));
        QCOMPARE(target.targetType, QStringLiteral("private_message"));
        QCOMPARE(target.targetId, 1);
        QVERIFY(m_fx->dialogs->reportContexts.constFirst().callerShown());
    }

    void theTopMenuReportsTheFriendsLatestMessage()
    {
        // The newest message, 2, is the user's own. The report from the menu has to pass over it
        // and take 1, the latest that the friend wrote.
        routeConversation({message(1, kFriend, QStringLiteral("a")), message(2, kMe, QStringLiteral("b"))});
        open();
        m_page->handleTopMenuAction(QStringLiteral("report"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->reports.opened.size() == 1; }));
        QCOMPARE(m_fx->dialogs->reports.opened.constFirst().request.targetId, 1);

        m_page->handleTopMenuAction(QStringLiteral("reminder"));
        QCOMPARE(m_fx->seams->reminders, (QList<QPair<qint64, QString>>{{kFriend, QStringLiteral("小红")}}));
    }

    void reportingWithoutAMessageOfTheFriendSaysSo()
    {
        routeConversation({message(2, kMe, QStringLiteral("b"))});
        open();
        m_page->handleTopMenuAction(QStringLiteral("report"));
        // Without a message from the friend there is nothing to report, so the user is told to
        // long-press one of the friend's messages first, and no dialog opens.
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("请先长按一条对方发来的消息进行举报")});
        QCOMPARE(m_fx->dialogs->reports.opened.size(), 0);
    }

    void blockingAsksThenClosesTheChat_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("status");
        QTest::newRow("blocked") << true << 200;
        QTest::newRow("cancelled") << false << 200;
        QTest::newRow("refused") << true << 500;
    }

    void blockingAsksThenClosesTheChat()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, status);
        routeConversation({message(1, kFriend, QStringLiteral("a"))});
        // The refusal carries its reason under "error", and the message shown to the user ends
        // with it.
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/block"), status,
                        status == 200 ? R"({"success":true})" : R"({"error":"服务器忙"})");
        QTemporaryFile view;
        QVERIFY(view.open());
        const Route route{QStringLiteral("ChatPage"), QUrl::fromLocalFile(view.fileName()), {}};
        // A page to lie under the chat. With the chat pushed on top the depth is 2, which is what
        // the rows that leave the chat open expect.
        m_fx->navigator.push(route);
        // The outer optional tells whether the chat was closed, the value inside what it was
        // closed with, so a close without a result differs from no close. It is shared because the
        // waiting coroutine may outlive the test function, as when the cancelled row returns
        // early.
        auto closed = std::make_shared<std::optional<QVariant>>();
        runDetached(
            [](Navigator *navigator, Route next, std::shared_ptr<std::optional<QVariant>> result) -> QCoro::Task<> {
                *result = co_await navigator->pushForResult(next);
            }(&m_fx->navigator, route, closed),
            QStringLiteral("test"));
        open();
        m_page->handleTopMenuAction(QStringLiteral("block"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->confirms.opened.size() == 1; }));
        const ConfirmRequest request = m_fx->dialogs->confirms.opened.constFirst().request;
        QCOMPARE(request.title, QStringLiteral("拉黑对方"));
        QCOMPARE(request.text, QStringLiteral("确认将 小红 拉黑吗？拉黑后将无法继续正常互动。"));
        QCOMPARE(request.confirmText, QStringLiteral("确认拉黑"));
        m_fx->dialogs->confirms.answer(0, confirmed);
        if (!confirmed) {
            QTest::qWait(50); // a cancel sends nothing, even later
            QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/block")), 0);
            QCOMPARE(m_fx->navigator.depth(), 2);
            return;
        }
        // Accepted or refused, the answer ends in a message, so one wait serves both rows.
        QVERIFY(QTest::qWaitFor([&] { return !m_fx->messages().isEmpty(); }));
        QCOMPARE(server().requests(QStringLiteral("/ai/api/social/friends/block")).constFirst().body,
                 QByteArray(R"({"target_id":7})"));
        if (status == 200) {
            QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("已拉黑 小红")});
            QVERIFY(QTest::qWaitFor([&] { return closed->has_value(); }));
            // The chat hands true to the page that opened it, which can tell from that that the
            // friend was blocked. When the block is refused the chat stays open instead.
            QCOMPARE(**closed, QVariant(true));
        } else {
            QCOMPARE(m_fx->messages(),
                     QStringList{QStringLiteral("拉黑失败: Exception: 网络错误: Exception: 服务器忙")});
            QCOMPARE(m_fx->navigator.depth(), 2);
        }
    }

    // Closed while the block is on the way: the page's view goes only at the
    // end of the pop's transition, so its state still sees the answer; it
    // closes nothing then, and the page under the chat stays.
    void closedWhileBlockingClosesNothingMore()
    {
        routeConversation({message(1, kFriend, QStringLiteral("a"))});
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        // Slow enough for the chat to be closed while the request is still on its way.
        slow.delayMs = 150;
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/block"), slow);
        QTemporaryFile view;
        QVERIFY(view.open());
        const auto route = [&view](const char *name) {
            return Route{QString::fromLatin1(name), QUrl::fromLocalFile(view.fileName()), {}};
        };
        // Two pages lie under the chat. If the answer closed a page once more, SocialCenterPage
        // would go and the names at the end would show it.
        m_fx->navigator.push(route("FriendsPage"));
        m_fx->navigator.push(route("SocialCenterPage"));
        auto closed = std::make_shared<std::optional<QVariant>>();
        runDetached(
            [](Navigator *navigator, Route next, std::shared_ptr<std::optional<QVariant>> result) -> QCoro::Task<> {
                *result = co_await navigator->pushForResult(next);
            }(&m_fx->navigator, route("ChatPage"), closed),
            QStringLiteral("test"));
        open();
        m_page->handleTopMenuAction(QStringLiteral("block"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->confirms.opened.size() == 1; }));
        m_fx->dialogs->confirms.answer(0, true);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(QStringLiteral("/api/social/friends/block")) == 1; }));
        m_page->close();
        QVERIFY(QTest::qWaitFor([&] { return closed->has_value(); }));
        // Closed by hand, so the result is an empty QVariant and not the true that a finished
        // block gives.
        QCOMPARE(**closed, QVariant());
        // The answer is handled once its message is shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->messages(), QStringList{QStringLiteral("已拉黑 小红")}, kAnswerMs);
        QCOMPARE(m_fx->navigator.routeNames(), (QStringList{"FriendsPage", "SocialCenterPage"}));
    }

    // While the block is on its way the chat is busy: nothing opened then
    // (the attachments, a reminder for the friend, the menu, a message's
    // sheet) would be left over the page under it once the chat closes.
    void whileBlockingTheChatOpensNothing()
    {
        routeConversation({message(1, kFriend, QStringLiteral("a"))});
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        slow.delayMs = 300;
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/block"), slow);
        open();
        m_page->handleTopMenuAction(QStringLiteral("block"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->confirms.opened.size() == 1; }));
        // Asking is not yet blocking: the flag is set once the user has confirmed, not while the
        // dialog is open.
        QVERIFY(!m_page->blocking());
        m_fx->dialogs->confirms.answer(0, true);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(QStringLiteral("/api/social/friends/block")) == 1; }));
        QVERIFY(m_page->blocking());
        // The four calls below are all made while the answer is held back. Each has to be turned
        // away by the busy chat: no attachments, no reminder, no second confirm dialog and no
        // sheet.
        const qsizetype sheets = m_fx->dialogs->sheets.opened.size();
        m_page->openAttachments();
        m_page->handleTopMenuAction(QStringLiteral("reminder"));
        m_page->handleTopMenuAction(QStringLiteral("block"));
        m_page->openMessageSheet(0);
        // The checks come after the block has finished, so something opened late would be seen as
        // well as something opened at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->messages(), QStringList{QStringLiteral("已拉黑 小红")}, kAnswerMs);
        QCOMPARE(m_fx->seams->attachmentSheets, 0);
        QVERIFY(m_fx->seams->reminders.isEmpty());
        QCOMPARE(m_fx->dialogs->confirms.opened.size(), 1);
        QCOMPARE(m_fx->dialogs->sheets.opened.size(), sheets);
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/block")), 1);
    }

    void picturesAndFilesGoToTheDownloads()
    {
        QJsonObject picture = message(1, kFriend, QStringLiteral("发送了图片"));
        picture.insert(QStringLiteral("message_type"), QStringLiteral("image"));
        picture.insert(QStringLiteral("image_id"), 40);
        picture.insert(QStringLiteral("image_info"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/f/1.png")}});
        // A copy of the picture with another id and without image_id. It can be shown like the
        // first, but there is nothing to download it by.
        QJsonObject unnamed = picture;
        unnamed.insert(QStringLiteral("id"), 2);
        unnamed.remove(QStringLiteral("image_id"));
        // A file from the user's own side. Its name travels in image_info, the same object that
        // holds the path of a picture.
        QJsonObject file = message(3, kMe, QStringLiteral("发送了文件: a.pdf"));
        file.insert(QStringLiteral("message_type"), QStringLiteral("file"));
        file.insert(QStringLiteral("file_id"), 41);
        file.insert(QStringLiteral("image_info"), QJsonObject{{QStringLiteral("filename"), QStringLiteral("a.pdf")}});
        routeConversation({picture, unnamed, file});
        open();
        const PrivateMessageModel *model = m_page->messages();
        QCOMPARE(model->index(0).data(PrivateMessageModel::KindRole).toString(), QStringLiteral("image"));
        // The address is the base text, the path and the session's token as a query.
        QCOMPARE(model->index(0).data(PrivateMessageModel::ImageUrlRole).toString(),
                 m_fx->api.api->baseText() + QStringLiteral("/f/1.png?token=tok"));
        // The picture came without a filename, so it gets a general name. The file below has one,
        // and its .pdf ending chooses the icon.
        QCOMPARE(model->index(0).data(PrivateMessageModel::FileNameRole).toString(), QStringLiteral("图片"));
        QCOMPARE(model->index(2).data(PrivateMessageModel::FileIconRole).toString(), QStringLiteral("picture_as_pdf"));

        m_page->openImage(0);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->images.opened.size() == 1; }));
        // Answering true means that download was pressed in the dialog.
        m_fx->dialogs->images.answer(0, true);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->seams->downloads.size() == 1; }));
        QCOMPARE(m_fx->seams->downloads.constFirst().fileId, std::optional<qint64>(40));
        // Without a file id the dialog's download only closes it.
        m_page->openImage(1);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->images.opened.size() == 2; }));
        m_fx->dialogs->images.answer(1, true);
        QTest::qWait(50); // nothing is downloaded, even later
        QCOMPARE(m_fx->seams->downloads.size(), 1);

        m_page->downloadFile(2);
        QCOMPARE(m_fx->seams->downloads.size(), 2);
        QCOMPARE(m_fx->seams->downloads.constLast().fileId, std::optional<qint64>(41));
        QCOMPARE(m_fx->seams->downloads.constLast().name, QStringLiteral("a.pdf"));
        m_page->openAttachments();
        QCOMPARE(m_fx->seams->attachmentSheets, 1);
    }

    // With the dark theme the typed text is white: the field must not stay white.
    void theDarkThemeGivesTheFieldADarkFill()
    {
        // Replaces the light profile from init() and has to come before open(), which fetches it.
        routeProfile(QStringLiteral("dark"));
        routeConversation({});
        open();
        QCOMPARE(m_page->inputTextColor(), QColor(Qt::white));
        // A bound rather than one exact colour, so the shade can change as long as white text
        // stays readable on it. A failure prints the colour found.
        QVERIFY2(m_page->inputFieldColor().lightnessF() < 0.4, qPrintable(m_page->inputFieldColor().name()));
    }
};

// Runs without a GUI application, so no display is needed. The include after it brings in the code
// that moc makes for the Q_OBJECT class declared in this source.
QTEST_GUILESS_MAIN(TestChatPageState)
#include "tst_chat_page_state.moc"
