// The file manager in the real client, by real input only: opened from the
// drawer, the list searched by typing, a file deleted through its row's
// button and the question, a picture opened in the viewer and paged with
// the keys, a download saved under a name typed into the save dialog, and a
// file uploaded by typing its path into the open dialog; checked against
// what the server received, the files written and what the window shows.

#include "real_input_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The adjacent raw strings join into one JSON array. The tests lean on its details: id 1 is the id
// expected in the delete body and the download path, 2048 bytes show as "2.0 KB" (2048 / 1024),
// and "季度" occurs in the first entry alone, so searching for it must drop the second.
const QByteArray kFiles = R"([{"id":1,"original_name":"季度报告.pdf","mime_type":"application/pdf","file_size":2048,)"
                          R"("created_at":"2024-10-08 09:30:00","description":"经营"},)"
                          R"({"id":2,"original_name":"会议记录.docx","mime_type":"application/msword","file_size":512,)"
                          R"("created_at":"2024-10-12 14:05:00"}])";

QPoint centreOf(const AtSpiClient::Node &node)
{
    return node.extents.center();
}

// A PDF sits between the two pictures, so the viewer's "2 / 2" for the third entry shows that it
// counts pictures and not files. The client asks for a file_path below /ai/: "uploads/sea.png" is
// fetched as /ai/uploads/sea.png.
const QByteArray kPictures = R"([{"id":1,"original_name":"海边.png","mime_type":"image/png","file_size":900,)"
                             R"("file_path":"uploads/sea.png","created_at":"2024-10-08 09:30:00"},)"
                             R"({"id":2,"original_name":"说明.pdf","mime_type":"application/pdf","file_size":512},)"
                             R"({"id":3,"original_name":"山顶.png","mime_type":"image/png","file_size":900,)"
                             R"("file_path":"uploads/hill.png"}])";

// Just a PDF header and end marker, with some text beyond ASCII between them; the test compares
// bytes and does not render the document.
const QByteArray kReport = "%PDF-1.4\n% 季度: 第三季度\n%%EOF\n";

// Gives an empty array for a file that cannot be opened, so it can be polled before the file
// exists. A missing file and an empty one look the same, which is fine only while the expected
// contents are not empty.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a PNG answer of one plain colour. The buffer writes straight into response.body, so no
// copy is needed afterwards, and the response has to be declared before the buffer that points
// into it.
ScriptedResponse picture(Qt::GlobalColor colour)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    ScriptedResponse response;
    QBuffer buffer(&response.body);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    image.save(&buffer, "PNG");
    response.contentType = "image/png";
    return response;
}

} // namespace

// Each test first adds its routes, then signs in and opens the file manager through the shared
// helper, so the answers are in place before the page asks for them. The QVERIFY macros return
// only from the function they stand in; after a helper that may fail, the caller therefore asks
// QTest::currentTestFailed() and stops, or later steps would click about in the wrong page.
class TestRealInputFiles : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

    // Signs in by typing and opens "文件管理" from the drawer by clicks.
    void signInAndOpenTheFileManager()
    {
        // The first wait uses the longer-lived start-up limit, kAppearMs, since the client has
        // only just been started by init().
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("pass word"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("菜单"));
        if (QTest::currentTestFailed())
            return;
        // The result may be empty, so it is checked before centreOf() dereferences it.
        const auto entry = m_ui.waitForText(QStringLiteral("文件管理"));
        QVERIFY2(entry, qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().click(centreOf(*entry)));
    }

private slots:
    // Qt Test calls initTestCase() once before the first test, and init() and cleanup() around
    // each one. cleanup() also runs after a failed test, so the next starts signed out again.
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    // Narrows the list to one file by typing, deletes that file through its row and the question,
    // and checks the request, the message and the reload.
    void searchAndDeleteAFile()
    {
        // This answer is fixed and still names file 1 after the delete, so the reload is
        // recognised by a second request and not by a vanished row.
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/files"), ScriptedResponse::json(200, kFiles));
        // The totals agree with kFiles: two files, 2048 + 512 = 2560 bytes.
        m_ui.server().addRoute(
            "GET", QStringLiteral("/ai/api/file/stats"),
            ScriptedResponse::json(200, R"({"stats":{"total_files":2,"total_size":2560,"today_uploads":0}})"));
        m_ui.server().addRoute("POST", QStringLiteral("/ai/api/file/delete"),
                               ScriptedResponse::json(200, R"({"success":true})"));
        signInAndOpenTheFileManager();
        if (QTest::currentTestFailed())
            return;
        // The file that the search will hide has to be seen first; otherwise its absence later
        // would prove nothing.
        QVERIFY2(m_ui.waitForText(QStringLiteral("会议记录.docx")), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.waitForText(QStringLiteral("大小: 2.0 KB")));

        // Typing narrows the list at once.
        m_ui.typeInto(QStringLiteral("搜索文件名或描述..."), QStringLiteral("季度"), QStringLiteral("季度"));
        if (QTest::currentTestFailed())
            return;
        // Waits for something to go away: the inner lookup gets only 100 ms, so the outer wait can
        // ask again until the name is no longer found or kReactMs is over.
        QVERIFY2(QTest::qWaitFor([&] { return !m_ui.waitForText(QStringLiteral("会议记录.docx"), 100); },
                                 RealInputFixture::kReactMs),
                 qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("files-search"));

        // The row's button carries the file name, while the button in the question is plain "删除";
        // the two names keep the clicks apart.
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("删除 季度报告.pdf"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("确定要删除文件 \"季度报告.pdf\" 吗？")), qPrintable(m_ui.describe()));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("删除"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(
            QTest::qWaitFor([&] { return !m_ui.server().requests(QStringLiteral("/ai/api/file/delete")).isEmpty(); },
                            RealInputFixture::kReactMs));
        QCOMPARE(m_ui.server().requests(QStringLiteral("/ai/api/file/delete")).constFirst().body,
                 QByteArray(R"({"id":1})"));
        QVERIFY2(m_ui.waitForText(QStringLiteral("删除成功")), qPrintable(m_ui.describe()));
        // The list is loaded again after the delete.
        QVERIFY(QTest::qWaitFor([&] { return m_ui.server().requests(QStringLiteral("/ai/api/files")).size() >= 2; },
                                RealInputFixture::kReactMs));
    }

    // Downloads file 1, picks "另存为…", replaces the suggested name in the save dialog and checks
    // the file on disk byte for byte.
    void saveADownloadUnderATypedName()
    {
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/files"), ScriptedResponse::json(200, kFiles));
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/file/stats"),
                               ScriptedResponse::json(200, R"({"stats":{"total_files":2}})"));
        // Filled in by hand because the body is a document and not JSON.
        ScriptedResponse document;
        document.body = kReport;
        document.contentType = "application/pdf";
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/file/1/download"), document);
        signInAndOpenTheFileManager();
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("下载 季度报告.pdf"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("保存文件: 季度报告.pdf")), qPrintable(m_ui.describe()));
        const auto saveAs = m_ui.waitForText(QStringLiteral("另存为…"));
        QVERIFY2(saveAs, qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().click(centreOf(*saveAs)));

        // The save dialog's name field holds the file's own name; another is typed over it.
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("保存")), qPrintable(m_ui.describe()));
        // The name field is recognised by its contents, as a text node that holds the suggested
        // file name.
        const auto name = m_ui.waitForNode([](const AtSpiClient::Node &node) {
            return node.role == QLatin1String("text") && node.text == QStringLiteral("季度报告.pdf");
        });
        QVERIFY2(name, qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().click(centreOf(*name)));
        // Selects the suggested name so that typing replaces it; without this the new text would
        // be inserted into the old name.
        QVERIFY(m_ui.x().key(QStringLiteral("ctrl+a")));
        QVERIFY(m_ui.x().type(QStringLiteral("saved copy.pdf")));
        // Waits until the whole name has arrived in the field, since a click on "保存" before that
        // could save under a part of it.
        QVERIFY2(m_ui.waitForNode([](const AtSpiClient::Node &node) {
            return node.role == QLatin1String("text") && node.text == QLatin1String("saved copy.pdf");
        }),
                 qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("files-save-typed-name"));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("保存"));
        if (QTest::currentTestFailed())
            return;

        // This home has no Downloads folder: the dialog showed home.
        const QString saved = QDir(m_ui.homeFolder()).filePath(QStringLiteral("saved copy.pdf"));
        // Comparing the full contents inside the wait also covers a file that exists but is not
        // completely written yet.
        QVERIFY2(QTest::qWaitFor([&] { return contentsOf(saved) == kReport; }, RealInputFixture::kReactMs),
                 qPrintable(QStringLiteral("nothing saved at ") + saved));
        QVERIFY2(m_ui.waitForText(QStringLiteral("文件已保存")), qPrintable(m_ui.describe()));
        // The suggested name must not exist as well: the typed name replaced it and no second copy
        // was written.
        QVERIFY(!QFileInfo::exists(QDir(m_ui.homeFolder()).filePath(QStringLiteral("季度报告.pdf"))));
    }

    // Uploads one file by typing its full path into the open dialog, then decodes what the server
    // received and compares it with what was written.
    void uploadAFileByTypingItsPath()
    {
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/files"), ScriptedResponse::json(200, kFiles));
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/file/stats"),
                               ScriptedResponse::json(200, R"({"stats":{"total_files":2}})"));
        m_ui.server().addRoute("POST", QStringLiteral("/ai/api/file/upload"),
                               ScriptedResponse::json(200, R"({"success":true,"file":{"id":3}})"));
        // Somewhere the open dialog does not start.
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString path = elsewhere.filePath(QStringLiteral("typed-notes.txt"));
        {
            // The inner scope closes the file, which flushes its contents to disk before the
            // client reads it. The temporary folder itself lives until the end of the test, so the
            // file is still there during the upload.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("notes typed by path\n");
        }
        signInAndOpenTheFileManager();
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("上传"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("list item"), QStringLiteral("选择文件"));
        if (QTest::currentTestFailed())
            return;
        // The "打开" button shows that the dialog is up; keys pressed earlier would go to the main
        // window.
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("打开")), qPrintable(m_ui.describe()));
        // The dialog's location bar takes a typed path (Ctrl+L), Enter opens it.
        QVERIFY(m_ui.x().key(QStringLiteral("ctrl+l")));
        // Typing goes to whatever has the focus, so the path waits until a text field has it.
        QVERIFY2(m_ui.waitForNode(
                     [](const AtSpiClient::Node &node) { return node.role == QLatin1String("text") && node.focused; }),
                 qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().key(QStringLiteral("ctrl+a")));
        QVERIFY(m_ui.x().type(path));
        m_ui.saveScreenshot(QStringLiteral("files-open-typed-path"));
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));

        // A further step follows the choice of a file and is skipped here; the upload request is
        // looked for only after it.
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("跳过"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(
            QTest::qWaitFor([&] { return !m_ui.server().requests(QStringLiteral("/ai/api/file/upload")).isEmpty(); },
                            RealInputFixture::kReactMs));
        // The body is parsed and not compared as a whole, so the test depends only on the name and
        // the data, which travels as base64.
        const QJsonObject body =
            QJsonDocument::fromJson(m_ui.server().requests(QStringLiteral("/ai/api/file/upload")).constFirst().body)
                .object();
        QCOMPARE(body.value(QStringLiteral("original_name")).toString(), QStringLiteral("typed-notes.txt"));
        QCOMPARE(QByteArray::fromBase64(body.value(QStringLiteral("file_data")).toString().toLatin1()),
                 QByteArray("notes typed by path\n"));
        QVERIFY2(m_ui.waitForText(QStringLiteral("成功上传 1 个文件")), qPrintable(m_ui.describe()));
    }

    // Several files at once: the folder typed into the picker's location
    // field, two of its files clicked, "打开".
    void uploadTwoFilesPickedByClicks()
    {
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/files"), ScriptedResponse::json(200, kFiles));
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/file/stats"),
                               ScriptedResponse::json(200, R"({"stats":{"total_files":2}})"));
        m_ui.server().addRoute("POST", QStringLiteral("/ai/api/file/upload"),
                               ScriptedResponse::json(200, R"({"success":true,"file":{"id":3}})"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Each file contains its own name. "left-out.txt" sorts between the other two, so
        // selecting a range instead of single files would take it in and be noticed.
        for (const char *name : {"first.txt", "left-out.txt", "second.txt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        signInAndOpenTheFileManager();
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("上传"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("list item"), QStringLiteral("选择文件"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("打开")), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().key(QStringLiteral("ctrl+l")));
        QVERIFY2(m_ui.waitForNode(
                     [](const AtSpiClient::Node &node) { return node.role == QLatin1String("text") && node.focused; }),
                 qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().key(QStringLiteral("ctrl+a")));
        QVERIFY(m_ui.x().type(folder.path()));
        // With a folder typed, Return leads into it and leaves the dialog open, so its files can
        // be clicked next.
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
        // Clicked against the alphabetical order, so that the order of the uploads tells whether
        // the order of the clicks was kept. The second plain click adds to the selection and does
        // not replace it.
        for (const char *name : {"second.txt", "first.txt"}) {
            m_ui.clickOn(QStringLiteral("list item"), QString::fromLatin1(name));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(m_ui.waitForText(QStringLiteral("已选择 2 个文件")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("files-two-chosen"));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("打开"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("跳过"));
        if (QTest::currentTestFailed())
            return;
        // The message for both files is awaited before the requests are gathered; collecting
        // earlier could find only the first.
        QVERIFY2(m_ui.waitForText(QStringLiteral("成功上传 2 个文件")), qPrintable(m_ui.describe()));
        QStringList sent;
        for (const auto &request : m_ui.server().requests(QStringLiteral("/ai/api/file/upload")))
            sent << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("original_name")).toString();
        // Comparing the whole list checks the order and also rules out a third or a repeated
        // upload.
        QCOMPARE(sent, (QStringList{QStringLiteral("second.txt"), QStringLiteral("first.txt")}));
    }

    // Opens the second picture, pages to the first and back with the arrow keys, and closes the
    // viewer with Escape, watching the page count and the requests for the pictures.
    void openAPictureAndPageWithTheKeys()
    {
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/files"), ScriptedResponse::json(200, kPictures));
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/file/stats"),
                               ScriptedResponse::json(200, R"({"stats":{"total_files":3}})"));
        m_ui.server().addRoute("GET", QStringLiteral("/ai/uploads/sea.png"), picture(Qt::darkBlue));
        m_ui.server().addRoute("GET", QStringLiteral("/ai/uploads/hill.png"), picture(Qt::darkGreen));
        signInAndOpenTheFileManager();
        if (QTest::currentTestFailed())
            return;

        const auto row = m_ui.waitForText(QStringLiteral("山顶.png"));
        QVERIFY2(row, qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().click(centreOf(*row)));
        // The second picture of the two, shown first.
        QVERIFY2(m_ui.waitForText(QStringLiteral("2 / 2")), qPrintable(m_ui.describe()));
        // The picture came from the server with the token in the request only.
        QVERIFY(
            QTest::qWaitFor([&] { return !m_ui.server().requests(QStringLiteral("/ai/uploads/hill.png")).isEmpty(); },
                            RealInputFixture::kReactMs));
        // The recorded path keeps its query, although requests() is asked for the path without it.
        QVERIFY(m_ui.server()
                    .requests(QStringLiteral("/ai/uploads/hill.png"))
                    .constFirst()
                    .path.endsWith(QStringLiteral("token=e2e-token")));
        m_ui.saveScreenshot(QStringLiteral("files-viewer"));

        QVERIFY(m_ui.x().key(QStringLiteral("Left")));
        QVERIFY2(m_ui.waitForText(QStringLiteral("1 / 2")), qPrintable(m_ui.describe()));
        QVERIFY(
            QTest::qWaitFor([&] { return !m_ui.server().requests(QStringLiteral("/ai/uploads/sea.png")).isEmpty(); },
                            RealInputFixture::kReactMs));
        // No wrap past the first.
        QVERIFY(m_ui.x().key(QStringLiteral("Left")));
        // A fixed wait, because "1 / 2" is already on show and looking for it at once would pass
        // before a wrong wrap to "2 / 2" could appear.
        QTest::qWait(500);
        QVERIFY2(m_ui.waitForText(QStringLiteral("1 / 2"), 100), qPrintable(m_ui.describe()));

        // Each picture was fetched once: paging back and forth is served from the cache.
        QVERIFY(m_ui.x().key(QStringLiteral("Right")));
        QVERIFY2(m_ui.waitForText(QStringLiteral("2 / 2")), qPrintable(m_ui.describe()));
        // hill.png has now been shown twice, on opening and after Right, with a single request.
        QCOMPARE(m_ui.server().requests(QStringLiteral("/ai/uploads/hill.png")).size(), 1);

        QVERIFY(m_ui.x().key(QStringLiteral("Escape")));
        QVERIFY2(QTest::qWaitFor([&] { return !m_ui.waitForText(QStringLiteral("2 / 2"), 100); },
                                 RealInputFixture::kReactMs),
                 qPrintable(m_ui.describe()));
        // The PDF has no page in the viewer, so finding its name shows the list again.
        QVERIFY2(m_ui.waitForText(QStringLiteral("说明.pdf")), qPrintable(m_ui.describe()));
    }
};

// Starts the test with a QCoreApplication and no window of its own; QImage can still encode the
// pictures without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestRealInputFiles)
#include "tst_real_input_files.moc"
