// A friend's file saved from the private chat by real input: its download
// button, the progress, the share dialog's "另存为…" and the desktop's save
// dialog. Checked against what the test server received (the download with
// the token) and the file the save dialog wrote.

#include "real_input_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// These bytes are both what the server hands out and what the saved file must hold. The Chinese
// text is UTF-8, so a copy that passed through a lossy text conversion on its way to the disk
// would no longer compare equal.
const QByteArray kDocument = "%PDF-1.4\n% 行程: 周六 17:30 湖边\n%%EOF\n";

// A missing or unreadable file reads as empty, so a poll may call this before the file exists.
// kDocument is not empty, so that result cannot pass for the saved file.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRealInputPrivateFiles : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

    // The answers have to agree with each other: message 21 from friend 8 carries file_id 902, and
    // the download is routed under 902. Change the ids together, or the click asks for an address
    // without a route here.
    void routeTheChat()
    {
        TestHttpServer &server = m_ui.server();
        server.addRoute("GET", QStringLiteral("/ai/api/social/friends/list"),
                        ScriptedResponse::json(200, R"({"friends":[{"friend_id":8,"friend_username":"小红"}]})"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/friends/requests"),
                        ScriptedResponse::json(200, R"({"requests":[]})"));
        server.addRoute(
            "GET", QStringLiteral("/ai/api/social/messages/conversations"),
            ScriptedResponse::json(200, R"({"success":true,"conversations":[)"
                                        R"({"friend_id":8,"unread_count":0,"last_message":"发送了文件: 行程.pdf"}]})"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/messages/conversation"),
                        ScriptedResponse::json(200,
                                               R"({"success":true,"messages":[{"id":21,"sender_id":8,)"
                                               R"("receiver_id":7,"content":"发送了文件: 行程.pdf",)"
                                               R"("message_type":"file","file_id":902,"is_read":1,)"
                                               R"("image_info":{"path":"/uploads/trip.pdf","filename":"行程.pdf"},)"
                                               R"("created_at":"2025-03-07T02:00:00Z"}]})"));
        // The friends page loads the wall behind the chat.
        server.addRoute("GET", QStringLiteral("/ai/api/social/guestbook/list-v2"),
                        ScriptedResponse::json(200, R"({"success":true,"messages":[]})"));
        server.addRoute("GET", QStringLiteral("/ai/api/social/guestbook/unread-count"),
                        ScriptedResponse::json(200, R"({"success":true,"unread_count":0})"));
        server.addRoute("POST", QStringLiteral("/ai/api/social/messages/mark-read"),
                        ScriptedResponse::json(200, R"({"success":true})"));
        // Filled in by hand because the body is raw bytes with a PDF content type, which the JSON
        // helper used above does not fit.
        ScriptedResponse document;
        document.body = kDocument;
        document.contentType = "application/pdf";
        server.addRoute("GET", QStringLiteral("/ai/api/file/902/download"), document);
    }

private slots:
    void initTestCase() { m_ui.setUp(); }
    // Each test function starts from a signed-out client, and QTest runs cleanup() after it even
    // when the test failed.
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    // Follows one file from the friend's message to the disk. A failed check inside a fixture
    // helper leaves only that helper, so currentTestFailed() is asked after each one; without it
    // the later steps would click on in the wrong page and hide the first failure.
    void aFriendsFileIsSaved()
    {
        routeTheChat();
        m_ui.signInAndOpenFriends(QStringLiteral("小明"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("list item"), QStringLiteral("小红"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("下载 行程.pdf"));
        if (QTest::currentTestFailed())
            return;

        // Downloaded with the token, then offered to save under its own name.
        QVERIFY2(m_ui.waitForText(QStringLiteral("保存文件: 行程.pdf")), qPrintable(m_ui.describe()));
        const QList<RecordedRequest> downloads = m_ui.server().requests(QStringLiteral("/ai/api/file/902/download"));
        // Read once, without polling, because the text waited for above shows only after the
        // download. A count of exactly one also catches a file fetched twice.
        QCOMPARE(downloads.size(), 1);
        // The recorded path keeps its query although requests() was asked by the bare path, so the
        // whole entry ends in "download?token=e2e-token".
        QVERIFY(downloads.constFirst().path.endsWith(QStringLiteral("?token=e2e-token")));
        m_ui.saveScreenshot(QStringLiteral("private-file-share"));
        const auto saveAs = m_ui.waitForText(QStringLiteral("另存为…"));
        QVERIFY2(saveAs, qPrintable(m_ui.describe()));
        // Clicked by its place on the screen, as it was found by text and not by role and name.
        // The check above must come first, since the extents are read through the result.
        QVERIFY(m_ui.x().click(saveAs->extents.center()));

        // The save dialog: its own name filled in, at home (this home has no Downloads folder).
        QVERIFY2(m_ui.waitForText(QStringLiteral("另存为")), qPrintable(m_ui.describe()));
        // The button is waited for apart from the title, so the screenshot and the click come when
        // the dialog is filled.
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("保存")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("private-file-save"));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("保存"));
        if (QTest::currentTestFailed())
            return;
        // The poll compares the content and not the file's existence: a file can be there before
        // its last bytes are written, and a half-written one simply does not match yet.
        const QString saved = QDir(m_ui.homeFolder()).filePath(QStringLiteral("行程.pdf"));
        QVERIFY2(QTest::qWaitFor([&] { return contentsOf(saved) == kDocument; }, RealInputFixture::kReactMs),
                 qPrintable(QStringLiteral("nothing saved at ") + saved));
        // The token stays out of the window.
        QVERIFY(!m_ui.waitForText(QStringLiteral("e2e-token"), 100));
    }
};

// The test process has no window of its own, so an application without a GUI is enough; the window
// under test belongs to the client's process.
QTEST_GUILESS_MAIN(TestRealInputPrivateFiles)
#include "tst_real_input_private_files.moc"
