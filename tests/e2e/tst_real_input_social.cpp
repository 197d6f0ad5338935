// A friend's chat through the real window: the drawer's "朋友" lists the
// friends, a click opens one's chat, which shows the friend's message and
// marks it read; a message typed and sent with Enter reaches the server and
// shows in the window. Input only through XTest, what shows read through the
// accessibility bus, what was sent read from the test server.

#include "real_input_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// These ids also stand as plain numbers in the friends and conversations answers and in the
// expected request bodies, so a change here has to be made there too.
constexpr qint64 kMe = 7;
constexpr qint64 kFriend = 8;

// Builds one text message in the server's form. message(11, kFriend, kMe, text, false) gives
// sender_id 8, receiver_id 7 and is_read 0: the flag travels as a number, not as a JSON boolean.
// The time is the same for each message, so the order in the array is what tells them apart.
QJsonObject message(qint64 id, qint64 sender, qint64 receiver, const QString &content, bool read)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("sender_id"), sender},
                       {QStringLiteral("receiver_id"), receiver},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("message_type"), QStringLiteral("text")},
                       {QStringLiteral("is_read"), read ? 1 : 0},
                       {QStringLiteral("created_at"), QStringLiteral("2025-03-07T02:00:00Z")}};
}

} // namespace

class TestRealInputSocial : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;
    // The conversation as the test server keeps it: a sent message joins it.
    QJsonArray m_conversation;

    // Called first in each test, before the sign-in. It sets m_conversation anew, so a message
    // sent in one test does not show up in the next.
    void routeSocialCalls()
    {
        TestHttpServer &server = m_ui.server();
        server.addRoute("GET", QStringLiteral("/ai/api/social/friends/list"),
                        ScriptedResponse::json(200, R"({"friends":[{"friend_id":8,"friend_username":"小红"}]})"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/friends/requests"),
                        ScriptedResponse::json(200, R"({"requests":[]})"));
        // The preview repeats the text of message 11, and its unread count of 1 stands for that
        // message. The tests wait for this text to know that the friends list has loaded.
        server.addRoute("GET", QStringLiteral("/ai/api/social/messages/conversations"),
                        ScriptedResponse::json(200, R"({"success":true,"conversations":[)"
                                                    R"({"friend_id":8,"unread_count":1,"last_message":"在吗？"}]})"));
        m_conversation = {message(11, kFriend, kMe, QStringLiteral("在吗？"), false)};
        // A handler and not a fixed route, because the answer changes during the test: it is built
        // from m_conversation at each request, so a reload after sending includes the new message.
        server.addHandler("GET", QStringLiteral("/ai/api/social/messages/conversation"),
                          [this](const RecordedRequest &) {
                              return ScriptedResponse::json(
                                  200, QJsonDocument(QJsonObject{{QStringLiteral("success"), true},
                                                                 {QStringLiteral("messages"), m_conversation}})
                                           .toJson(QJsonDocument::Compact));
                          });
        // Only confirms the call; message 11 keeps is_read 0 in m_conversation, so later reads
        // still report it as unread.
        server.addRoute("POST", QStringLiteral("/ai/api/social/messages/mark-read"),
                        ScriptedResponse::json(200, R"({"success":true})"));
        // The content is taken from the request, so the reload shows what the client really sent
        // and not what the test meant to type. The id 12 is fixed, which suits one sent message
        // per test.
        server.addHandler("POST", QStringLiteral("/ai/api/social/messages/send"), [this](const RecordedRequest &sent) {
            const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
            m_conversation.append(message(12, kMe, kFriend, body.value(QStringLiteral("content")).toString(), false));
            return ScriptedResponse::json(200, R"({"success":true})");
        });
    }

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    // Goes from the friends list into the chat and sends one message. What the window shows and
    // what the server received are checked separately, since either could be right without the
    // other.
    void openAChatFromTheFriendsListAndSend()
    {
        routeSocialCalls();
        m_ui.signInAndOpenFriends(QStringLiteral("小明"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        // The preview on the friend's card: once it shows, the list is filled and the card can be
        // clicked.
        QVERIFY2(m_ui.waitForText(QStringLiteral("在吗？")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("friends"));
        m_ui.clickOn(QStringLiteral("list item"), QStringLiteral("小红"));
        if (QTest::currentTestFailed())
            return;

        // The chat shows the friend's message and marks it read.
        QVERIFY2(m_ui.field(QStringLiteral("说点什么...")), qPrintable(m_ui.describe()));
        QVERIFY2(m_ui.waitForText(QStringLiteral("在吗？")), qPrintable(m_ui.describe()));
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_ui.server().requests(QStringLiteral("/ai/api/social/messages/mark-read")).isEmpty(); },
            RealInputFixture::kReactMs));
        // Compared byte by byte, so the list must hold the friend's one unread message and nothing
        // else.
        QCOMPARE(m_ui.server().requests(QStringLiteral("/ai/api/social/messages/mark-read")).constFirst().body,
                 QByteArray(R"({"message_ids":[11]})"));

        m_ui.typeInto(QStringLiteral("说点什么..."), QStringLiteral("晚上一起吃饭"), QStringLiteral("晚上一起吃饭"));
        if (QTest::currentTestFailed())
            return;
        // The key goes to whatever has the keyboard, which after the typing is the chat's input.
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_ui.server().requests(QStringLiteral("/ai/api/social/messages/send")).isEmpty(); },
            RealInputFixture::kReactMs));
        // Also an exact comparison: the order of the keys and the compact form count, not just the
        // values.
        QCOMPARE(m_ui.server().requests(QStringLiteral("/ai/api/social/messages/send")).constFirst().body,
                 QStringLiteral(R"({"receiver_id":8,"content":"晚上一起吃饭","message_type":"text"})").toUtf8());
        // Sent: the field is empty, and the reload shows the message.
        QVERIFY(m_ui.waitUntil(QStringLiteral("说点什么..."), [](const auto &node) { return node.text.isEmpty(); }));
        // Comes after the check for an empty field on purpose. While the text still stood in the
        // input, finding it in the window would not show that the message had been loaded.
        QVERIFY2(m_ui.waitForText(QStringLiteral("晚上一起吃饭")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("chat-sent"));
    }

    // By keys alone: Tab to the friend's card and Space opens the chat with
    // the keys in its input, so the user types at once; back by Tab to the
    // arrow and Return, the card that opened it has the keys again.
    void aKeyboardUserOpensAChatAndComesBack()
    {
        routeSocialCalls();
        m_ui.signInAndOpenFriends(QStringLiteral("小明"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("在吗？")), qPrintable(m_ui.describe()));
        // Looks for the friend's card with the focus on it. The caller picks the time: short while
        // tabbing, longer after a change of page.
        const auto cardFocused = [&](int timeoutMs) {
            return m_ui.waitForNode(
                [](const AtSpiClient::Node &node) {
                    return node.role == QStringLiteral("list item") && node.name == QStringLiteral("小红")
                           && node.focused;
                },
                timeoutMs);
        };
        // Looks before each Tab, so a card that already has the focus is not passed over. The 300
        // ms let the focus arrive. After the eighth Tab the loop ends without looking, which is
        // why the check is repeated below.
        for (int tabs = 0; tabs < 8 && !cardFocused(300); ++tabs)
            QVERIFY(m_ui.x().key(QStringLiteral("Tab")));
        QVERIFY2(cardFocused(300), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().key(QStringLiteral("space")));

        const QString input = QStringLiteral("说点什么...");
        QVERIFY2(m_ui.field(input), qPrintable(m_ui.describe()));
        // No click comes between Space and the typing, so the focus must already be here or "hi"
        // would go elsewhere.
        QVERIFY2(m_ui.waitUntil(input, [](const auto &node) { return node.focused; }),
                 qPrintable(QStringLiteral("the chat's input does not have the keys:\n") + m_ui.describe()));
        QVERIFY(m_ui.x().type(QStringLiteral("hi")));
        QVERIFY2(m_ui.waitUntil(input, [](const auto &node) { return node.text == QStringLiteral("hi"); }),
                 qPrintable(m_ui.describe()));

        // Asks for "showing" as well, so that a button of this name on a page out of sight does
        // not count.
        const auto backFocused = [&] {
            return m_ui.waitForNode(
                [](const AtSpiClient::Node &node) {
                    return node.role == QStringLiteral("push button") && node.name == QStringLiteral("返回")
                           && node.focused && node.showing;
                },
                300);
        };
        // The same walk as to the card, with up to twelve Tabs, and again a last look after the
        // loop.
        for (int tabs = 0; tabs < 12 && !backFocused(); ++tabs)
            QVERIFY(m_ui.x().key(QStringLiteral("Tab")));
        QVERIFY2(backFocused(), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
        // The card must regain the focus by itself, as no Tab follows; the wait is longer than the
        // 300 ms above because the page changes first.
        QVERIFY2(cardFocused(RealInputFixture::kReactMs),
                 qPrintable(QStringLiteral("the card does not have the keys back:\n") + m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("friends-back-by-keys"));
    }
};

QTEST_GUILESS_MAIN(TestRealInputSocial)
#include "tst_real_input_social.moc"
