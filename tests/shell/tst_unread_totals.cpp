// The main page's unread total against the test server, with a notification
// center in memory: the notices' texts and payloads, no notice without a
// rise, a failed count changing nothing, and updates one at a time.

#include "../notifications/fake_notification_center.h"
#include "api_fixture.h"
#include "core/notification_service.h"
#include "shell/unread_totals.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kGuestbook = QStringLiteral("/api/social/guestbook/unread-count");
const QString kPrivate = QStringLiteral("/api/social/messages/unread-count");
const QString kConversations = QStringLiteral("/api/social/messages/conversations");

QByteArray guestbook(int count)
{
    return QStringLiteral(R"({"success":true,"unread_count":%1})").arg(count).toUtf8();
}
QByteArray privateCount(int count)
{
    return QStringLiteral(R"({"success":true,"count":%1})").arg(count).toUtf8();
}

} // namespace

class TestUnreadTotals : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    FakeNotificationCenter m_center;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<QObject> m_page;
    std::unique_ptr<MainPageUnreadTotals> m_totals;

    int requestsTo(const QString &path) const
    {
        return int(m_fx->server.requests(QStringLiteral("/ai") + path).size());
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        QVERIFY(m_fx->loadToken(QStringLiteral("tok")));
        m_center.shown.clear();
        NotificationService::Setup setup;
        setup.center = &m_center;
        setup.clock = &m_fx->clock;
        setup.timers = m_fx->timers;
        m_notifications = std::make_unique<NotificationService>(setup);
        m_page = std::make_unique<QObject>();
        m_totals = std::make_unique<MainPageUnreadTotals>(m_fx->api.get(), m_notifications.get(), m_page.get());
    }

    void cleanup()
    {
        m_totals.reset();
        m_notifications.reset();
        m_fx.reset();
    }

    void riseAnnouncesTheFirstUnreadConversation_data()
    {
        QTest::addColumn<QByteArray>("conversations");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("payload");
        QTest::newRow("three from one friend")
            << QByteArray(R"({"success":true,"conversations":[{"friend_id":9,"unread_count":0},)"
                          R"({"friend_id":7,"friend_username":"小红","unread_count":3,"last_message":"在吗"}]})")
            << "💬 小红"
            << "发来了 3 条新消息"
            << R"({"type":"new_message","sender_id":7,"sender_name":"小红"})";
        QTest::newRow("one message, name absent, id as it came")
            << QByteArray(
                   R"({"success":true,"conversations":[{"friend_id":"7","unread_count":1,"last_message":"好"}]})")
            << "💬 好友"
            << "好"
            << R"({"type":"new_message","sender_id":"7","sender_name":"好友"})";
        QTest::newRow("no conversation with unread: general")
            << QByteArray(R"({"success":true,"conversations":[]})") << "💬 新消息"
            << "您有 3 条新消息"
            << R"({"type":"new_messages","count":3})";
        QTest::newRow("conversation list fails: general") << QByteArray(R"({"success":false})") << "💬 新消息"
                                                          << "您有 3 条新消息"
                                                          << R"({"type":"new_messages","count":3})";
    }

    void riseAnnouncesTheFirstUnreadConversation()
    {
        QFETCH(QByteArray, conversations);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, payload);
        m_fx->route("GET", kGuestbook, 200, guestbook(1));
        m_fx->route("GET", kPrivate, 200, privateCount(2));
        m_fx->route("GET", kConversations, 200, conversations);
        QSignalSpy totals(m_totals.get(), &UnreadTotals::totalChanged);
        awaitTask(m_totals->updateTotalUnreadCount());
        QCOMPARE(totals.size(), 1);
        QCOMPARE(totals.constFirst().constFirst().toInt(), 3);
        QCOMPARE(m_center.shown.size(), 1);
        QCOMPARE(m_center.shown.constFirst().title, title);
        QCOMPARE(m_center.shown.constFirst().body, body);
        QCOMPARE(m_center.shown.constFirst().payload, payload);
    }

    void noNoticeWithoutARise()
    {
        m_fx->server.addRoute("GET", QStringLiteral("/ai") + kGuestbook,
                              QList<ScriptedResponse>{ScriptedResponse::json(200, guestbook(2)),
                                                      ScriptedResponse::json(200, guestbook(2)),
                                                      ScriptedResponse::json(200, guestbook(0))});
        m_fx->route("GET", kPrivate, 200, privateCount(0));
        m_fx->route("GET", kConversations, 200, R"({"success":true,"conversations":[]})");
        awaitTask(m_totals->updateTotalUnreadCount());
        QCOMPARE(m_center.shown.size(), 1);
        QCOMPARE(m_center.shown.constFirst().body, QStringLiteral("您有 2 条新消息"));
        awaitTask(m_totals->updateTotalUnreadCount());
        awaitTask(m_totals->updateTotalUnreadCount());
        QCOMPARE(m_totals->total(), 0);
        QCOMPARE(m_center.shown.size(), 1);
    }

    // A failed count used to count 0, so the next good one announced a false rise.
    // A refusal with status 200 is as unknown as a failed call.
    void aFailedCountChangesNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("guestbook status") << kGuestbook << 500 << QByteArray("{}");
        QTest::newRow("guestbook refused") << kGuestbook << 200 << QByteArray(R"({"success":false})");
        QTest::newRow("guestbook not json") << kGuestbook << 200 << QByteArray("<html>");
        QTest::newRow("private status") << kPrivate << 500 << QByteArray("{}");
        QTest::newRow("private refused") << kPrivate << 200 << QByteArray(R"({"success":false})");
    }

    void aFailedCountChangesNothing()
    {
        QFETCH(QString, failing);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        m_fx->route("GET", kGuestbook, 200, guestbook(1));
        m_fx->route("GET", kPrivate, 200, privateCount(2));
        m_fx->route("GET", kConversations, 200, R"({"success":true,"conversations":[]})");
        awaitTask(m_totals->updateTotalUnreadCount());
        QCOMPARE(m_totals->total(), 3);
        m_fx->route("GET", failing, status, reply);
        QSignalSpy totals(m_totals.get(), &UnreadTotals::totalChanged);
        awaitTask(m_totals->updateTotalUnreadCount());
        QCOMPARE(totals.size(), 0);
        QCOMPARE(m_totals->total(), 3);
        m_fx->route("GET", kGuestbook, 200, guestbook(1));
        m_fx->route("GET", kPrivate, 200, privateCount(2));
        awaitTask(m_totals->updateTotalUnreadCount());
        QCOMPARE(m_center.shown.size(), 1);
    }

    void updatesRunOneAtATime()
    {
        m_fx->route("GET", kGuestbook, 200, guestbook(0));
        m_fx->route("GET", kPrivate, 200, privateCount(0));
        QCoro::Task<> first = m_totals->updateTotalUnreadCount();
        QCoro::Task<> second = m_totals->updateTotalUnreadCount();
        QCoro::Task<> third = m_totals->updateTotalUnreadCount();
        awaitTask(std::move(second));
        awaitTask(std::move(third));
        awaitTask(std::move(first));
        // The first, then once more for the two asked for meanwhile.
        QCOMPARE(requestsTo(kPrivate), 2);
        QCOMPARE(requestsTo(kGuestbook), 2);
    }

    void checkStartsAnUpdateOnlyOnSuccess()
    {
        m_fx->route("GET", kGuestbook, 200, R"({"success":false,"unread_count":4})");
        m_fx->route("GET", kPrivate, 200, privateCount(0));
        awaitTask(m_totals->checkNewGuestbookMessages());
        QTest::qWait(20);
        QCOMPARE(requestsTo(kPrivate), 0);
        m_fx->route("GET", kGuestbook, 200, guestbook(4));
        awaitTask(m_totals->checkNewGuestbookMessages());
        QVERIFY(QTest::qWaitFor([&] { return m_totals->total() == 4; }));
        QCOMPARE(requestsTo(kGuestbook), 3);
    }

    void aClosedPageIsNotUpdated()
    {
        m_fx->route("GET", kGuestbook, 200, guestbook(2));
        m_fx->route("GET", kPrivate, 200, privateCount(0));
        m_page.reset();
        awaitTask(m_totals->updateTotalUnreadCount());
        QCOMPARE(m_totals->total(), 0);
        QVERIFY(m_center.shown.isEmpty());
    }

    void noticeBodies_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("body");
        const QString fifty(50, QLatin1Char('a'));
        QTest::newRow("50 units stay") << fifty << fifty;
        QTest::newRow("60 units cut") << fifty + QString(10, QLatin1Char('b')) << fifty + QStringLiteral("...");
        // The 50th unit opens a pair: the pair goes whole to the cut part.
        QTest::newRow("no split pair") << QString(49, QLatin1Char('a')) + QStringLiteral("😊xx")
                                       << QString(49, QLatin1Char('a')) + QStringLiteral("...");
    }

    void noticeBodies()
    {
        QFETCH(QString, message);
        QFETCH(QString, body);
        QCOMPARE(MainPageUnreadTotals::noticeBody(message), body);
    }
};

QTEST_GUILESS_MAIN(TestUnreadTotals)
#include "tst_unread_totals.moc"
