// Pictures, photos and files sent to the assistant: the description asked
// once, uploads one after the other against the test server, the messages
// that name the uploaded files, the summaries, the failures, the progress
// line, and the re-encoded copies removed once uploaded.

#include "api_fixture.h"
#include "chat/chat_attachments.h"
#include "chat/main_chat_page_state.h"
#include "chat_page_fakes.h"
#include "platform/transfer_folder.h"
#include "ui/message_bar_queue.h"
#include "ui_fakes.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Paths as the server records them, with the "/ai" prefix. Use these with server.requests() and
// server.addRoute(); the fixture's own route() takes the path without the prefix.
const QString kUpload = QStringLiteral("/ai/api/file/upload");
const QString kChat = QStringLiteral("/ai/api/ai/chat");

// Builds the reply to an accepted upload. For id 5 and "a.pdf" the stored path is
// "uploads/5_a.pdf", which the picture test rebuilds to check the image address. An empty mime
// leaves the key out altogether, as a server that does not know the type would.
QByteArray uploaded(qint64 id, const QString &name, const QString &mime = QStringLiteral("image/jpeg"))
{
    QJsonObject file{{QStringLiteral("id"), id},
                     {QStringLiteral("file_path"), QStringLiteral("uploads/%1_%2").arg(id).arg(name)},
                     {QStringLiteral("original_name"), name}};
    if (!mime.isEmpty())
        file.insert(QStringLiteral("mime_type"), mime);
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("file"), file}})
        .toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object gives an empty object, so a lookup in it yields an empty string
// or 0 and the comparison fails instead of the helper.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Answers each description dialog from a script; none left: cancelled.
class ScriptedDescriptions final : public AttachmentDescriptionOpener
{
public:
    bool canOpen() const override { return true; }
    // Notes the title, then takes the next answer without suspending, so a flow goes straight on
    // past its dialog. Since each call uses up one answer, a flow that asked twice would get a
    // cancel the second time and show two titles.
    QCoro::Task<std::optional<QString>> openDescription(QString title) override
    {
        titles << title;
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    // Two cases look alike here: std::nullopt is a cancelled dialog, while an empty QString is a
    // dialog confirmed without text, which still uploads.
    QList<std::optional<QString>> answers;
    QStringList titles;
};

} // namespace

// Runs the real attachment flow and the real page state against the test server; the pickers, the
// attachment sheet and the description dialog are fakes. A test scripts their answers, awaits one
// entry of the flow, and then compares the uploads, the chat requests, the page's messages and the
// bar.
class TestChatAttachments : public QObject
{
    Q_OBJECT

private:
    // Holds the user's files directly and the transfer folder beneath it, so both kinds of file
    // disappear with it after each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApiFixture> m_fixture;
    std::unique_ptr<MessageBarQueue> m_bar;
    std::shared_ptr<FakeImagePicker> m_images;
    std::shared_ptr<FakeFilePicker> m_files;
    std::shared_ptr<ScriptedDescriptions> m_descriptions;
    std::shared_ptr<FakeAttachmentSheet> m_sheet;
    std::shared_ptr<TransferFolder> m_folder;
    std::shared_ptr<ChatAttachmentFlow> m_flow;
    std::unique_ptr<MainChatPageState> m_page;

    // A file of a few bytes: in the transfer folder as a picker's copy, else where the user keeps it.
    QString makeFile(const QString &name, bool copy)
    {
        // The place is what matters: the tests expect copies in the transfer folder to be removed
        // after use and files outside it to be left alone.
        const QString path = copy ? m_folder->path() + QLatin1Char('/') + name : m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The file is closed when this function returns, so its content is on disk before a flow
        // reads it.
        file.write(QByteArray(4096, 'x'));
        return path;
    }

    // Names run p1.jpg, p2.jpg and so on, and each file lies in the transfer folder as a fitted
    // copy would. The numbers match the ids in the scripted replies.
    QList<PickedImage> pictures(int count)
    {
        QList<PickedImage> list;
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            list << PickedImage{name, makeFile(name, true)};
        }
        return list;
    }

    // The message on show first, then the waiting ones, so the result is in the order the user
    // sees them. Empty means that nothing was reported.
    QStringList barTexts() const
    {
        QStringList texts;
        if (m_bar->current())
            texts << m_bar->current()->text;
        for (const auto &message : m_bar->pending())
            texts << message.text;
        return texts;
    }

    // Only the user's side of the chat; the assistant's replies are rows of the same model and are
    // left out.
    QList<ChatMessage> sentMessages() const
    {
        QList<ChatMessage> sent;
        for (int row = 0; row < m_page->messages()->rowCount(); ++row) {
            if (m_page->messages()->messageAt(row).isUser)
                sent << m_page->messages()->messageAt(row);
        }
        return sent;
    }

    // The file ids in the order the chat requests arrived. A request without a whole-number
    // file_id shows up as 0, so a plain text message would not go unnoticed.
    QList<qint64> sentFileIds() const
    {
        QList<qint64> ids;
        for (const RecordedRequest &request : m_fixture->server.requests(kChat))
            ids << bodyOf(request).value(QStringLiteral("file_id")).toInteger();
        return ids;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_fixture = std::make_unique<ApiFixture>();
        QVERIFY(m_fixture->start());
        m_fixture->route("GET", QStringLiteral("/api/user/profile"), 500, "{}");
        // Answers each message that follows an upload, so that a run is not stopped by the chat
        // itself. Its text becomes an assistant row, which sentMessages() skips.
        m_fixture->route("POST", QStringLiteral("/api/ai/chat"), 200, R"({"success":true,"response":"收到"})");
        m_fixture->signIn(QStringLiteral("tok"));
        m_bar = std::make_unique<MessageBarQueue>();
        m_images = std::make_shared<FakeImagePicker>();
        m_files = std::make_shared<FakeFilePicker>();
        m_descriptions = std::make_shared<ScriptedDescriptions>();
        m_sheet = std::make_shared<FakeAttachmentSheet>();
        m_folder = std::make_shared<TransferFolder>(m_dir->filePath(QStringLiteral("transfers")));

        // The fakes are shared pointers: the flow gets its own handles, and the test keeps its
        // handles to script answers and read what was asked. The API and the bar are plain
        // pointers and must outlive the flow.
        ChatAttachmentFlow::Setup flow;
        flow.api = m_fixture->api.get();
        flow.messageBar = m_bar.get();
        flow.sheet = m_sheet;
        flow.description = m_descriptions;
        flow.images = m_images;
        flow.files = m_files;
        flow.folder = m_folder;
        m_flow = std::make_shared<ChatAttachmentFlow>(std::move(flow));

        MainChatPageState::Setup setup;
        setup.api = m_fixture->api.get();
        setup.preferences = m_fixture->preferences;
        setup.caches = std::make_shared<BubbleCaches>(m_fixture->preferences, std::make_shared<NoItemsSource>());
        setup.messageBar = m_bar.get();
        setup.clock = &m_fixture->clock;
        setup.parts.speech = std::make_shared<FakeSpeechInput>();
        // The page holds the same flow that the tests call directly; each call names the page that
        // it sends to.
        setup.parts.attachments = m_flow;
        User user;
        user.id = 7;
        m_page = std::make_unique<MainChatPageState>(std::move(setup), user);
        m_page->start();
    }

    void cleanup()
    {
        // Reverse order of use: the page before the flow it holds, the flow before the folder, the
        // API and the bar it works with, and the directory last, once nothing uses files in it. In
        // the test that already dropped the page, this first reset does nothing.
        m_page.reset();
        m_flow.reset();
        m_folder.reset();
        m_fixture.reset();
        m_bar.reset();
        m_dir.reset();
    }

    void aCancelledDescriptionUploadsNothing()
    {
        // No description is scripted, so the dialog counts as cancelled. The pictures were already
        // copied by then, and the cancel must still clear the copies away.
        const QList<PickedImage> picked = pictures(2);
        m_images->libraryAnswers << picked;
        awaitTask(m_flow->pickImage(m_page.get(), AttachmentSource::Library));
        // Asked once for both pictures, not once for each.
        QCOMPARE(m_descriptions->titles, QStringList{QStringLiteral("图片描述")});
        QVERIFY(m_fixture->server.requests().isEmpty());
        QVERIFY(barTexts().isEmpty());
        for (const PickedImage &picture : picked)
            QVERIFY2(!QFile::exists(picture.path), qPrintable(picture.path)); // the copies are gone
    }

    // The default wording depends on the kind of attachment; text that was entered goes out as it
    // is.
    void anEmptyDescriptionIsTheDefault_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("sent");
        QTest::newRow("picture, empty") << true << ""
                                        << "聊天中发送的图片";
        QTest::newRow("file, empty") << false << ""
                                     << "聊天中发送的文件";
        QTest::newRow("file, described") << false << "季度报告"
                                         << "季度报告";
    }

    void anEmptyDescriptionIsTheDefault()
    {
        QFETCH(bool, picture);
        QFETCH(QString, entered);
        QFETCH(QString, sent);
        // An empty string is still an answer, so the upload goes ahead; leaving the list empty
        // would cancel it.
        m_descriptions->answers << entered;
        // The reply names a.pdf in the picture row too, which does no harm, as this test looks at
        // the request and not at the message made from the reply.
        m_fixture->route("POST", QStringLiteral("/api/file/upload"), 200, uploaded(5, QStringLiteral("a.pdf")));
        if (picture) {
            m_images->libraryAnswers << pictures(1);
            awaitTask(m_flow->pickImage(m_page.get(), AttachmentSource::Library));
        } else {
            m_files->openAnswers << QStringList{makeFile(QStringLiteral("a.pdf"), false)};
            awaitTask(m_flow->pickFile(m_page.get()));
        }
        QCOMPARE(m_fixture->server.requests(kUpload).size(), 1);
        // The description travels as a field of the upload's JSON body.
        QCOMPARE(
            bodyOf(m_fixture->server.requests(kUpload).constFirst()).value(QStringLiteral("description")).toString(),
            sent);
        QCOMPARE(m_descriptions->titles,
                 QStringList{picture ? QStringLiteral("图片描述") : QStringLiteral("文件描述")});
        QVERIFY(barTexts().isEmpty()); // one item alone: no summary
    }

    // The second reply has status 200 in each row, so what varies is its content. A reply that
    // claims success still counts as failed if it has no file, or if its id is the text "2" or the
    // fraction 2.5: only a whole number can name the file in a message. The summary then reads
    // 2/3, two sent out of three.
    void libraryPicturesOneAfterTheOther_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QList<qint64>>("sentIds");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all three") << uploaded(2, QStringLiteral("p2.jpg")) << QList<qint64>{1, 2, 3}
                                   << "已成功上传 3 张图片";
        QTest::newRow("second refused") << QByteArray(R"({"success":false,"message":"太大"})") << QList<qint64>{1, 3}
                                        << "部分图片上传失败 (2/3)";
        QTest::newRow("second without a file")
            << QByteArray(R"({"success":true})") << QList<qint64>{1, 3} << "部分图片上传失败 (2/3)";
        QTest::newRow("second id is text") << QByteArray(R"({"success":true,"file":{"id":"2","file_path":"x"}})")
                                           << QList<qint64>{1, 3} << "部分图片上传失败 (2/3)";
        QTest::newRow("second id is a fraction") << QByteArray(R"({"success":true,"file":{"id":2.5,"file_path":"x"}})")
                                                 << QList<qint64>{1, 3} << "部分图片上传失败 (2/3)";
    }

    void libraryPicturesOneAfterTheOther()
    {
        QFETCH(QByteArray, second);
        QFETCH(QList<qint64>, sentIds);
        QFETCH(QString, summary);
        // The server hands out these replies in turn, so the second upload gets the varying one.
        // This works only because the uploads go out one by one, in the order picked.
        m_fixture->server.addRoute("POST", kUpload,
                                   QList<ScriptedResponse>{ScriptedResponse::json(200, uploaded(1, "p1.jpg")),
                                                           ScriptedResponse::json(200, second),
                                                           ScriptedResponse::json(200, uploaded(3, "p3.jpg"))});
        const QList<PickedImage> picked = pictures(3);
        m_images->libraryAnswers << picked;
        m_descriptions->answers << QStringLiteral("旅行");
        awaitTask(m_flow->pickImage(m_page.get(), AttachmentSource::Library));

        QCOMPARE(m_images->libraryRequests, (QList<QPair<bool, bool>>{{true, true}})); // several, fitted
        // A refusal does not stop the batch: the third picture is uploaded even after the second
        // failed. An HTTP error does end the run, as failuresEndTheRun() shows.
        QCOMPARE(m_fixture->server.requests(kUpload).size(), 3);
        QCOMPARE(sentFileIds(), sentIds);
        const QList<ChatMessage> sent = sentMessages();
        QCOMPARE(sent.size(), sentIds.size());
        for (int i = 0; i < sent.size(); ++i) {
            // A picture's message has a fixed text and an image address but no file name; that
            // sets it apart from a file card.
            QCOMPARE(sent.at(i).text, QStringLiteral("发送了图片"));
            // Both places marked %1 take the same id, so id 3 gives "uploads/3_p3.jpg", the path
            // uploaded() built for the third picture. The address is made by the API, just as the
            // message's own should be.
            QCOMPARE(sent.at(i).imageUrl, std::optional<QString>(m_fixture->api->buildProtectedFileUrl(
                                              QStringLiteral("uploads/%1_p%1.jpg").arg(sentIds.at(i)))));
            QVERIFY(!sent.at(i).fileName);
        }
        // One summary for the whole batch and no separate message for the refused picture.
        QCOMPARE(barTexts(), QStringList{summary});
        // The copies go whether their upload succeeded or was refused.
        for (const PickedImage &picture : picked)
            QVERIFY(!QFile::exists(picture.path));
        QVERIFY(!m_page->uploading());
    }

    // The empty type makes uploaded() leave mime_type out of the reply, so the second row covers a
    // missing key and not an empty one.
    void aFileBecomesAFileCard_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::newRow("with its type") << "application/pdf";
        QTest::newRow("no type in the reply") << "";
    }

    void aFileBecomesAFileCard()
    {
        QFETCH(QString, mime);
        m_fixture->route("POST", QStringLiteral("/api/file/upload"), 200,
                         uploaded(9, QStringLiteral("报告.pdf"), mime));
        const QString path = makeFile(QStringLiteral("报告.pdf"), false);
        m_files->openAnswers << QStringList{path};
        // Confirmed without text, so the default description is used and the run goes on.
        m_descriptions->answers << QString();
        awaitTask(m_flow->pickFile(m_page.get()));

        QCOMPARE(sentFileIds(), QList<qint64>{9});
        const QList<ChatMessage> sent = sentMessages();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().text, QStringLiteral("发送了文件: 报告.pdf"));
        QCOMPARE(sent.constFirst().fileName, std::optional<QString>(QStringLiteral("报告.pdf")));
        // Without a type in the reply the message still holds a value, an empty string. A bare
        // std::nullopt would not compare equal here.
        QCOMPARE(sent.constFirst().mimeType, std::optional<QString>(mime));
        QVERIFY(!sent.constFirst().imageUrl);
        QVERIFY(barTexts().isEmpty());
        QVERIFY(QFile::exists(path)); // the user's own file stays
    }

    // The first three rows fail in the picker, before any upload. In the last the picker works and
    // the server refuses, with two files chosen but only one upload expected. The prefix follows
    // the entry used, so an upload error is also shown as 选择文件失败. The source is kept as an int and
    // cast back in the test.
    void failuresEndTheRun_data()
    {
        QTest::addColumn<int>("source"); // AttachmentSource
        QTest::addColumn<QString>("pickerFailure");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no camera") << int(AttachmentSource::Camera) << "没有可用的摄像头" << 0
                                   << "选择图片失败: 没有可用的摄像头";
        QTest::newRow("library fails") << int(AttachmentSource::Library) << "无法读取图片" << 0
                                       << "选择图片失败: 无法读取图片";
        QTest::newRow("file dialog fails")
            << int(AttachmentSource::File) << "没有窗口" << 0 << "选择文件失败: 没有窗口";
        QTest::newRow("an upload fails: the rest waits")
            << int(AttachmentSource::File) << "" << 1 << "选择文件失败: Exception: 网络错误: Exception: 磁盘已满";
    }

    void failuresEndTheRun()
    {
        QFETCH(int, source);
        QFETCH(QString, pickerFailure);
        QFETCH(int, uploads);
        QFETCH(QString, shown);
        // Both fakes get the same text, though a row uses only one of them. An empty text lets the
        // picker succeed.
        m_images->failWith = pickerFailure;
        m_files->failWith = pickerFailure;
        // The message in this body has to reach the user: it is the end of the text expected in
        // the last row.
        m_fixture->route("POST", QStringLiteral("/api/file/upload"), 500, R"({"message":"磁盘已满"})");
        // Two files, so that the count of uploads shows whether the run stopped after the first
        // error.
        m_files->openAnswers << QStringList{makeFile(QStringLiteral("a.txt"), false),
                                            makeFile(QStringLiteral("b.txt"), false)};
        m_descriptions->answers << QString();
        if (AttachmentSource(source) == AttachmentSource::File)
            awaitTask(m_flow->pickFile(m_page.get()));
        else
            awaitTask(m_flow->pickImage(m_page.get(), AttachmentSource(source)));

        QCOMPARE(m_fixture->server.requests(kUpload).size(), uploads);
        QVERIFY(m_fixture->server.requests(kChat).isEmpty());
        QCOMPARE(barTexts(), QStringList{shown});
        // An error must also take the progress line away; otherwise it would stay on the page with
        // nothing running.
        QVERIFY(!m_page->uploading());
    }

    // A reply with status 200 that says no. For a single photo the message is a plain failure,
    // without the 2/3 style of count that a batch gets.
    void aRefusedPhoto()
    {
        m_fixture->route("POST", QStringLiteral("/api/file/upload"), 200, R"({"success":false})");
        m_images->photoAnswers << PickedImage{QStringLiteral("photo.jpg"), makeFile(QStringLiteral("photo.jpg"), true)};
        m_descriptions->answers << QString();
        awaitTask(m_flow->pickImage(m_page.get(), AttachmentSource::Camera));
        QCOMPARE(m_images->photoRequests, QList<bool>{true});
        QVERIFY(m_fixture->server.requests(kChat).isEmpty());
        QCOMPARE(barTexts(), QStringList{QStringLiteral("图片上传失败")});
    }

    void theProgressLineNamesTheFile()
    {
        m_fixture->route("POST", QStringLiteral("/api/file/upload"), 200, uploaded(4, QStringLiteral("big.bin")));
        m_files->openAnswers << QStringList{makeFile(QStringLiteral("big.bin"), false)};
        m_descriptions->answers << QString();
        QStringList names;
        // Below any real fraction, so the check for 1.0 cannot pass unless progress was reported.
        double highest = -1;
        connect(m_page.get(), &MainChatPageState::uploadProgressChanged, this, [&] {
            // The same signal also tells that the line has gone, so only the reports made while an
            // upload runs are collected.
            if (m_page->uploading()) {
                names << m_page->uploadName();
                highest = std::max(highest, m_page->uploadFraction());
            }
        });
        awaitTask(m_flow->pickFile(m_page.get()));
        QVERIFY(!names.isEmpty());
        // Progress may be reported several times for one file; what matters is that no other name
        // appeared.
        names.removeDuplicates();
        QCOMPARE(names, QStringList{QStringLiteral("big.bin")});
        // The line must reach the full value while it is still showing, not just vanish at the
        // end.
        QCOMPARE(highest, 1.0);
        QVERIFY(!m_page->uploading());
    }

    // The chat left while the first of three pictures uploads: nothing more
    // is sent, and none of the fitted copies stays in the transfer folder.
    void aChatLeftMidBatchLeavesNoCopies()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, uploaded(1, QStringLiteral("p1.jpg")));
        // Keeps the first upload open long enough for the page to be destroyed during it.
        slow.delayMs = 300;
        m_fixture->server.addRoute("POST", kUpload, QList<ScriptedResponse>{slow});
        const QList<PickedImage> picked = pictures(3);
        m_images->libraryAnswers << picked;
        m_descriptions->answers << QString();
        QCoro::Task<> sending = m_flow->pickImage(m_page.get(), AttachmentSource::Library);
        // Waits until the first upload has reached the server; dropping the page sooner would test
        // a run that had not begun to send.
        QVERIFY(m_fixture->server.waitForRequests(1));
        // The flow was given a plain pointer to this page, so when the upload ends it has to
        // notice that the page is gone before it posts a message. The flow itself lives on through
        // m_flow.
        m_page.reset();
        // The task must still come to its end, as clearing up the copies is part of it.
        awaitTask(std::move(sending));

        // Only the first picture went out. Its upload was accepted, yet no chat message follows,
        // because the chat it belonged to no longer exists.
        QCOMPARE(m_fixture->server.requests(kUpload).size(), 1);
        QVERIFY(m_fixture->server.requests(kChat).isEmpty());
        for (const PickedImage &picture : picked)
            QVERIFY2(!QFile::exists(picture.path), qPrintable(picture.path));
    }

    // Two sends at once: the line stays while either runs, naming the one
    // sent first, and goes when the last ends.
    void overlappingSendsShareTheLineUntilTheLastEnds()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, uploaded(4, QStringLiteral("big.bin")));
        // Long enough for the small file to be uploaded and sent in full while the big one is
        // still waiting for its reply.
        slow.delayMs = 600;
        m_fixture->server.addRoute(
            "POST", kUpload,
            QList<ScriptedResponse>{slow, ScriptedResponse::json(200, uploaded(5, QStringLiteral("small.txt")))});
        // Two separate answers, one for each opening of the file dialog, and not one answer with
        // two files.
        m_files->openAnswers << QStringList{makeFile(QStringLiteral("big.bin"), false)}
                             << QStringList{makeFile(QStringLiteral("small.txt"), false)};
        m_descriptions->answers << QString() << QString();
        QCoro::Task<> big = m_flow->pickFile(m_page.get());
        // The first request to arrive takes the slow reply, so the big file must be at the server
        // before the second send starts.
        QVERIFY(m_fixture->server.waitForRequests(1));
        awaitTask(m_flow->pickFile(m_page.get()));
        QCOMPARE(sentFileIds(), QList<qint64>{5});
        // The small file's run has ended by now, but that must not clear a line that the big file
        // still needs.
        QVERIFY(m_page->uploading());
        QCOMPARE(m_page->uploadName(), QStringLiteral("big.bin"));
        awaitTask(std::move(big));
        // Messages follow the order in which uploads finish, not the order in which they began: 5
        // is sent first, then 4.
        QCOMPARE(sentFileIds(), (QList<qint64>{5, 4}));
        QVERIFY(!m_page->uploading());
    }

    // Each choice must open its own picker and no other, so every row gives all three counts.
    // Closing the sheet gives an empty optional and opens none.
    void theSheetStartsTheEntryChosen_data()
    {
        QTest::addColumn<std::optional<AttachmentSource>>("choice");
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("libraries");
        QTest::addColumn<int>("fileDialogs");
        QTest::newRow("拍照") << std::optional<AttachmentSource>(AttachmentSource::Camera) << 1 << 0 << 0;
        QTest::newRow("选择图片") << std::optional<AttachmentSource>(AttachmentSource::Library) << 0 << 1 << 0;
        QTest::newRow("选择文件") << std::optional<AttachmentSource>(AttachmentSource::File) << 0 << 0 << 1;
        QTest::newRow("closed") << std::optional<AttachmentSource>() << 0 << 0 << 0;
    }

    void theSheetStartsTheEntryChosen()
    {
        QFETCH(std::optional<AttachmentSource>, choice);
        QFETCH(int, photos);
        QFETCH(int, libraries);
        QFETCH(int, fileDialogs);
        m_sheet->answers << choice;
        // The pickers have no answers scripted here; the test looks only at which of them was
        // asked.
        awaitTask(m_flow->runMenu(m_page.get()));
        QCOMPARE(m_sheet->opened, 1);
        QCOMPARE(m_images->photoRequests.size(), photos);
        QCOMPARE(m_images->libraryRequests.size(), libraries);
        QCOMPARE(m_files->openRequests.size(), fileDialogs);
    }
};

// Runs with a QCoreApplication only, so the tests need no display; this holds as long as nothing
// here creates a window or other GUI object.
QTEST_GUILESS_MAIN(TestChatAttachments)
#include "tst_chat_attachments.moc"
