// The friends list's state against the test server: loading and merging the
// conversations, its failures, opening a chat and reloading after it,
// deleting, searching users and sending a request with a remark, and the
// dialogs' own rules (the remark's limit, the friendship labels).

#include "core/async.h"
#include "social/friends_page_state.h"
#include "social_fakes.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Paths as the routes take them; requestsTo adds the "/ai" under which the server records them.
const QString kFriends = QStringLiteral("/api/social/friends/list");
const QString kRequests = QStringLiteral("/api/social/friends/requests");
const QString kConversations = QStringLiteral("/api/social/messages/conversations");
const QString kSearch = QStringLiteral("/api/social/users/search");
const QString kRequest = QStringLiteral("/api/social/friends/request");
// How long an answer may take in a sanitizer build on a loaded machine.
constexpr int kAnswerMs = 10000;

} // namespace

// Drives the page's state object against the scripted server, with dialogs and neighbouring pages
// replaced by the fixture's recording fakes. A typical test sets its routes, calls open() for the
// first load, acts on a row, then waits until the fakes or the server show the effect. Calls such
// as deleteFriend are followed by waiting for a condition, while loadFriends returns a task for
// awaitTask. init provides two friends, 7 at row 0 and 8 at row 1, and many checks below rest on
// that order.
class TestFriendsPageState : public QObject
{
    Q_OBJECT

private:
    // Declared before the page because the page is given plain pointers into it; members are
    // destroyed in reverse order, and cleanup keeps the same order by hand.
    std::unique_ptr<SocialFixture> m_fx;
    std::unique_ptr<FriendsPageState> m_page;

    // Counts what reached the server since init, so the first load made by open() is included: one
    // reload after it makes 2.
    int requestsTo(const QString &path) const
    {
        return int(m_fx->api.server.requests(QStringLiteral("/ai") + path).size());
    }

    void routeLists(const QByteArray &friends, const QByteArray &requests, const QByteArray &conversations)
    {
        m_fx->api.route("GET", kFriends, 200, friends);
        m_fx->api.route("GET", kRequests, 200, requests);
        m_fx->api.route("GET", kConversations, 200, conversations);
    }

    // Builds the page and returns once its first load is over. Routes set before this call shape
    // that load; ones set after it affect later calls. A QVERIFY that fails here returns from this
    // helper and not from the test that called it.
    void open()
    {
        FriendsPageState::Setup setup{m_fx->api.api.get(), &m_fx->api.clock, &m_fx->messageBar,
                                      &m_fx->navigator,    m_fx->social,     nullptr};
        m_page = std::make_unique<FriendsPageState>(setup);
        // Watches the model for the rest of the test and reports a broken row count, index or
        // signal order as a test failure. The page is its parent, so the two go together.
        new QAbstractItemModelTester(m_page->friends(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_page.get());
        m_page->start();
        QVERIFY(QTest::qWaitFor([this] { return !m_page->isLoading(); }));
    }

    // An invalid value turns into an empty string here, so an empty text and a role without a
    // value look alike.
    QString role(int row, int role) const { return m_page->friends()->index(row).data(role).toString(); }

    // The search up to its results dialog.
    void searchFor(const QString &keyword)
    {
        m_page->showAddFriendDialog();
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->searches.openCount() == 1; }));
        m_fx->dialogs->searches.answer(m_fx->dialogs->searches.opened.size() - 1, keyword);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<SocialFixture>();
        QVERIFY(m_fx->start());
        m_fx->api.route("GET", QStringLiteral("/api/user/profile"), 200, R"({"user":{"id":3,"theme":"ocean"}})");
        // The two friends come in the two shapes the list accepts: friend_id with friend_username,
        // and id with username. The second conversation's id is not a number, and the load must
        // get past it without a message.
        routeLists(R"({"friends":[{"friend_id":7,"friend_username":"小红"},{"id":8,"username":"li"}]})",
                   R"({"requests":[{"id":31,"username":"王五"}]})",
                   R"({"conversations":[{"friend_id":7,"unread_count":120,"last_message":"在吗",)"
                   R"("last_message_time":"2023-11-15 06:00:00"},{"friend_id":"x","unread_count":1}]})");
    }

    void cleanup()
    {
        m_page.reset();
        m_fx.reset();
    }

    void loadsAndMergesTheConversations()
    {
        open();
        QCOMPARE(requestsTo(kFriends), 1);
        QCOMPARE(requestsTo(kRequests), 1);
        QCOMPARE(requestsTo(kConversations), 1);
        QCOMPARE(m_page->friends()->rowCount(), 2);
        QCOMPARE(role(0, FriendListModel::NameRole), QStringLiteral("小红"));
        QCOMPARE(role(0, FriendListModel::BadgeTextRole), QStringLiteral("99+"));
        QCOMPARE(role(0, FriendListModel::LastMessageRole), QStringLiteral("在吗"));
        // The clock reads 06:13:20 on the same day in Shanghai, so the time alone is shown.
        QCOMPARE(role(0, FriendListModel::TimeTextRole), QStringLiteral("06:00"));
        QCOMPARE(role(1, FriendListModel::NameRole), QStringLiteral("li"));
        QCOMPARE(role(1, FriendListModel::InitialRole), QStringLiteral("L"));
        // Friend 8 has no conversation: an empty badge and time, and a placeholder for the last
        // message.
        QCOMPARE(role(1, FriendListModel::BadgeTextRole), QString());
        QCOMPARE(role(1, FriendListModel::LastMessageRole), QStringLiteral("暂无消息"));
        QCOMPARE(role(1, FriendListModel::TimeTextRole), QString());
        QCOMPARE(m_page->requestCount(), 1);
        QCOMPARE(m_page->requestBannerText(), QStringLiteral("你有 1 条好友请求"));
        QVERIFY(m_fx->messages().isEmpty());
        // The theme comes from the profile and may arrive after open() has returned, so it is
        // waited for by itself.
        QVERIFY(
            QTest::qWaitFor([&] { return m_page->userTheme() == std::optional<QString>(QStringLiteral("ocean")); }));
    }

    // A list left open follows the clock: its cards' times are told again
    // when they read otherwise (midnight, or a week run out), by one timer.
    // The fake clock starts on Wednesday 2023-11-15 06:13:20 in Shanghai.
    void timeTextsFollowTheClock_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QDateTime>("changes");
        QTest::addColumn<QString>("after");
        // The server's times carry no zone and are read as Shanghai time, so the moments of change
        // are built in that zone.
        const QTimeZone zone("Asia/Shanghai");
        const QDateTime midnight(QDate(2023, 11, 16), QTime(0, 0), zone);
        QTest::newRow("today turns 昨天 at midnight") << "2023-11-15 06:00:00"
                                                      << "06:00" << midnight << "昨天";
        // Sent on Tuesday the 14th, which is two days back once the 16th begins, so "昨天" gives way
        // to "周二".
        QTest::newRow("昨天 turns its weekday at midnight") << "2023-11-14 20:00:00"
                                                            << "昨天" << midnight << "周二";
        // Wednesday the 8th at 09:00 is a full seven days back at 09:00 on the 15th, so this
        // change falls in the morning and not at midnight, 2 h 46 min 40 s after the clock's
        // start.
        QTest::newRow("a weekday turns the date when its week runs out")
            << "2023-11-08 09:00:00"
            << "周三" << QDateTime(QDate(2023, 11, 15), QTime(9, 0), zone) << "11/8";
    }

    void timeTextsFollowTheClock()
    {
        QFETCH(QString, time);
        QFETCH(QString, before);
        QFETCH(QDateTime, changes);
        QFETCH(QString, after);
        m_fx->api.route(
            "GET", kConversations, 200,
            QStringLiteral(R"({"conversations":[{"friend_id":7,"last_message_time":"%1"}]})").arg(time).toUtf8());
        open();
        QCOMPARE(role(0, FriendListModel::TimeTextRole), before);
        QSignalSpy changed(m_page->friends(), &QAbstractItemModel::dataChanged);
        const auto timeTextsTold = [&] {
            return std::count_if(changed.begin(), changed.end(), [](const QList<QVariant> &signal) {
                // Argument 2 of dataChanged is the list of changed roles; updates that do not name
                // the time role are left out of the count.
                return signal.at(2).value<QList<int>>().contains(FriendListModel::TimeTextRole);
            });
        };
        // For midnight this is 17 h 46 min 40 s, or 64,000,000 ms. The test goes to one second
        // short of the change, sees nothing, then takes the last second.
        const qint64 wait = m_fx->api.clock.now().msecsTo(changes);
        m_fx->api.timers->advance(wait - 1000);
        QCOMPARE(timeTextsTold(), 0);
        QCOMPARE(role(0, FriendListModel::TimeTextRole), before);
        m_fx->api.timers->advance(1000);
        QCOMPARE(timeTextsTold(), 1);
        QCOMPARE(role(0, FriendListModel::TimeTextRole), after);
        // The page must wait for the next change with a one-shot timer; a repeating one would show
        // up in this count.
        QCOMPARE(m_fx->api.timers->periodicCount(), 0);
    }

    void aFailedLoadKeepsTheLists()
    {
        open();
        // Only the conversations fail; the rows and the request count from the first load must
        // still be there afterwards.
        m_fx->api.route("GET", kConversations, 500, "{}");
        awaitTask(m_page->loadFriends());
        QVERIFY(!m_page->isLoading());
        QCOMPARE(m_page->friends()->rowCount(), 2);
        QCOMPARE(m_page->requestCount(), 1);
        QCOMPARE(m_fx->messages(),
                 QStringList{QStringLiteral("加载失败: Exception: 网络错误: Exception: 获取会话列表失败")});
    }

    // Loaded again, a list changed only in some friends moves only their
    // cards; a new order, or a friend twice, makes the list anew.
    void aListLoadedAgainMovesOnlyTheChangedCards_data()
    {
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<QStringList>("names");
        // Same ids in the same order: the name changes in place, with no row added or removed and
        // no reset.
        QTest::newRow("the same, renamed")
            << QByteArray(R"([{"friend_id":7,"friend_username":"红"},{"id":8,"username":"li"}])") << false << 0 << 0
            << QStringList{"红", "li"};
        QTest::newRow("one gone") << QByteArray(R"([{"id":8,"username":"li"}])") << false << 1 << 0
                                  << QStringList{"li"};
        QTest::newRow("one new between") << QByteArray(R"([{"friend_id":7,"friend_username":"小红"},)"
                                                       R"({"id":9,"username":"新"},{"id":8,"username":"li"}])")
                                         << false << 0 << 1 << QStringList{"小红", "新", "li"};
        // The same two friends the other way round: no rows are moved one by one, the model
        // resets.
        QTest::newRow("another order") << QByteArray(
            R"([{"id":8,"username":"li"},{"friend_id":7,"friend_username":"小红"}])")
                                       << true << 0 << 0 << QStringList{"li", "小红"};
        // With an id twice, a row can no longer be matched by its friend alone, so the model
        // resets here as well.
        QTest::newRow("one twice") << QByteArray(R"([{"id":8,"username":"li"},{"id":8,"username":"li"}])") << true << 0
                                   << 0 << QStringList{"li", "li"};
    }

    void aListLoadedAgainMovesOnlyTheChangedCards()
    {
        QFETCH(QByteArray, next);
        QFETCH(bool, reset);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(QStringList, names);
        open();
        QAbstractItemModel *model = m_page->friends();
        // Made after open(), so the spies see the second load alone.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(model, &QAbstractItemModel::rowsInserted);
        m_fx->api.route("GET", kFriends, 200, R"({"friends":)" + next + "}");
        awaitTask(m_page->loadFriends());
        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(removals.size(), removed);
        QCOMPARE(insertions.size(), inserted);
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << role(row, FriendListModel::NameRole);
        QCOMPARE(shown, names);
    }

    void aClosedChatReloadsTheList()
    {
        open();
        // openChat takes a row, not a friend id: row 1 is friend 8, "li". deleteFriend and
        // showFriendReminder take rows the same way.
        m_page->openChat(1);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->navigator.depth() == 1; }));
        const Route chat = *m_fx->navigator.top();
        QCOMPARE(chat.name, QStringLiteral("ChatPage"));
        QCOMPARE(chat.properties.value(QStringLiteral("friendId")).toLongLong(), 8);
        QCOMPARE(chat.properties.value(QStringLiteral("friendName")).toString(), QStringLiteral("li"));
        QCOMPARE(requestsTo(kFriends), 1);
        // The navigator keeps its last page: put one under the chat first.
        m_fx->navigator.clearAndPush(chat);
        // Clearing the stack closes the chat the page had opened, and that closing, not the
        // opening, is what sends the friends call a second time.
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kFriends) == 2; }));
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("deleted") << true << 200 << QStringList{"已删除好友"};
        QTest::newRow("cancelled") << false << 200 << QStringList{};
        QTest::newRow("refused") << true << 403 << QStringList{"删除失败: Exception: 网络错误: Exception: 不是好友"};
    }

    void deletingAsksFirst()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, status);
        QFETCH(QStringList, shown);
        // A 200 here has an empty body, so the status decides that the deletion worked; the 403
        // carries the reason that ends up in the message.
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/delete"), status,
                        status == 200 ? "" : R"({"message":"不是好友"})");
        open();
        m_page->deleteFriend(1);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->confirms.opened.size() == 1; }));
        const ConfirmRequest request = m_fx->dialogs->confirms.opened.constFirst().request;
        QCOMPARE(request.title, QStringLiteral("确认删除"));
        QCOMPARE(request.text, QStringLiteral("确定要删除好友 li 吗？"));
        QCOMPARE(request.confirmText, QStringLiteral("删除"));
        m_fx->dialogs->confirms.answer(0, confirmed);
        // The message comes first; a deletion's reload is sent after it.
        const int lists = confirmed && status == 200 ? 2 : 1;
        // For the cancelled row the expected list is empty and matches at once, which is why a
        // quiet 100 ms follows below before the same checks are made again.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->messages(), shown, kAnswerMs);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kFriends), lists, kAnswerMs);
        if (lists == 1)
            QTest::qWait(100); // no reload and nothing more shown, even later
        QCOMPARE(m_fx->messages(), shown);
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/delete")), confirmed ? 1 : 0);
        // Row 1 goes out as friend_id 8. The condition is needed because a cancelled deletion
        // leaves no request, and constFirst must not be called on an empty list.
        if (confirmed)
            QCOMPARE(m_fx->api.server.requests(QStringLiteral("/ai/api/social/friends/delete")).constFirst().body,
                     QByteArray(R"({"friend_id":8})"));
        QCOMPARE(requestsTo(kFriends), lists);
    }

    // While a friend's deletion is on its way the card takes nothing: no
    // chat with the friend about to go, no reminder, no second deletion;
    // a failed one gives the card back.
    void aFriendBeingDeletedTakesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("deleted") << 200 << QStringLiteral("已删除好友");
        QTest::newRow("refused") << 400 << QStringLiteral("删除失败: Exception: 网络错误: Exception: 不是好友");
    }

    void aFriendBeingDeletedTakesNothing()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        ScriptedResponse slow = ScriptedResponse::json(status, status == 200 ? "{}" : R"({"message":"不是好友"})");
        slow.delayMs = 300;
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/delete"), slow);
        open();
        QSignalSpy changed(m_page->friends(), &QAbstractItemModel::dataChanged);
        m_page->deleteFriend(1);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->confirms.opened.size() == 1; }));
        // A card is not held while its question is open, so a second question can open beside the
        // first.
        m_page->deleteFriend(1); // asked again before the first answer
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->confirms.opened.size() == 2; }));
        m_fx->dialogs->confirms.answer(0, true);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(QStringLiteral("/api/social/friends/delete")) == 1; }));
        // Confirmed after the first deletion went out: the page must check again after the
        // question, not just before it, or the friend would be deleted twice.
        m_fx->dialogs->confirms.answer(1, true);
        QVERIFY(m_page->friends()->index(1).data(FriendListModel::DeletingRole).toBool());
        QVERIFY(!m_page->friends()->index(0).data(FriendListModel::DeletingRole).toBool());
        QVERIFY(!changed.isEmpty());
        // These three calls must have no effect; the checks after the reply look for a chat, a
        // reminder or a third question.
        m_page->openChat(1);
        m_page->showFriendReminder(1);
        m_page->deleteFriend(1);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->messages(), QStringList{shown}, kAnswerMs);
        // The friends route still answers with both friends, so row 1 exists after a successful
        // deletion too, with the mark taken off.
        QTRY_VERIFY(!m_page->friends()->index(1).data(FriendListModel::DeletingRole).toBool());
        QCOMPARE(m_fx->navigator.depth(), 0);
        QVERIFY(m_fx->seams->reminders.isEmpty());
        QCOMPARE(m_fx->dialogs->confirms.opened.size(), 2);
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/delete")), 1);
        // Given back, the card opens the chat again.
        m_page->openChat(1);
        QVERIFY(QTest::qWaitFor([&] { return m_fx->navigator.depth() == 1; }));
    }

    void theSearchKeepsItsKeyword()
    {
        open();
        m_page->showAddFriendDialog();
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->searches.openCount() == 1; }));
        // edited is the callback for a changed text in the dialog; the keyword is kept through it,
        // so dismissing loses nothing.
        m_fx->dialogs->searches.opened.constFirst().request.edited(QStringLiteral("小"));
        m_fx->dialogs->searches.dismiss(0);
        QCOMPARE(m_page->searchKeyword(), QStringLiteral("小"));
        m_page->showAddFriendDialog();
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->searches.opened.size() == 2; }));
        QCOMPARE(m_fx->dialogs->searches.opened.at(1).request.keyword, QStringLiteral("小"));
        QCOMPARE(requestsTo(kSearch), 0);
    }

    void searching_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("searches");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("results");
        QTest::newRow("blanks only: nothing") << "   " << QByteArray("{}") << 0 << QStringList{} << false;
        QTest::newRow("none found") << "zz" << QByteArray(R"({"users":[]})") << 1 << QStringList{"未找到用户"} << false;
        QTest::newRow("found") << " 小 " << QByteArray(R"({"users":[{"id":9,"username":"小明"}]})") << 1
                               << QStringList{} << true;
    }

    void searching()
    {
        QFETCH(QString, keyword);
        QFETCH(QByteArray, reply);
        QFETCH(int, searches);
        QFETCH(QStringList, shown);
        QFETCH(bool, results);
        m_fx->api.route("GET", kSearch, 200, reply);
        open();
        searchFor(keyword);
        // With nothing expected, the count of 0 matches at once, so time is given for a stray
        // request to show up.
        if (searches == 0)
            QTest::qWait(100); // blanks send nothing, even later
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kSearch), searches, kAnswerMs);
        // " 小 " must arrive as "%20%E5%B0%8F%20". The second argument of toPercentEncoding lists
        // the characters left as they are.
        if (searches > 0) // as typed, blanks included
            QCOMPARE(m_fx->api.server.requests(QStringLiteral("/ai") + kSearch).constFirst().path,
                     QStringLiteral("/ai/api/social/users/search?keyword=")
                         + QUrl::toPercentEncoding(keyword, "!*'()"));
        // A search ends in its results or a message: wait for either, then check both.
        QTRY_VERIFY_WITH_TIMEOUT(
            searches == 0 || !m_fx->messages().isEmpty() || !m_fx->dialogs->results.opened.isEmpty(), kAnswerMs);
        QCOMPARE(m_fx->messages(), shown);
        QCOMPARE(m_fx->dialogs->results.opened.size(), results ? 1 : 0);
    }

    // While a search is on its way the page says so, and the add button
    // starts no second one: two answers stacked two result dialogs.
    void oneSearchAtATime()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"users":[{"id":9,"username":"小明"}]})");
        slow.delayMs = 300;
        m_fx->api.route("GET", kSearch, slow);
        open();
        QVERIFY(!m_page->searching());
        searchFor(QStringLiteral("小明"));
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kSearch), 1, kAnswerMs);
        QVERIFY(m_page->searching());
        m_page->showAddFriendDialog();
        QTest::qWait(50);
        QCOMPARE(m_fx->dialogs->searches.opened.size(), 1); // no second search dialog meanwhile
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->dialogs->results.opened.size(), 1, kAnswerMs);
        QVERIFY(!m_page->searching());
        // Longer than the 300 ms reply, so the answer to a second search would have come by now.
        QTest::qWait(400);
        QCOMPARE(requestsTo(kSearch), 1);
        QCOMPARE(m_fx->dialogs->results.opened.size(), 1);
    }

    void aRequestTakesARemark_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("sent");
        QTest::newRow("the server's message")
            << 200 << QByteArray(R"({"success":true,"message":"已发送请求"})") << "已发送请求" << true;
        // A 200 with no "success" and no "message" still counts as sent, with the client's own
        // wording.
        QTest::newRow("no message") << 200 << QByteArray("{}") << "好友请求已发送" << true;
        QTest::newRow("refused") << 400 << QByteArray(R"({"message":"已经是好友"})")
                                 << "发送失败: Exception: 网络错误: Exception: 已经是好友" << false;
    }

    void aRequestTakesARemark()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        QFETCH(bool, sent);
        m_fx->api.route("GET", kSearch, 200, R"({"users":[{"id":9,"username":"小明"}]})");
        m_fx->api.route("POST", kRequest, status, reply);
        open();
        searchFor(QStringLiteral("小明"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->results.opened.size() == 1; }));
        // Empty until the coroutine ends, which tells "not finished" from a false answer. It is
        // shared so that the coroutine still has a valid place to write if the test returns early.
        auto outcome = std::make_shared<std::optional<bool>>();
        // The lambda captures nothing and takes what it needs as parameters: those are kept in the
        // coroutine's frame, while captures would live in the temporary lambda object and be gone
        // once this statement ends.
        runDetached(
            [](UserSearchResultsState::SendRequest request,
               std::shared_ptr<std::optional<bool>> result) -> QCoro::Task<> {
                *result = co_await request(9);
            }(m_fx->dialogs->results.opened.constFirst().request.sendRequest, outcome),
            QStringLiteral("test"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->remarks.opened.size() == 1; }));
        m_fx->dialogs->remarks.answer(0, QStringLiteral("我是小李"));
        QVERIFY(QTest::qWaitFor([&] { return outcome->has_value(); }));
        QCOMPARE(**outcome, sent);
        QCOMPARE(m_fx->api.server.requests(QStringLiteral("/ai") + kRequest).constFirst().body,
                 QStringLiteral(R"({"friend_id":9,"remark":"我是小李"})").toUtf8());
        QCOMPARE(m_fx->messages(), QStringList{shown});
    }

    // The results closed while a request is sent, or "添加" tapped again:
    // the closing waits for the server, the second tap asks nothing, and a
    // sent request still closes the list.
    void theResultsWaitForTheirRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::newRow("sent") << 200 << true;
        QTest::newRow("refused: closed then") << 400 << false;
    }

    void theResultsWaitForTheirRequest()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        ScriptedResponse slow = ScriptedResponse::json(status, R"({"message":"已经是好友"})");
        slow.delayMs = 150;
        m_fx->api.route("POST", kRequest, slow);
        open();
        FriendsPageState *page = m_page.get();
        // The results state is built straight from one user and wired to the page's
        // sendFriendRequest, so no search has to run first and its busy and answered states can be
        // read directly.
        UserSearchResultsState results({QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("username"), "小明"}}},
                                       nullptr, [page](qint64 id) { return page->sendFriendRequest(id); });
        // The list counts as busy from the tap on, while the remark is still being asked for and
        // nothing has been sent.
        results.add(0);
        QVERIFY(results.busy());
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->remarks.opened.size() == 1; }));
        m_fx->dialogs->remarks.answer(0, QStringLiteral("我是小李"));
        // The second tap and the dismissal must fall while the server holds the reply, so wait for
        // the request first.
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kRequest) == 1; }));
        results.add(0);
        results.dismiss();
        QVERIFY(!results.answered());
        QVERIFY(QTest::qWaitFor([&] { return results.answered(); }));
        QVERIFY(!results.busy());
        // The sent row ends in true although the list was dismissed before the reply; the refused
        // row ends with no value, as a dismissal. The reply text is the same in both, so the
        // status makes the difference.
        QCOMPARE(results.answer()->result(), sent ? std::optional<QVariant>(true) : std::nullopt);
        QCOMPARE(m_fx->dialogs->remarks.opened.size(), 1);
        QCOMPARE(requestsTo(kRequest), 1);
    }

    void noRemarkSendsNothing()
    {
        m_fx->api.route("GET", kSearch, 200, R"({"users":[{"id":9,"username":"小明"}]})");
        open();
        auto outcome = std::make_shared<std::optional<bool>>();
        runDetached(
            [](FriendsPageState *page, std::shared_ptr<std::optional<bool>> result) -> QCoro::Task<> {
                *result = co_await page->sendFriendRequest(9);
            }(m_page.get(), outcome),
            QStringLiteral("test"));
        QVERIFY(QTest::qWaitFor([&] { return m_fx->dialogs->remarks.opened.size() == 1; }));
        // Dismissing the remark must end the coroutine with false instead of leaving it suspended,
        // and before the server hears of the request.
        m_fx->dialogs->remarks.dismiss(0);
        QVERIFY(QTest::qWaitFor([&] { return outcome->has_value(); }));
        QCOMPARE(**outcome, false);
        QCOMPARE(requestsTo(kRequest), 0);
    }

    void theRemarkIsRequiredAndLimited()
    {
        QStringList notes;
        // The lambda refers to notes, so notes is declared first and outlives the dialog state.
        FriendRemarkDialogState remark([&](const QString &text) { notes << text; });
        remark.setRemark(QStringLiteral("   "));
        // Blanks count as no remark: the note goes out and the dialog stays open.
        remark.send();
        QCOMPARE(notes, QStringList{QStringLiteral("请填写备注信息")});
        QVERIFY(!remark.answered());
        // Cut to 50 characters.
        remark.setRemark(QString(60, QChar(u'字')));
        // 60 characters go in and 50 stay: the cut happens in setRemark, and the counter shows the
        // length after it.
        QCOMPARE(remark.remark().size(), 50);
        QCOMPARE(remark.counterText(), QStringLiteral("50/50"));
        // The blanks at both ends do not reach the answer.
        remark.setRemark(QStringLiteral(" 我是小李 "));
        remark.send();
        QCOMPARE(remark.answer()->result(), std::optional<QVariant>(QStringLiteral("我是小李")));
    }

    void friendshipLabels_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("label");
        QTest::newRow("friends") << QByteArray(R"({"friendship_status":"accepted"})") << "已是好友";
        QTest::newRow("sent") << QByteArray(R"({"friendship_status":"pending","request_direction":"sent"})")
                              << "已发送";
        // Without "request_direction" a pending request is taken as one from the other side,
        // waiting to be handled here.
        QTest::newRow("waiting for me") << QByteArray(R"({"friendship_status":"pending"})") << "待处理";
        QTest::newRow("none: the add button") << QByteArray("{}") << "";
        // A status with no label of its own gives the empty label, the same as no status at all.
        QTest::newRow("anything else") << QByteArray(R"({"friendship_status":"rejected"})") << "";
    }

    void friendshipLabels()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, label);
        QCOMPARE(UserSearchResultModel::statusLabel(QJsonDocument::fromJson(user).object()), label);
    }

    void theRequestsBannerOpensTheSheet()
    {
        open();
        // This call and the reminder below go out through the fixture's seams, which record them
        // in place of opening a real sheet or dialog. The reminder gets the friend's id and name,
        // looked up from the row.
        m_page->showFriendRequests();
        QCOMPARE(m_fx->seams->requestSheets, 1);
        m_page->showFriendReminder(0);
        QCOMPARE(m_fx->seams->reminders, (QList<QPair<qint64, QString>>{{7, QStringLiteral("小红")}}));
    }
};

QTEST_MAIN(TestFriendsPageState)
#include "tst_friends_page_state.moc"
