// The social centre, the friend-request sheet, the guestbook wall and the
// sticky-note composer against the test server, with their dialogs and the
// picture library answered by doubles.

#include "core/async.h"
#include "core/theme_palette.h"
#include "guestbook_fakes.h"
#include "social/friend_requests_sheet.h"
#include "social/friends_page_state.h"
#include "social/guestbook_page_state.h"
#include "social/social_center_page_state.h"
#include "social/sticky_note_composer.h"
#include "social_fakes.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// The paths are written without the "/ai" base. m_fx->api.route() takes them as they stand, while
// server.addRoute(), addHandler() and requests() work on the full path, so "/ai" is put in front
// for those. A route added to the server without it would not meet the page's request.
const QString kProfile = QStringLiteral("/api/user/profile");
const QString kRequests = QStringLiteral("/api/social/friends/requests");
const QString kFriends = QStringLiteral("/api/social/friends/list");
const QString kConversations = QStringLiteral("/api/social/messages/conversations");
const QString kUnread = QStringLiteral("/api/social/guestbook/unread-count");
const QString kConfig = QStringLiteral("/api/social/guestbook/config");
const QString kList = QStringLiteral("/api/social/guestbook/list-v2");
const QString kViewed = QStringLiteral("/api/social/guestbook/mark-viewed");
const QString kPost = QStringLiteral("/api/social/guestbook/post-v2");
const QString kDelete = QStringLiteral("/api/social/guestbook/delete");
const QString kReaction = QStringLiteral("/api/social/guestbook/reaction");
const QString kUpload = QStringLiteral("/api/image/upload");
// How long an answer may take in a sanitizer build on a loaded machine.
constexpr int kAnswerMs = 10000;

// Two notes on the wall of user 3, with awkward values on purpose. Note 41 has a colour that is no
// hex code, a rotation of "NaN", a reaction without a count and a reply without an author's name.
// Note 42 is the user's own, and has neither colour, reactions nor replies.
// wallOpensMarksViewedOnceAndReadsItsRoles reads what the model makes of them.
const QByteArray
    kNotes("{\"messages\":["
           "{\"id\":41,\"author_id\":5,\"owner_id\":3,\"author_username\":\"小红\",\"content\":\"早上好\","
           "\"bg_color\":\"pink\",\"rotation\":\"NaN\",\"mood_tag\":\"happy\","
           "\"reactions\":{\"like\":{\"count\":2},\"wow\":{}},"
           "\"replies\":[{\"id\":61,\"author_id\":9,\"content\":\"你好\"}]},"
           "{\"id\":42,\"author_id\":3,\"owner_id\":3,\"author_username\":\"我\",\"rotation\":\"-2.5\"}]}");

} // namespace

// The tests drive the page states directly, without QML, and follow them by two kinds of wait.
// qWaitFor runs the event loop until something has happened; a short qWait gives time for
// something that must not happen, before a count is checked. Without the second kind, "no request
// went out" would hold merely because the loop had not run.
class TestGuestbookPages : public QObject
{
    Q_OBJECT

private:
    // The pages hold plain pointers into this fixture: the api, the clock, the message bar and the
    // navigator. They are locals of the tests, so they are gone before cleanup() resets it. A page
    // kept in a member would outlive what it points to.
    std::unique_ptr<SocialFixture> m_fx;
    // One object stands in for both the guestbook's dialogs and the friend selector. The test
    // keeps its own share of it to see what was opened and to answer it, in any order, by the
    // number of the opening.
    std::shared_ptr<ScriptedGuestbookDialogs> m_dialogs;
    std::shared_ptr<FakeImagePicker> m_images;
    // Lives as long as the test object, so its files stay from one test to the next, unlike the
    // fixture. Tests that need a missing file use names picture() is not asked to create, such as
    // "gone.jpg".
    QTemporaryDir m_dir;

    // Counts what the server has recorded for one path. The query does not matter to the match:
    // the list goes out with "?limit=50&offset=0&owner_id=3" and is still found under kList. A
    // request counts as soon as the server has it, which is before the page has read the answer.
    int requestsTo(const QString &path) const
    {
        return int(m_fx->api.server.requests(QStringLiteral("/ai") + path).size());
    }
    QList<RecordedRequest> sent(const QString &path) const
    {
        return m_fx->api.server.requests(QStringLiteral("/ai") + path);
    }
    // Puts together what the page constructors take. The order of the values is the order of the
    // struct's fields. All but the social services are pointers to things the fixture owns, so a
    // setup is worth nothing after cleanup().
    SocialPageSetup setup() const
    {
        return {m_fx->api.api.get(), &m_fx->api.clock, &m_fx->messageBar, &m_fx->navigator, m_fx->social, nullptr};
    }
    // A picture file that exists, so its upload can be sent.
    QString picture(const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("jpeg bytes");
        return path;
    }

    // Gives a wall that has been started but not loaded: its answers arrive only when the event
    // loop runs, so the caller has to wait before reading the notes. The model tester is attached
    // before start() so that it sees the first rows come in, and it is a child of the wall so that
    // it goes with it.
    std::unique_ptr<GuestbookPageState> openWall()
    {
        auto wall = std::make_unique<GuestbookPageState>(setup());
        new QAbstractItemModelTester(wall->notes(), QAbstractItemModelTester::FailureReportingMode::QtTest, wall.get());
        wall->start();
        return wall;
    }

    // Opens the composer for the wall of user 3, the same id the profile route gives. As with
    // openWall(), the configuration and the friends are still on their way on return. The doubles
    // for the picture library and the dialogs are handed over in the constructor.
    std::unique_ptr<PostStickyNotePageState> openComposer()
    {
        auto composer = std::make_unique<PostStickyNotePageState>(
            PostStickyNotePageState::Setup{setup(), {m_images, m_dialogs}}, 3);
        new QAbstractItemModelTester(composer->pictures(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     composer.get());
        composer->start();
        return composer;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_fx = std::make_unique<SocialFixture>();
        QVERIFY(m_fx->start());
        m_dialogs = std::make_shared<ScriptedGuestbookDialogs>();
        m_images = std::make_shared<FakeImagePicker>();
        // The doubles have to be in place before a page is built from setup(), since the pages
        // open their dialogs and the picture library through these services.
        m_fx->social->guestbook = m_dialogs;
        m_fx->social->friendSelector = m_dialogs;
        m_fx->social->noteImages = m_images;
        // From here on the answers of an ordinary server, for user 3 with the dark theme. A test
        // that needs something else routes the same path again before it opens its page. The
        // configuration includes the colour "rosa", which cannot be read and must not turn up
        // among the swatches.
        m_fx->api.route("GET", kProfile, 200, "{\"user\":{\"id\":3,\"theme\":\"dark\"}}");
        m_fx->api.route(
            "GET", kConfig, 200,
            "{\"mood_tags\":{\"happy\":{\"emoji\":\"😊\",\"label\":\"开心\"}},\"bg_colors\":[\"#FFF9C4\",\"rosa\",\"#E1BEE7\"],"
            "\"reaction_types\":{\"like\":\"👍\",\"love\":\"❤️\"}}");
        m_fx->api.route("GET", kList, 200, kNotes);
        m_fx->api.route("POST", kViewed, 200, "{}");
        m_fx->api.route("POST", kPost, 200, "{\"success\":true}");
        m_fx->api.route("POST", kReaction, 200, "{\"success\":true}");
        m_fx->api.route("POST", kDelete, 200, "{\"success\":true}");
    }

    void cleanup()
    {
        // A test may end with a dialog still open, as the one on the server's order does with its
        // reaction picker. Those are dismissed while the fixture is still there, and only then is
        // it taken down.
        m_dialogs->dismissAll();
        m_fx.reset();
    }

    // A wall left open tells its notes' and replies' times again as they
    // read otherwise, by one timer: "2分钟前" turns "3分钟前" on the minute.
    void theTimesFollowTheClock()
    {
        // The note is 150 s old, so it reads 2 minutes with 30 s left to the third. The reply is
        // 3590 s old, so it reads 59 minutes with 10 s left to the full hour. The two limits lie
        // apart, which lets the test see each change come alone.
        const QDateTime now = m_fx->api.clock.now();
        const QString posted = now.addSecs(-150).toUTC().toString(Qt::ISODate);
        const QString replied = now.addSecs(-3590).toUTC().toString(Qt::ISODate);
        m_fx->api.route("GET", kList, 200,
                        QStringLiteral("{\"messages\":[{\"id\":1,\"content\":\"a\",\"created_at\":\"%1\","
                                       "\"replies\":[{\"id\":2,\"content\":\"b\",\"created_at\":\"%2\"}]}]}")
                            .arg(posted, replied)
                            .toUtf8());
        auto wall = openWall();
        QVERIFY(QTest::qWaitFor([&] { return wall->notes()->rowCount() == 1; }));
        // A plain model index is good only while the rows stay as they are. The test does not
        // reload the wall, so one index can serve to the end.
        const QModelIndex note = wall->notes()->index(0);
        const auto label = [&] { return note.data(GuestbookNoteModel::TimeLabelRole).toString(); };
        const auto replyTime = [&] {
            return note.data(GuestbookNoteModel::RepliesRole).toList().constFirst().toMap().value("time").toString();
        };
        QCOMPARE(label(), QStringLiteral("2分钟前"));
        QCOMPARE(replyTime(), QStringLiteral("59分钟前"));
        // What the cards are told: the view reads a text again only then.
        QSignalSpy changed(wall->notes(), &QAbstractItemModel::dataChanged);
        // Counts the dataChanged signals that name both time roles. Other changes, such as the
        // mood after the configuration arrives, are not counted, nor would a signal with an empty
        // role list be.
        const auto timesTold = [&] {
            return std::count_if(changed.begin(), changed.end(), [](const QList<QVariant> &signal) {
                const QList<int> roles = signal.at(2).value<QList<int>>();
                return roles.contains(GuestbookNoteModel::TimeLabelRole)
                       && roles.contains(GuestbookNoteModel::RepliesRole);
            });
        };

        // The reply's hour comes first, 10 s on; the note's minute 30 s on.
        m_fx->api.timers->advance(9'000);
        QCOMPARE(timesTold(), 0);
        m_fx->api.timers->advance(1'000);
        QCOMPARE(timesTold(), 1);
        QCOMPARE(replyTime(), QStringLiteral("1小时前"));
        QCOMPARE(label(), QStringLiteral("2分钟前"));
        m_fx->api.timers->advance(20'000);
        QCOMPARE(timesTold(), 2);
        QCOMPARE(label(), QStringLiteral("3分钟前"));
        // No repeating timer is left running. The wall waits for the next moment at which a text
        // will change instead of ticking at a fixed pace.
        QCOMPARE(m_fx->api.timers->periodicCount(), 0);
    }

    // The back arrows: the composer goes with nothing posted (its post gives
    // true), then the centre goes too.
    void theBackArrowsLeaveThePages()
    {
        Navigator &navigator = m_fx->navigator;
        const auto view = [](const char *name) {
            return Route{QString::fromLatin1(name),
                         QUrl(QStringLiteral("qrc:/qt/qml/Marlow/social/%1.qml").arg(QLatin1String(name))),
                         {}};
        };
        // The stack is built as the app would have it, with a page under the composer and the
        // centre, so that each step back has somewhere to land and shows in the route names.
        navigator.clearAndPush(view("FriendsPage"));
        navigator.push(view("SocialCenterPage"));
        // The task ends when this page is popped, and gives the value it was popped with. It is
        // kept so that the test can tell a composer that was merely left, with an invalid
        // QVariant, from one that posted, with true.
        QCoro::Task<QVariant> composing = navigator.pushForResult(view("PostStickyNotePage"));
        SocialCenterPageState centre(setup());
        auto composer = openComposer();
        composer->goBack();
        QCOMPARE(navigator.routeNames(), (QStringList{"FriendsPage", "SocialCenterPage"}));
        QCOMPARE(awaitTask(std::move(composing)), QVariant());
        centre.goBack();
        QCOMPARE(navigator.routeNames(), QStringList{"FriendsPage"});
    }

    // The post's answer closes the composer with true while it is shown. Left
    // while the post is on the way, its view goes only at the end of the pop's
    // transition, so its state still sees the answer: it closes nothing then,
    // and the centre under it stays.
    void theComposerClosesOnceAfterItsPost_data()
    {
        QTest::addColumn<bool>("leftWhilePosting");
        QTest::newRow("stays: closes with true") << false;
        QTest::newRow("left while posting") << true;
    }

    void theComposerClosesOnceAfterItsPost()
    {
        QFETCH(bool, leftWhilePosting);
        Navigator &navigator = m_fx->navigator;
        const auto view = [](const char *name) {
            return Route{QString::fromLatin1(name),
                         QUrl(QStringLiteral("qrc:/qt/qml/Marlow/social/%1.qml").arg(QLatin1String(name))),
                         {}};
        };
        // The delay of 150 ms holds the answer back after the server has recorded the request.
        // That gap is where the test leaves the page; with an immediate answer the two cases could
        // not be told apart.
        ScriptedResponse slow = ScriptedResponse::json(200, "{\"success\":true}");
        slow.delayMs = 150;
        m_fx->api.route("POST", kPost, slow);
        navigator.clearAndPush(view("FriendsPage"));
        navigator.push(view("SocialCenterPage"));
        QCoro::Task<QVariant> composing = navigator.pushForResult(view("PostStickyNotePage"));
        auto composer = openComposer();
        composer->setText(QStringLiteral("今天很开心"));
        // post() is called for its task, which the test can await, while postNote() starts the
        // same thing and gives nothing back. The wait after it makes sure that the request is out
        // before the page is left.
        QCoro::Task<> posting = composer->post();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kPost) == 1; }));
        if (leftWhilePosting)
            composer->goBack();
        awaitTask(std::move(posting));
        // The same stack is expected in both rows. Had the answer closed a page after goBack()
        // already did, SocialCenterPage would be missing here. Only the result tells the rows
        // apart: true for the composer that stayed, nothing for the one that was left.
        QCOMPARE(navigator.routeNames(), (QStringList{"FriendsPage", "SocialCenterPage"}));
        QCOMPARE(awaitTask(std::move(composing)), leftWhilePosting ? QVariant() : QVariant(true));
    }

    // A note posted shows on the wall under the composer once, with the
    // message, whether the user stayed for the answer or left before it (the
    // composer's state still there at the answer, or already gone).
    void theWallShowsANotePostedFromAComposerLeftMeanwhile_data()
    {
        QTest::addColumn<bool>("leftWhilePosting");
        QTest::addColumn<bool>("composerGone");
        QTest::newRow("stayed for the answer") << false << false;
        QTest::newRow("left, composer still there") << true << false;
        QTest::newRow("left, composer gone") << true << true;
    }

    void theWallShowsANotePostedFromAComposerLeftMeanwhile()
    {
        QFETCH(bool, leftWhilePosting);
        QFETCH(bool, composerGone);
        auto wall = openWall();
        // Waits for the opening to be over, so that its list request is the first and the one
        // after the post must be the second.
        QVERIFY(QTest::qWaitFor([&] { return wall->wasViewed() && !wall->isLoading(); }));
        QCOMPARE(requestsTo(kList), 1);
        ScriptedResponse slow = ScriptedResponse::json(200, "{\"success\":true}");
        slow.delayMs = 150;
        m_fx->api.route("POST", kPost, slow);
        const QString centre = QStringLiteral("SocialCenterPage");
        m_fx->navigator.clearAndPush(
            Route{centre, QUrl(QStringLiteral("qrc:/qt/qml/Marlow/social/SocialCenterPage.qml")), {}});
        // The wall itself pushes the composer and so comes to wait for its end. The composer state
        // built below is made by the test, because no view is there to create it from the route.
        wall->openPostPage();
        QCOMPARE(m_fx->navigator.routeNames(), (QStringList{centre, "PostStickyNotePage"}));
        auto composer = openComposer();
        composer->setText(QStringLiteral("今天很开心"));
        composer->postNote();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kPost) == 1; }));
        if (leftWhilePosting)
            composer->goBack();
        // Destroys the state while its post is still on the way. The wall must learn of the new
        // note all the same, so the news cannot depend on the composer being alive when the answer
        // comes.
        if (composerGone)
            composer.reset();
        // The second list request is the wall's reload after the post. The longer limit covers the
        // delayed answer on a slow machine. The short wait further down then catches a second
        // reload, which would come if both the page's result and the post itself told the wall.
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 2; }, kAnswerMs));
        QCOMPARE(m_fx->messages().count(QStringLiteral("便签发布成功")), 1);
        QTest::qWait(50); // and only once
        QCOMPARE(requestsTo(kList), 2);
        QCOMPARE(m_fx->navigator.routeNames(), QStringList{centre});
    }

    // --- the centre

    void centreBadges_data()
    {
        // The expected badges are texts, and an empty text means no badge. That is why the zero
        // row wants "" and not "0". The number 120 is shown in full instead of being cut to
        // something like "99+".
        QTest::addColumn<QByteArray>("requests");
        QTest::addColumn<QByteArray>("unread");
        QTest::addColumn<QString>("friendsBadge");
        QTest::addColumn<QString>("guestbookBadge");
        QTest::newRow("3 and 120, no cap") << QByteArray("{\"requests\":[{\"id\":1},{\"id\":2},{\"id\":3}]}")
                                           << QByteArray("{\"success\":true,\"unread_count\":120}") << "3"
                                           << "120";
        QTest::newRow("zeros: bare icons")
            << QByteArray("{\"requests\":[]}") << QByteArray("{\"success\":true,\"unread_count\":0}") << ""
            << "";
        // The server names 7 unread notes but refuses with its flag, so the guestbook counts as 0
        // and shows nothing. The friends badge comes from another request and keeps its 1.
        QTest::newRow("unread refused counts 0")
            << QByteArray("{\"requests\":[{\"id\":1}]}") << QByteArray("{\"success\":false,\"unread_count\":7}") << "1"
            << "";
    }

    void centreBadges()
    {
        QFETCH(QByteArray, requests);
        QFETCH(QByteArray, unread);
        QFETCH(QString, friendsBadge);
        QFETCH(QString, guestbookBadge);
        m_fx->api.route("GET", kRequests, 200, requests);
        m_fx->api.route("GET", kUnread, 200, unread);
        SocialCenterPageState centre(setup());
        // The spy is attached before start() so that it cannot miss the signal. Waiting for a size
        // of one also shows that both counts are told together: after that single signal both
        // badges can be read.
        QSignalSpy badges(&centre, &SocialCenterPageState::badgesChanged);
        centre.start();
        QVERIFY(QTest::qWaitFor([&] { return badges.size() == 1; }));
        QCOMPARE(centre.friendsBadge(), friendsBadge);
        QCOMPARE(centre.guestbookBadge(), guestbookBadge);
        QCOMPARE(centre.primaryColor(), ThemePalette::forKey(QStringLiteral("dark")).primary);
    }

    void centreTabTapsAndFailures()
    {
        m_fx->api.route("GET", kProfile, 500, "{}");
        // Answers are used up in order: the opening gets one friend request, the reload a 500.
        // This goes to the server directly, hence the "/ai" in front.
        m_fx->api.server.addRoute("GET", QStringLiteral("/ai") + kRequests,
                                  QList<ScriptedResponse>{
                                      ScriptedResponse::json(200, "{\"requests\":[{\"id\":1}]}"),
                                      ScriptedResponse::json(500, "{}"),
                                  });
        m_fx->api.route("GET", kUnread, 200, "{\"success\":true,\"unread_count\":4}");
        SocialCenterPageState centre(setup());
        QSignalSpy badges(&centre, &SocialCenterPageState::badgesChanged);
        centre.start();
        QVERIFY(QTest::qWaitFor([&] { return badges.size() == 1 && requestsTo(kProfile) == 1; }));
        QTest::qWait(20); // room for the failed profile to land: it changes nothing
        // No profile: the light colours.
        QCOMPARE(centre.gradientStart(), ThemePalette::forKey(QStringLiteral("light")).gradientStart);

        centre.selectTab(1);
        QCOMPARE(centre.currentTab(), 1);
        QTest::qWait(20); // the guestbook tab reloads nothing, even later
        QCOMPARE(requestsTo(kRequests), 1);

        // Clears the badge of 4 at once. No request is made for it: further down, the unread count
        // has still been asked for just once.
        centre.handleGuestbookViewed();
        QCOMPARE(centre.guestbookBadge(), QString());

        // The friends tab reloads; a failing request list keeps the counts.
        centre.selectTab(0);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kRequests) == 2; }));
        QTest::qWait(20); // room for the refused reload to land: it changes nothing
        QCOMPARE(centre.currentTab(), 0);
        QCOMPARE(centre.friendsBadge(), QStringLiteral("1"));
        // Still the one request from the opening: the refused reload did not go on to ask for the
        // unread count.
        QCOMPARE(requestsTo(kUnread), 1);
        // Tab 0 is already the current one, and tapping it loads again all the same. The reload
        // hangs on the tap, not on a change of tab.
        centre.selectTab(0);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kRequests) == 3; }));
    }

    // --- friend requests

    void requestSheetAcceptsAndStaysOpenOnFailure()
    {
        m_fx->api.route("GET", kFriends, 200, "{\"friends\":[]}");
        // The first request has no name, so the sheet must fill in "未知用户" with the initial "U".
        // Its time is plain text and is shown as it came.
        m_fx->api.route("GET", kRequests, 200,
                        "{\"requests\":[{\"id\":31,\"requested_at\":\"昨天\"},{\"id\":32,\"username\":\"王五\"}]}");
        m_fx->api.route("GET", kConversations, 200, "{\"conversations\":[]}");
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/accept"), 200, "{\"success\":true}");
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/reject"), 404, "{\"message\":\"请求不存在\"}");
        FriendsPageState friends(setup());
        friends.start();
        QVERIFY(QTest::qWaitFor([&] { return !friends.isLoading(); }));

        // The sheet sends nothing by itself: it calls back into the page, which does the request,
        // the message and the reload. The callback holds the page by reference, so the page is
        // declared first and thereby destroyed after the sheet.
        FriendRequestsSheetState sheet(
            friends.friendRequests(), m_fx->api.api.get(),
            [&friends](qint64 id, bool accept) { return friends.answerFriendRequest(id, accept); });
        const QVariantMap first = sheet.requests().at(0).toMap();
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("未知用户"));
        QCOMPARE(first.value(QStringLiteral("initial")).toString(), QStringLiteral("U"));
        QCOMPARE(first.value(QStringLiteral("requestedAt")).toString(), QStringLiteral("昨天"));

        // A refusal leaves the sheet unanswered, so that the user can try again, and the friends
        // list is not loaded a second time. The message shows the server's text inside the
        // wrapping texts of the api and the page.
        sheet.reject(32);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(QStringLiteral("/api/social/friends/reject")) == 1; }));
        // The refusal is read after the request is seen: wait for its message.
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_fx->messages().contains(QStringLiteral("操作失败: Exception: 网络错误: Exception: 请求不存在")),
            qPrintable(m_fx->messages().join(QLatin1Char('|'))), kAnswerMs);
        QVERIFY(!sheet.answered());
        QCOMPARE(requestsTo(kFriends), 1);

        // The id tapped in the sheet goes out under the key "friendship_id". On success the sheet
        // answers and the page loads its friends again, which takes the number of list requests
        // from 1 to 2.
        sheet.accept(31);
        QVERIFY(QTest::qWaitFor([&] { return sheet.answered(); }));
        QCOMPARE(sent(QStringLiteral("/api/social/friends/accept")).constFirst().body,
                 QByteArray("{\"friendship_id\":31}"));
        QVERIFY(m_fx->messages().contains(QStringLiteral("已接受好友请求")));
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kFriends) == 2; }));
    }

    // Closed while an answer is sent, or tapped again: the closing waits for
    // the server, the second tap sends nothing, and an answer that went
    // through still closes the sheet with its reload.
    void requestSheetWaitsForItsAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("done");
        QTest::newRow("accepted") << 200 << true;
        QTest::newRow("refused: closed then") << 404 << false;
    }

    void requestSheetWaitsForItsAnswer()
    {
        QFETCH(int, status);
        QFETCH(bool, done);
        m_fx->api.route("GET", kFriends, 200, "{\"friends\":[]}");
        m_fx->api.route("GET", kRequests, 200, "{\"requests\":[{\"id\":31,\"username\":\"王五\"}]}");
        m_fx->api.route("GET", kConversations, 200, "{\"conversations\":[]}");
        // Both rows get the same body and differ in the status alone: the 404 is a refusal
        // although its body says "success": true.
        ScriptedResponse slow = ScriptedResponse::json(status, "{\"success\":true,\"message\":\"请求不存在\"}");
        slow.delayMs = 150;
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/accept"), slow);
        FriendsPageState friends(setup());
        friends.start();
        QVERIFY(QTest::qWaitFor([&] { return !friends.isLoading(); }));

        FriendRequestsSheetState sheet(
            friends.friendRequests(), m_fx->api.api.get(),
            [&friends](qint64 id, bool accept) { return friends.answerFriendRequest(id, accept); });
        sheet.accept(31);
        // Busy is set within the call to accept(), before the request is out. There is no moment
        // for a second tap to slip in between the two.
        QVERIFY(sheet.busy());
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(QStringLiteral("/api/social/friends/accept")) == 1; }));
        sheet.accept(31);
        sheet.reject(31);
        // Closing is remembered instead of carried out, as the next check shows. Once the answer
        // is there it takes effect: the refused row closes now, while in the test before this one,
        // where nobody asked to close, a refusal left the sheet open.
        sheet.dismiss();
        QVERIFY(!sheet.answered());
        QVERIFY(QTest::qWaitFor([&] { return sheet.answered(); }));
        QVERIFY(!sheet.busy());
        // True tells the opener that a request was accepted; an empty optional means that the
        // sheet was closed without a result. The counts below show that neither of the extra taps
        // was kept and sent later.
        QCOMPARE(sheet.answer()->result(), done ? std::optional<QVariant>(true) : std::nullopt);
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/accept")), 1);
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/reject")), 0);
        QCOMPARE(m_fx->messages().contains(QStringLiteral("已接受好友请求")), done);
    }

    // Tapped again once the sheet answered (a double click while it slides
    // away, or a tap after it was closed): no request goes out, no reload.
    void requestSheetAnswersOnce_data()
    {
        QTest::addColumn<bool>("acceptFirst");
        QTest::addColumn<int>("accepts");
        QTest::newRow("accepted, then tapped again") << true << 1;
        QTest::newRow("closed, then tapped") << false << 0;
    }

    // Brings the sheet to its end in one of two ways, by an accepted request or by closing it, and
    // then taps both buttons. From there on the two rows must behave alike: the counts may not
    // rise any more.
    void requestSheetAnswersOnce()
    {
        QFETCH(bool, acceptFirst);
        QFETCH(int, accepts);
        m_fx->api.route("GET", kFriends, 200, "{\"friends\":[]}");
        m_fx->api.route("GET", kRequests, 200, "{\"requests\":[{\"id\":31,\"username\":\"王五\"}]}");
        m_fx->api.route("GET", kConversations, 200, "{\"conversations\":[]}");
        ScriptedResponse slow = ScriptedResponse::json(200, "{\"success\":true}");
        slow.delayMs = 150;
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/accept"), slow);
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/reject"), 200, "{\"success\":true}");
        FriendsPageState friends(setup());
        friends.start();
        QVERIFY(QTest::qWaitFor([&] { return !friends.isLoading(); }));

        FriendRequestsSheetState sheet(
            friends.friendRequests(), m_fx->api.api.get(),
            [&friends](qint64 id, bool accept) { return friends.answerFriendRequest(id, accept); });
        if (acceptFirst) {
            sheet.accept(31);
            QVERIFY(QTest::qWaitFor([&] { return sheet.answered(); }));
            QCOMPARE(sheet.answer()->result(), std::optional<QVariant>(true));
        } else {
            // With no answer on the way, dismiss() takes effect at once, in contrast to the test
            // above where it had to wait.
            sheet.dismiss();
            QVERIFY(sheet.answered());
        }
        // The page loaded its friends once on opening, and once more only if a request was
        // accepted: 2 in the first row, 1 in the second. Waiting for this first keeps the page's
        // own reload from being taken for a stray one.
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kFriends) == 1 + accepts; }));
        sheet.accept(31);
        sheet.reject(31);
        // Nothing is to come; wait past the slow answer for a stray request.
        QTest::qWait(300);
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/accept")), accepts);
        QCOMPARE(requestsTo(QStringLiteral("/api/social/friends/reject")), 0);
        QCOMPARE(requestsTo(kFriends), 1 + accepts);
    }

    // --- the wall

    void wallOpensMarksViewedOnceAndReadsItsRoles()
    {
        auto wall = openWall();
        // The spy can be attached after the wall was started, since the answers come through the
        // event loop, which does not run before the wait below.
        QSignalSpy viewed(wall.get(), &GuestbookPageState::viewed);
        QVERIFY(QTest::qWaitFor([&] { return viewed.size() == 1; }));
        QCOMPARE(requestsTo(kList), 1);
        // The owner in the query is the id from the profile, 3. The wall therefore has to have the
        // profile before it can ask for its list.
        QCOMPARE(sent(kList).constFirst().path,
                 QStringLiteral("/ai") + kList + QStringLiteral("?limit=50&offset=0&owner_id=3"));
        QVERIFY(!wall->isLoading());
        QVERIFY(wall->canPost());

        GuestbookNoteModel *notes = wall->notes();
        QCOMPARE(notes->rowCount(), 2);
        const QModelIndex first = notes->index(0);
        // "pink" is a name QColor would know, yet the note gets the pale yellow #FFF9C4: a colour
        // has to be written as a hex code to be used. In the same way "NaN" turns into a rotation
        // of 0, while "-2.5" on the second note is read as a number.
        QCOMPARE(first.data(GuestbookNoteModel::ColorRole).value<QColor>(), QColor(0xFF, 0xF9, 0xC4));
        QCOMPARE(first.data(GuestbookNoteModel::RotationRole).toDouble(), 0.0);
        QCOMPARE(first.data(GuestbookNoteModel::MoodEmojiRole).toString(), QStringLiteral("😊"));
        // The author is user 5, but the note hangs on the user's own wall, so the menu offers to
        // delete it and not to report it.
        QCOMPARE(first.data(GuestbookNoteModel::MenuLabelRole).toString(), QStringLiteral("删除便签"));
        const QVariantList chips = first.data(GuestbookNoteModel::ReactionsRole).toList();
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips.at(0).toMap().value(QStringLiteral("emoji")).toString(), QStringLiteral("👍"));
        QCOMPARE(chips.at(0).toMap().value(QStringLiteral("count")).toLongLong(), 2);
        // The configuration has no emoji for "wow", so the chip shows the name of the type. Its
        // entry is an empty object and counts as 0; the chip stays on the note nonetheless.
        QCOMPARE(chips.at(1).toMap().value(QStringLiteral("emoji")).toString(), QStringLiteral("wow"));
        QCOMPARE(chips.at(1).toMap().value(QStringLiteral("count")).toLongLong(), 0);
        const QVariantMap reply = first.data(GuestbookNoteModel::RepliesRole).toList().constFirst().toMap();
        QCOMPARE(reply.value(QStringLiteral("author")).toString(), QStringLiteral("未知用户"));
        // The reply was written by user 9. The owner of the wall may delete it, so pressing it
        // does not lead to a report.
        QCOMPARE(reply.value(QStringLiteral("pressAction")).toString(), QStringLiteral("delete"));
        QCOMPARE(notes->index(1).data(GuestbookNoteModel::RotationRole).toDouble(), -2.5);

        wall->reload();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 2 && !wall->isLoading(); }));
        QTest::qWait(20); // the reload marks nothing, even later
        QCOMPARE(requestsTo(kViewed), 1);
        QCOMPARE(viewed.size(), 1);
    }

    void wallMarksAnEmptyListViewedAndShowsAListFailure()
    {
        // An empty wall has to be marked as viewed too, or its signal would not come and the badge
        // of the centre would stay. The second answer then fails, and a failed list tells the user
        // with a message.
        m_fx->api.server.addRoute("GET", QStringLiteral("/ai") + kList,
                                  QList<ScriptedResponse>{ScriptedResponse::json(200, "{\"messages\":[]}"),
                                                          ScriptedResponse::json(500, "{}")});
        auto wall = openWall();
        QSignalSpy viewed(wall.get(), &GuestbookPageState::viewed);
        QVERIFY(QTest::qWaitFor([&] { return viewed.size() == 1; }));
        wall->reload();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 2 && !wall->isLoading(); }));
        QVERIFY(
            m_fx->messages().contains(QStringLiteral("加载失败: Exception: 网络错误: Exception: 获取便签列表失败")));
    }

    void aFailedProfileShowsTheErrorViewAndRetryLoads()
    {
        m_fx->api.server.addRoute("GET", QStringLiteral("/ai") + kProfile,
                                  QList<ScriptedResponse>{ScriptedResponse::json(500, "{}"),
                                                          ScriptedResponse::json(200, "{\"user\":{\"id\":3}}")});
        auto wall = openWall();
        QVERIFY(QTest::qWaitFor([&] { return wall->profileFailed(); }));
        QTest::qWait(20); // the opening is over: no list is asked for, even later
        // Without a profile there is no user id, so the wall has no owner to post to.
        // openPostPage() does nothing then, which shows in the empty navigator.
        QVERIFY(!wall->canPost());
        QCOMPARE(requestsTo(kList), 0);
        wall->openPostPage();
        QCOMPARE(m_fx->navigator.depth(), 0);

        wall->retry();
        // The flag falls within retry() itself, so the error view gives way at once and not first
        // when the new profile arrives. From there the opening runs to its end as usual, with the
        // list and the right to post.
        QVERIFY(!wall->profileFailed());
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 1 && !wall->isLoading(); }));
        QVERIFY(wall->canPost());
        QCOMPARE(wall->notes()->rowCount(), 2);
    }

    void replyGoesToTheNotesAuthor()
    {
        auto wall = openWall();
        QVERIFY(QTest::qWaitFor([&] { return wall->wasViewed(); }));
        wall->showReplyDialog(0);
        QCOMPARE(m_dialogs->replies.openCount(), 1);
        // The dialog is told the key of the theme. It has no other colours to go by, and
        // replyDialogRules looks at what it makes of the key.
        QCOMPARE(m_dialogs->replies.opened.constFirst().request, QStringLiteral("dark"));
        m_dialogs->replies.answer(0, QStringLiteral("谢谢"));
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kPost) == 1; }));
        // Row 0 is note 41, written by user 5 on the wall of user 3. The reply goes to owner 5,
        // the author, and not to the owner of the wall; the parent 41 ties it to the note. The
        // remaining keys are those of a plain posting.
        QCOMPARE(
            sent(kPost).constFirst().body,
            QByteArray("{\"owner_id\":5,\"content\":\"谢谢\",\"mood_tag\":null,\"bg_color\":null,\"image_id\":null,"
                       "\"image_ids\":null,\"is_public\":true,\"parent_id\":41}"));
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 2; }));
        QVERIFY(m_fx->messages().contains(QStringLiteral("回复成功")));

        // A dismissed dialog sends nothing.
        wall->showReplyDialog(1);
        // The dialogs are numbered by their opening: 0 was answered above, so this one is 1.
        m_dialogs->replies.dismiss(1);
        QTest::qWait(20); // nothing is sent, even later
        QCOMPARE(requestsTo(kPost), 1);
    }

    void replyDialogRules()
    {
        ReplyDialogState dark(QStringLiteral("dark"));
        QCOMPARE(dark.textColor(), QColor(Qt::white));
        // The field is filled to match its text, whatever the desktop's dialog colour.
        QVERIFY(dark.fieldColor().lightness() < 100);
        ReplyDialogState light(QStringLiteral("light"));
        QVERIFY(light.textColor().lightness() < 100);
        QVERIFY(light.fieldColor().lightness() > 200);

        // A text of blanks does not answer the dialog, which stays open. With a real text the
        // blank in front is kept while typing, so " 好" plus the emoji reads " 好👍" in the field,
        // and is trimmed only on sending, to "好👍".
        light.setText(QStringLiteral("   "));
        light.send();
        QVERIFY(!light.answered());
        light.setText(QStringLiteral(" 好"));
        light.appendEmoji(QStringLiteral("👍"));
        QCOMPARE(light.text(), QStringLiteral(" 好👍"));
        light.send();
        QVERIFY(light.answered());
        QCOMPARE(light.answer()->result(), std::optional<QVariant>(QStringLiteral("好👍")));
    }

    void reactionsFromChipAndPicker()
    {
        // The first reaction is taken and the second refused, so one test sees both the reload
        // after a success and the message without a reload after a failure.
        m_fx->api.server.addRoute("POST", QStringLiteral("/ai") + kReaction,
                                  QList<ScriptedResponse>{ScriptedResponse::json(200, "{}"),
                                                          ScriptedResponse::json(400, "{\"message\":\"已回应\"}")});
        auto wall = openWall();
        QVERIFY(QTest::qWaitFor([&] { return wall->wasViewed(); }));
        // A chip sends the type of its own entry. "wow" is not in the configuration's table and
        // goes out regardless, so the table limits what the picker offers and not what can be
        // sent.
        wall->addReaction(0, QStringLiteral("wow"));
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 2; }));
        QCOMPARE(sent(kReaction).constFirst().body, QByteArray("{\"message_id\":41,\"reaction_type\":\"wow\"}"));

        wall->showReactionPicker(1);
        QCOMPARE(m_dialogs->pickers.openCount(), 1);
        // The picker gets pairs of type and emoji from the configuration. The test answers with
        // the type, "love", and that is what goes into the request, with the id 42 of the note in
        // row 1.
        const QList<QPair<QString, QString>> types = m_dialogs->pickers.opened.constFirst().request;
        QCOMPARE(types.size(), 2);
        QCOMPARE(types.at(0), qMakePair(QStringLiteral("like"), QStringLiteral("👍")));
        m_dialogs->pickers.answer(0, QStringLiteral("love"));
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kReaction) == 2; }));
        QCOMPARE(sent(kReaction).at(1).body, QByteArray("{\"message_id\":42,\"reaction_type\":\"love\"}"));
        QVERIFY(QTest::qWaitFor([&] {
            return m_fx->messages().contains(QStringLiteral("添加表情失败: Exception: 网络错误: Exception: 已回应"));
        }));
        QTest::qWait(20); // the refused reaction reloads nothing, even later
        // The two list requests are the opening's and the one after the first reaction.
        QCOMPARE(requestsTo(kList), 2);
    }

    // The server's key order is the order shown: the chips, the picker's
    // tiles and the composer's moods, though none of them is sorted.
    void tablesShowInTheOrderTheServerWroteThem()
    {
        // Each table is out of alphabetical order. The note's own table is also written otherwise
        // than the configuration's: wow, love, like against wow, like, love. The chips must follow
        // the first and the picker the second, so a mix-up of the two fails as clearly as sorting
        // would.
        m_fx->api.route("GET", kConfig, 200,
                        "{\"mood_tags\":{\"sad\":{\"emoji\":\"😢\"},\"happy\":{\"emoji\":\"😊\"},"
                        "\"angry\":{\"emoji\":\"😠\"}},"
                        "\"reaction_types\":{\"wow\":\"😮\",\"like\":\"👍\",\"love\":\"❤️\"}}");
        m_fx->api.route("GET", kList, 200,
                        "{\"messages\":[{\"id\":41,\"author_id\":5,\"mood_tag\":\"happy\","
                        "\"reactions\":{\"wow\":{\"count\":1},\"love\":{},\"like\":{\"count\":2}}}]}");
        const auto keysOf = [](const QVariantList &entries, const QString &key) {
            QStringList keys;
            for (const QVariant &entry : entries)
                keys << entry.toMap().value(key).toString();
            return keys;
        };
        const QStringList written{QStringLiteral("wow"), QStringLiteral("love"), QStringLiteral("like")};

        auto wall = openWall();
        // The configuration has come once the note shows its mood.
        QVERIFY(QTest::qWaitFor([&] {
            return wall->notes()->rowCount() == 1
                   && wall->notes()->index(0).data(GuestbookNoteModel::MoodEmojiRole).toString() == QStringLiteral("😊");
        }));
        QCOMPARE(
            keysOf(wall->notes()->index(0).data(GuestbookNoteModel::ReactionsRole).toList(), QStringLiteral("type")),
            written);
        wall->showReactionPicker(0);
        QCOMPARE(m_dialogs->pickers.openCount(), 1);
        QStringList tiles;
        // Type and emoji are joined into one text, so a single comparison checks both the order of
        // the tiles and that each type kept its own emoji.
        for (const auto &[type, emoji] : m_dialogs->pickers.opened.constFirst().request)
            tiles << type + emoji;
        QCOMPARE(tiles, (QStringList{QStringLiteral("wow😮"), QStringLiteral("like👍"), QStringLiteral("love❤️")}));

        auto composer = openComposer();
        QVERIFY(QTest::qWaitFor([&] { return !composer->configLoading(); }));
        QCOMPARE(keysOf(composer->moodTags(), QStringLiteral("key")),
                 (QStringList{QStringLiteral("sad"), QStringLiteral("happy"), QStringLiteral("angry")}));
    }

    void deletingAsksFirstAndReportingOpensTheReport()
    {
        // The user is 3, and the two notes differ in whose wall they hang on. Note 50 belongs to
        // the wall of 9, so the user may only report it and its reply. Note 51 hangs on the user's
        // own wall, where both it and the reply by user 8 may be deleted.
        m_fx->api.route(
            "GET", kList, 200,
            "{\"messages\":[{\"id\":50,\"author_id\":5,\"owner_id\":9,\"replies\":[{\"id\":70,\"author_id\":8}]},"
            "{\"id\":51,\"author_id\":5,\"owner_id\":3,\"replies\":[{\"id\":71,\"author_id\":8}]}]}");
        auto wall = openWall();
        QVERIFY(QTest::qWaitFor([&] { return wall->wasViewed(); }));

        // Someone else's reply on someone else's wall: reported.
        wall->pressReply(0, 0);
        QCOMPARE(m_fx->dialogs->reports.openCount(), 1);
        QCOMPARE(m_fx->dialogs->reports.opened.constFirst().request.title, QStringLiteral("举报回复"));
        QCOMPARE(m_fx->dialogs->reports.opened.constFirst().request.targetId, qint64(70));
        // Someone else's note elsewhere: its menu reports.
        wall->chooseMenuAction(0);
        QCOMPARE(m_fx->dialogs->reports.opened.at(1).request.title, QStringLiteral("举报留言"));

        // Someone else's reply on the user's own wall: deleted after the question.
        wall->pressReply(1, 0);
        QCOMPARE(m_fx->dialogs->confirms.openCount(), 1);
        const ConfirmRequest asked = m_fx->dialogs->confirms.opened.constFirst().request;
        QCOMPARE(asked.title, QStringLiteral("确认删除"));
        // The question is the same for a reply as for a note: it speaks of a note although a reply
        // was pressed.
        QCOMPARE(asked.text, QStringLiteral("确定要删除这张便签吗？"));
        QCOMPARE(asked.confirmText, QStringLiteral("删除"));
        m_fx->dialogs->confirms.answer(0, false);
        QTest::qWait(20); // a cancel deletes nothing, even later
        QCOMPARE(requestsTo(kDelete), 0);

        wall->chooseMenuAction(1);
        // Answers the second question; the one answered with no was number 0. The list is loaded
        // again after the deletion, and the id sent is that of the note, 51.
        m_fx->dialogs->confirms.answer(1, true);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 2; }));
        QCOMPARE(sent(kDelete).constFirst().body, QByteArray("{\"message_id\":51}"));
        QVERIFY(m_fx->messages().contains(QStringLiteral("已删除")));
    }

    // Pressed again while a slow deletion runs, a note asks nothing more and
    // the user reads "已删除" alone, not a failure on the note just gone.
    void aNoteBeingDeletedIsNotDeletedTwice()
    {
        m_fx->api.route("GET", kList, 200, "{\"messages\":[{\"id\":51,\"author_id\":5,\"owner_id\":3}]}");
        auto wall = openWall();
        // The user's id is waited for as well, because the menu's action depends on it: only the
        // owner of the wall or the author gets to delete.
        QVERIFY(QTest::qWaitFor([&] { return wall->wasViewed() && !wall->isLoading() && wall->userId(); }));
        ScriptedResponse slow = ScriptedResponse::json(200, "{\"success\":true}");
        // The first deletion takes 300 ms, long enough for the presses below. The 404 queued
        // behind it is a trap: a second request would earn it and add a failure message, which the
        // last comparison would show.
        slow.delayMs = 300;
        m_fx->api.server.addRoute(
            "POST", QStringLiteral("/ai") + kDelete,
            QList<ScriptedResponse>{slow, ScriptedResponse::json(404, "{\"error\":\"not found\"}")});
        // Both asked before the first answer: only the first is sent.
        wall->chooseMenuAction(0);
        wall->chooseMenuAction(0);
        QCOMPARE(m_fx->dialogs->confirms.openCount(), 2);
        m_fx->dialogs->confirms.answer(0, true);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kDelete) == 1; }));
        // The second question was opened before anything was sent, so a check on opening alone
        // could not stop it. The wall has to look again, after the answer, at whether the note is
        // already being deleted.
        m_fx->dialogs->confirms.answer(1, true);
        // And pressed once more while it runs: nothing is asked.
        wall->chooseMenuAction(0);
        QCOMPARE(m_fx->dialogs->confirms.opened.size(), 2);
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kList) == 2; }));
        QTest::qWait(50);
        QCOMPARE(requestsTo(kDelete), 1);
        // The whole list of messages is compared, not just searched, so that any further text
        // counts against the wall.
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("已删除")});
    }

    void viewerStartsAtTheTappedPictureAndCannotSave()
    {
        // Pictures come in two forms: a list under "images", or one path under "image_path". Both
        // must open the viewer, the second with a single picture.
        m_fx->api.route("GET", kList, 200,
                        "{\"messages\":[{\"id\":1,\"images\":[{\"file_path\":\"a.png\"},{\"file_path\":\"b.png\"},"
                        "{\"file_path\":\"c.png\"}]},{\"id\":2,\"image_path\":\"d.png\"}]}");
        auto wall = openWall();
        QVERIFY(QTest::qWaitFor([&] { return wall->wasViewed(); }));
        wall->showImageViewer(0, 2);
        wall->showImageViewer(1, 0);
        QCOMPARE(m_dialogs->viewers.openCount(), 2);
        const ScriptedGuestbookDialogs::Viewer third = m_dialogs->viewers.opened.at(0).request;
        QCOMPARE(third.startIndex, 2);
        QCOMPARE(third.sources.size(), 3);
        // The server's relative "c.png" has become a full address under the "/ai" base, so the
        // viewer can load it without knowing the api.
        QVERIFY(third.sources.at(2).endsWith(QStringLiteral("/ai/c.png")));
        // The counter appears with three pictures and stays away with one. The states are built by
        // hand from what the dialog double was given, the download callback included.
        GuestbookImageViewerState three(third.sources, third.startIndex, third.download);
        QVERIFY(three.showsCounter());
        const ScriptedGuestbookDialogs::Viewer single = m_dialogs->viewers.opened.at(1).request;
        QVERIFY(!GuestbookImageViewerState(single.sources, single.startIndex, single.download).showsCounter());

        // The download reports its start and then its failure, as there is no path to save to.
        // Comparing the last two messages checks their order as well.
        three.download();
        QCOMPARE(
            m_fx->messages().mid(m_fx->messages().size() - 2),
            (QStringList{QStringLiteral("正在下载图片..."), QStringLiteral("下载失败: Exception: 无法获取保存路径")}));
    }

    // --- the composer

    void composerPostsWhatWasChosen()
    {
        // The middle friend has its id as text and no name. It still takes a row, with the name
        // "好友", but has no usable id.
        m_fx->api.route(
            "GET", kFriends, 200,
            "{\"friends\":[{\"friend_id\":7,\"friend_username\":\"小红\"},{\"friend_id\":\"8\"},{\"friend_id\":9}]}");
        m_fx->api.route("POST", kUpload, 200, "{\"image\":{\"id\":11,\"file_path\":\"a.jpg\"}}");
        auto composer = openComposer();
        QVERIFY(QTest::qWaitFor([&] { return !composer->configLoading() && requestsTo(kFriends) == 1; }));
        // The opening's friends give no sign of having come; a load of our
        // own, to its end, makes the list the selector opens with certain.
        awaitTask(composer->loadFriends());
        // An unreadable colour is no swatch, so it is never posted.
        QCOMPARE(composer->bgColors(), (QStringList{QStringLiteral("#FFF9C4"), QStringLiteral("#E1BEE7")}));
        // A colour that is not among the swatches is ignored, so the choice stays on the first
        // swatch, which is also what the composer starts with.
        composer->chooseColor(QStringLiteral("rosa"));
        QCOMPARE(composer->color(), QStringLiteral("#FFF9C4"));
        composer->chooseColor(QStringLiteral("#E1BEE7"));

        composer->tapMood(QStringLiteral("happy"));
        // The second tap on the same mood takes it back. The body at the end therefore has a null
        // for "mood_tag".
        composer->tapMood(QStringLiteral("happy"));
        QCOMPARE(composer->mood(), QString());

        composer->chooseVisibility(QStringLiteral("specific_friends"));
        QCOMPARE(m_dialogs->selectors.openCount(), 1);
        const ScriptedGuestbookDialogs::Selector selector = m_dialogs->selectors.opened.constFirst().request;
        QCOMPARE(selector.friends.size(), 3);
        QCOMPARE(selector.friends.at(0).name, QStringLiteral("小红"));
        QVERIFY(!selector.friends.at(1).id); // a text id cannot be ticked
        QCOMPARE(selector.friends.at(1).name, QStringLiteral("好友"));
        // The dialog's own state is built on the callback the composer passed, and each tick goes
        // to the composer at once. That is why dismissing the dialog loses nothing. The three
        // ticks give two friends: row 1 has no id, and rows 2 and 0 give 9 and then 7, the order
        // in which they are sent.
        FriendSelectorState dialog(selector.friends, selector.chosen, selector.toggled);
        dialog.setTicked(1, true);
        dialog.setTicked(2, true);
        dialog.setTicked(0, true);
        QCOMPARE(composer->specificDescription(), QStringLiteral("已选择 2 位好友"));
        m_dialogs->selectors.dismiss(0); // "取消" keeps the ticks

        m_images->libraryAnswers << QList<PickedImage>{{QStringLiteral("a.jpg"), picture(QStringLiteral("a.jpg"))}};
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kUpload) == 1 && !composer->uploading(); }));
        QCOMPARE(m_images->libraryRequests.constFirst(), qMakePair(true, true));

        composer->setText(QStringLiteral("  "));
        // A text of blanks is refused with a message before any request. The composer stays
        // usable, and the next try with real text goes out.
        composer->postNote();
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->messages().contains(QStringLiteral("请输入便签内容")), kAnswerMs);
        QTest::qWait(20); // and nothing is sent, even later
        QCOMPARE(requestsTo(kPost), 0);

        composer->setText(QStringLiteral("  今天很开心 "));
        composer->postNote();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kPost) == 1; }));
        // Brings the choices together: the text is trimmed, the single picture 11 goes out both as
        // "image_id" and within "image_ids", and the friends stand in the order they were ticked.
        // The owner 3 is the one given to openComposer().
        QCOMPARE(
            sent(kPost).constFirst().body,
            QByteArray(
                "{\"owner_id\":3,\"content\":\"今天很开心\",\"mood_tag\":null,\"bg_color\":\"#E1BEE7\",\"image_id\":11,"
                "\"image_ids\":[11],\"is_public\":true,\"parent_id\":null,\"visibility\":\"specific_friends\","
                "\"visible_to_users\":[9,7]}"));
        QVERIFY(composer->posting());
    }

    void composerKeepsTheFirstPicturesThatFit()
    {
        m_fx->api.server.addRoute("POST", QStringLiteral("/ai") + kUpload,
                                  QList<ScriptedResponse>{
                                      ScriptedResponse::json(200, "{\"image\":{\"id\":11}}"),
                                      ScriptedResponse::json(200, "{\"image\":{\"id\":12}}"),
                                      ScriptedResponse::json(200, "{\"image\":{\"id\":13}}"),
                                  });
        auto composer = openComposer();
        m_images->libraryAnswers << QList<PickedImage>{{QStringLiteral("a"), picture(QStringLiteral("a.jpg"))},
                                                       {QStringLiteral("b"), picture(QStringLiteral("b.jpg"))}};
        // Two places of three are taken by the first picking, so of these three pictures only "c"
        // fits. The other two are dropped without an upload: the server sees three in all, not
        // five.
        m_images->libraryAnswers << QList<PickedImage>{{QStringLiteral("c"), picture(QStringLiteral("c.jpg"))},
                                                       {QStringLiteral("d"), picture(QStringLiteral("d.jpg"))},
                                                       {QStringLiteral("e"), picture(QStringLiteral("e.jpg"))}};
        QVERIFY(composer->canAddPicture());
        QCOMPARE(composer->addPictureText(), QStringLiteral("添加图片 (0/3)"));
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kUpload) == 2 && !composer->uploading(); }));
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kUpload) == 3 && !composer->uploading(); }));
        QCOMPARE(composer->pictures()->rowCount(), 3);
        QCOMPARE(composer->pictures()->pictures().at(2).path, m_dir.filePath(QStringLiteral("c.jpg")));
        QCOMPARE(composer->pictures()->imageIds(), (QList<qint64>{11, 12, 13}));
        QVERIFY(!composer->canAddPicture());
        QVERIFY(m_fx->messages().contains(QStringLiteral("成功上传2张图片")));

        // Taking the first picture away takes its id 11 with it and leaves 12 and 13 in order. The
        // place is free again, so the text goes back to 2 of 3.
        composer->removePicture(0);
        QVERIFY(composer->canAddPicture());
        QCOMPARE(composer->addPictureText(), QStringLiteral("添加图片 (2/3)"));
        QCOMPARE(composer->pictures()->imageIds(), (QList<qint64>{12, 13}));
    }

    void composerRemovesExactlyTheFailedPictures_data()
    {
        // The mark decides whether the file exists. In the first row the failures surround the
        // picture that must stay, so removing by positions noted beforehand would hit the wrong
        // one once the first is gone.
        QTest::addColumn<QStringList>("files"); // "-" marks a picture whose upload fails
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("first and third fail")
            << QStringList{"-a.jpg", "b.jpg", "-c.jpg"} << QStringList{"b.jpg"} << "成功上传1张，失败2张";
        QTest::newRow("both fail") << QStringList{"-a.jpg", "-b.jpg"} << QStringList() << "图片上传失败，请重试";
    }

    void composerRemovesExactlyTheFailedPictures()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, kept);
        QFETCH(QString, message);
        // Every upload gets the same id, 20, so the check at the end compares how many ids there
        // are and not which.
        m_fx->api.route("POST", kUpload, 200, "{\"image\":{\"id\":20}}");
        auto composer = openComposer();
        QList<PickedImage> picked;
        for (const QString &file : files) {
            // A file that is not there fails its upload before anything is sent.
            const QString name = file.startsWith(QLatin1Char('-')) ? file.mid(1) : file;
            picked.append({name, file.startsWith(QLatin1Char('-')) ? m_dir.filePath(QStringLiteral("gone-") + name)
                                                                   : picture(name)});
        }
        m_images->libraryAnswers << picked;
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return m_fx->messages().contains(message); }));
        QStringList names;
        // The loop variable hides the column of the same name. Within the loop "kept" is a
        // picture; the comparison after it uses the expected list again.
        for (const ComposerPictureModel::Picture &kept : composer->pictures()->pictures())
            names << QFileInfo(kept.path).fileName();
        QCOMPARE(names, kept);
        QCOMPARE(composer->pictures()->imageIds().size(), kept.size());
        QVERIFY(!composer->uploading());
    }

    void composerRemovalDuringAnUploadTouchesOnlyThatPicture()
    {
        // Declared before the handler, which captures it by reference, and filled afterwards. The
        // handler runs only when an upload arrives, and by then the composer is there.
        std::unique_ptr<PostStickyNotePageState> composer;
        int uploads = 0;
        // The server runs in this process, so its handler can act on the composer at a moment no
        // wait could hit: while an upload has arrived and its answer is still to come.
        m_fx->api.server.addHandler("POST", QStringLiteral("/ai") + kUpload, [&](const RecordedRequest &) {
            ++uploads;
            // While the second picking's first upload runs, the first picture goes.
            if (uploads == 2)
                composer->removePicture(0);
            // The id follows from the number of the upload, so the second one, for "b", gets 10 +
            // 2 = 12.
            return ScriptedResponse::json(200, QStringLiteral("{\"image\":{\"id\":%1}}").arg(10 + uploads).toUtf8());
        });
        composer = openComposer();
        m_images->libraryAnswers << QList<PickedImage>{{QStringLiteral("a"), picture(QStringLiteral("a.jpg"))}};
        m_images->libraryAnswers << QList<PickedImage>{
            {QStringLiteral("b"), picture(QStringLiteral("b.jpg"))},
            {QStringLiteral("c"), m_dir.filePath(QStringLiteral("gone.jpg"))}};
        // Picture "a" is uploaded by the first call. During the second, its removal moves "b" from
        // place 1 to 0 and "c" from 2 to 1. The id 12 must still land on "b" and the failure still
        // remove "c", so neither may be found by the place it had at the start.
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return uploads == 1 && !composer->uploading(); }));
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return m_fx->messages().contains(QStringLiteral("成功上传1张，失败1张")); }));
        QCOMPARE(composer->pictures()->rowCount(), 1);
        QCOMPARE(composer->pictures()->pictures().constFirst().path, m_dir.filePath(QStringLiteral("b.jpg")));
        QCOMPARE(composer->pictures()->imageIds(), QList<qint64>{12});
    }

    // Left while its pictures upload, the composer says nothing of them: the
    // draft they were for is gone.
    void composerLeftDuringAnUploadSaysNothing()
    {
        Navigator &navigator = m_fx->navigator;
        navigator.clearAndPush({QStringLiteral("PostStickyNotePage"),
                                QUrl(QStringLiteral("qrc:/qt/qml/Marlow/social/PostStickyNotePage.qml")),
                                {}});
        ScriptedResponse slow = ScriptedResponse::json(200, "{\"image\":{\"id\":11}}");
        slow.delayMs = 200;
        m_fx->api.server.addRoute("POST", QStringLiteral("/ai") + kUpload, slow);
        auto composer = openComposer();
        m_images->libraryAnswers << QList<PickedImage>{{QStringLiteral("a"), picture(QStringLiteral("a.jpg"))}};
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kUpload) == 1; }));
        composer->goBack();
        // Twice the delay of the answer, so the upload has ended by now. The search is for "上传", a
        // word that the composer's messages for success, for partial success and for failure all
        // contain.
        QTest::qWait(400);
        QVERIFY2(!m_fx->messages().join(QLatin1Char('|')).contains(QStringLiteral("上传")),
                 qPrintable(m_fx->messages().join(QLatin1Char('|'))));
    }

    void composerCannotPostWhileUploading()
    {
        // With an answer that does not come, the composer stays in its uploading state for the
        // whole test, and the checks below do not race against an end of the upload.
        m_fx->api.route("POST", kUpload, ScriptedResponse::neverAnswer());
        auto composer = openComposer();
        composer->setText(QStringLiteral("便签"));
        m_images->libraryAnswers << QList<PickedImage>{{QStringLiteral("a"), picture(QStringLiteral("a.jpg"))}};
        composer->addPictures();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(kUpload) == 1; }));
        QVERIFY(composer->uploading());
        QVERIFY(!composer->canPost());
        QVERIFY(!composer->canAddPicture());
        // Still uploading: no close button to press.
        composer->removePicture(0);
        QCOMPARE(composer->pictures()->rowCount(), 1);
        composer->postNote();
        // Both ways in are tried. Awaiting post() also shows that its task ends by itself when
        // posting is not allowed, instead of waiting for the upload.
        awaitTask(composer->post());
        QTest::qWait(20); // nothing is sent, even later
        QCOMPARE(requestsTo(kPost), 0);
    }

    void composerTextIsLimited()
    {
        auto composer = openComposer();
        // The limit is 500 characters with an emoji counted as one, though it takes two UTF-16
        // units in a QString. The input is 501 characters and loses its last emoji; the result is
        // 500 characters in 501 units. A cut at 500 units would have split the first emoji in
        // half.
        composer->setText(QString(499, QLatin1Char('a')) + QStringLiteral("😊😊"));
        QCOMPARE(composer->text(), QString(499, QLatin1Char('a')) + QStringLiteral("😊"));
    }
};

// Unlike the guiless main of the call tests, this one creates a GUI application when the build has
// the GUI module. The moc file is included after it because the class with Q_OBJECT is declared in
// this .cpp file.
QTEST_MAIN(TestGuestbookPages)
#include "tst_guestbook_pages.moc"
