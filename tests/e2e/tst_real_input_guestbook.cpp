// The guestbook wall through the real window: the drawer's "朋友" opens the
// social centre, the "留言墙" tab shows the wall's notes, "发布便签" opens the
// composer, a note typed there and sent with "发布" reaches the server, and
// the wall shows it after the composer closes. Input only through XTest,
// what shows read through the accessibility bus, what was sent read from
// the test server.

#include "real_input_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonObject note(qint64 id, const QString &author, const QString &content)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("author_id"), 7},
                       {QStringLiteral("owner_id"), 7},
                       {QStringLiteral("author_username"), author},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("bg_color"), QStringLiteral("#C8E6C9")},
                       {QStringLiteral("rotation"), QStringLiteral("-2")},
                       {QStringLiteral("created_at"), QStringLiteral("2025-03-07T02:00:00Z")}};
}

} // namespace

class TestRealInputGuestbook : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;
    // The wall as the test server keeps it: a posted note joins it at the top.
    QJsonArray m_notes;

    void routeWallCalls()
    {
        TestHttpServer &server = m_ui.server();
        server.addRoute("GET", QStringLiteral("/ai/api/social/friends/list"),
                        ScriptedResponse::json(200, "{\"friends\":[]}"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/friends/requests"),
                        ScriptedResponse::json(200, "{\"requests\":[]}"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/messages/conversations"),
                        ScriptedResponse::json(200, "{\"success\":true,\"conversations\":[]}"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/guestbook/unread-count"),
                        ScriptedResponse::json(200, "{\"success\":true,\"unread_count\":1}"));
        server.addRoute(
            "GET", QStringLiteral("/ai/api/social/guestbook/config"),
            ScriptedResponse::json(200, "{\"mood_tags\":{},\"bg_colors\":[\"#FFF9C4\"],\"reaction_types\":{}}"));
        server.addRoute("POST", QStringLiteral("/ai/api/social/guestbook/mark-viewed"),
                        ScriptedResponse::json(200, "{\"success\":true}"));
        m_notes = {note(1, QStringLiteral("小红"), QStringLiteral("周末去爬山吗"))};
        server.addHandler("GET", QStringLiteral("/ai/api/social/guestbook/list-v2"), [this](const RecordedRequest &) {
            return ScriptedResponse::json(200, QJsonDocument(QJsonObject{{QStringLiteral("success"), true},
                                                                         {QStringLiteral("messages"), m_notes}})
                                                   .toJson(QJsonDocument::Compact));
        });
        server.addHandler(
            "POST", QStringLiteral("/ai/api/social/guestbook/post-v2"), [this](const RecordedRequest &sent) {
                const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
                m_notes.prepend(note(2, QStringLiteral("小明"), body.value(QStringLiteral("content")).toString()));
                return ScriptedResponse::json(200, "{\"success\":true}");
            });
    }

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    void postANoteOnTheWall()
    {
        routeWallCalls();
        m_ui.signInAndOpenFriends(QStringLiteral("小明"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("page tab"), QStringLiteral("留言墙"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("周末去爬山吗")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("wall"));

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("发布便签"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.field(QStringLiteral("写下你的心情...")), qPrintable(m_ui.describe()));
        m_ui.typeInto(QStringLiteral("写下你的心情..."), QStringLiteral("今天天气真好"),
                      QStringLiteral("今天天气真好"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("发布"));
        if (QTest::currentTestFailed())
            return;
        const QString posted = QStringLiteral("/ai/api/social/guestbook/post-v2");
        QVERIFY(QTest::qWaitFor([&] { return !m_ui.server().requests(posted).isEmpty(); }, RealInputFixture::kReactMs));
        QCOMPARE(
            m_ui.server().requests(posted).constFirst().body,
            QStringLiteral("{\"owner_id\":7,\"content\":\"今天天气真好\",\"mood_tag\":null,\"bg_color\":\"#FFF9C4\","
                           "\"image_id\":null,\"image_ids\":null,\"is_public\":true,\"parent_id\":null,"
                           "\"visibility\":\"all_friends\"}")
                .toUtf8());
        // The composer closed; the wall shows the new note and the message
        // says so. The message goes after a few seconds, so both are watched
        // for at once: on a loaded machine the wall's reload can outlast it.
        const QStringList missing = m_ui.waitForTexts({QStringLiteral("便签发布成功"), QStringLiteral("今天天气真好")});
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not shown: %1\n%2").arg(missing.join(", "), m_ui.describe())));
        m_ui.saveScreenshot(QStringLiteral("wall-posted"));
    }
};

QTEST_GUILESS_MAIN(TestRealInputGuestbook)
#include "tst_real_input_guestbook.moc"
