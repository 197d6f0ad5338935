// The private chat's attachments and downloads against the test server:
// pictures, a photo and a file uploaded with their progress dialog and sent
// to the friend, the partial and whole failures, and a message's file
// downloaded into the run's folder (its last path segment, a usable name,
// no token in any text, an error page never saved) and handed to sharing.

#include "platform/downloader.h"
#include "platform/transfer_folder.h"
#include "social/chat_page_state.h"
#include "social/private_chat_files.h"
#include "social_fakes.h"
#include "ui_fakes.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 kFriend = 7;
// The paths as the server sees them, with the /ai prefix. They go with server.addRoute and
// server.requests, whereas api.route takes the same paths without it.
const QString kUpload = QStringLiteral("/ai/api/file/upload");
const QString kSend = QStringLiteral("/ai/api/social/messages/send");
const QString kConversation = QStringLiteral("/ai/api/social/messages/conversation");

// The upload reply with the id nested in "file". Rows that need the id elsewhere, or not at all,
// write their JSON out themselves.
QByteArray uploadedWithId(qint64 id)
{
    return QStringLiteral(R"({"success":true,"file":{"id":%1}})").arg(id).toUtf8();
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// The transfers, the chat page, the downloader and the transfer folder are the real ones; the
// sheet, the pickers, the progress dialog and the share sheet are fakes. A test queues the fakes'
// answers and the server's replies, awaits one task, then reads what the server and the fakes
// recorded. Both are built anew for every row, so counts and messages never carry over.
class TestPrivateChatFiles : public QObject
{
    Q_OBJECT

private:
    // Holds every file a test writes, the transfer folder included, and deletes them all when it
    // is reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SocialFixture> m_fx;
    std::shared_ptr<FakeAttachmentSheet> m_sheet;
    std::shared_ptr<RecordingProgress> m_progress;
    std::shared_ptr<FakeImagePicker> m_images;
    std::shared_ptr<FakeFilePicker> m_files;
    std::shared_ptr<TransferFolder> m_folder;
    std::shared_ptr<FakeShareSheet> m_share;
    // Shared with the fixture's social->files, so the page and the tests work on the same object.
    std::shared_ptr<PrivateChatTransfers> m_transfers;
    // Keeps plain pointers into m_fx and must be destroyed before it.
    std::unique_ptr<ChatPageState> m_page;

    // Where the user keeps it, or in the transfer folder as a picker's fitted copy.
    QString makeFile(const QString &name, bool copy = false)
    {
        // The place matters: a file in the transfer folder is the app's own copy and is deleted
        // after use, one beside it belongs to the user and must stay.
        const QString path = copy ? m_folder->path() + QLatin1Char('/') + name : m_dir->filePath(name);
        QFile file(path);
        // A file that can't be created gives an empty path.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray(2048, 'x'));
        return path;
    }

    QList<PickedImage> pictures(int count, bool copies = false)
    {
        QList<PickedImage> list;
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            list << PickedImage{name, makeFile(name, copies)};
        }
        return list;
    }

    // The file ids of the messages sent to the friend with this type, in the order of the recorded
    // requests. A message with another type or receiver is left out, so a wrong one shows up as a
    // missing id. A file_id that is absent or not a number is listed as 0 and fails the comparison
    // too.
    QList<qint64> sentIds(const QString &type) const
    {
        QList<qint64> ids;
        for (const RecordedRequest &request : m_fx->api.server.requests(kSend)) {
            const QJsonObject body = bodyOf(request);
            if (body.value(QStringLiteral("message_type")).toString() == type
                && body.value(QStringLiteral("receiver_id")).toInteger() == kFriend)
                ids << body.value(QStringLiteral("file_id")).toInteger();
        }
        return ids;
    }

    // Includes the page's first load from init, so tests compare it with a count taken just before
    // their action.
    qsizetype conversationLoads() const { return m_fx->api.server.requests(kConversation).size(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_fx = std::make_unique<SocialFixture>();
        QVERIFY(m_fx->start());
        // The routes must stand before the page starts, because its first load already asks for
        // the conversation.
        m_fx->api.route("GET", QStringLiteral("/api/user/profile"), 200, R"({"user":{"id":3,"username":"me"}})");
        m_fx->api.route("GET", QStringLiteral("/api/social/messages/conversation"), 200,
                        R"({"success":true,"messages":[]})");
        m_fx->api.route("POST", QStringLiteral("/api/social/messages/mark-read"), 200, R"({"success":true})");
        m_fx->api.route("POST", QStringLiteral("/api/social/messages/send"), 200, R"({"success":true})");

        m_sheet = std::make_shared<FakeAttachmentSheet>();
        m_progress = std::make_shared<RecordingProgress>();
        m_images = std::make_shared<FakeImagePicker>();
        m_files = std::make_shared<FakeFilePicker>();
        m_folder = std::make_shared<TransferFolder>(m_dir->filePath(QStringLiteral("transfers")));
        m_share = std::make_shared<FakeShareSheet>();
        PrivateChatTransfers::Setup setup;
        setup.sheet = m_sheet;
        setup.progress = m_progress;
        setup.images = m_images;
        setup.files = m_files;
        setup.downloader = std::make_shared<HttpDownloader>();
        setup.folder = m_folder;
        setup.share = m_share;
        m_transfers = std::make_shared<PrivateChatTransfers>(std::move(setup));
        // Set before the page is built, since the page is handed m_fx->social.
        m_fx->social->files = m_transfers;

        ChatPageState::Setup page{m_fx->api.api.get(), &m_fx->api.clock, &m_fx->messageBar,
                                  &m_fx->navigator,    m_fx->social,     nullptr};
        m_page = std::make_unique<ChatPageState>(page, kFriend, QStringLiteral("小红"));
        m_page->start();
        // Waits for the first load to end; otherwise it could still arrive during a test and be
        // counted as a reload.
        QVERIFY(QTest::qWaitFor([this] { return !m_page->isLoading(); }));
    }

    // The order follows who uses whom: the page points into the fixture and goes first, the
    // transfers let go of the folder before the test does, and the directory around the folder is
    // deleted last. The remaining fakes are simply replaced by the next init.
    void cleanup()
    {
        m_page.reset();
        m_transfers.reset();
        m_fx.reset();
        m_folder.reset();
        m_dir.reset();
    }

    void galleryPicturesOneAfterTheOther_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QList<qint64>>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("all") << uploadedWithId(2) << QList<qint64>{1, 2, 3} << "✅ 已成功发送 3 张图片";
        // An upload that succeeds without a usable id only costs that picture: the third is still
        // uploaded and sent, and the final message counts 2 of 3.
        QTest::newRow("second without an id")
            << QByteArray(R"({"success":true,"file":{}})") << QList<qint64>{1, 3} << "部分图片发送失败 (2/3)";
        // The id must be a JSON number; the text "2" is treated like a missing one.
        QTest::newRow("second with a text id")
            << QByteArray(R"({"success":true,"file_id":"2"})") << QList<qint64>{1, 3} << "部分图片发送失败 (2/3)";
        // The id is also accepted beside "success" instead of inside "file".
        QTest::newRow("second names it at the top")
            << QByteArray(R"({"success":true,"file_id":2})") << QList<qint64>{1, 2, 3} << "✅ 已成功发送 3 张图片";
    }

    void galleryPicturesOneAfterTheOther()
    {
        QFETCH(QByteArray, second);
        QFETCH(QList<qint64>, sent);
        QFETCH(QString, shown);
        // The replies are used up in order, one per request, so the varied one meets the second
        // picture only if the uploads run one after the other.
        m_fx->api.server.addRoute("POST", kUpload,
                                  QList<ScriptedResponse>{ScriptedResponse::json(200, uploadedWithId(1)),
                                                          ScriptedResponse::json(200, second),
                                                          ScriptedResponse::json(200, uploadedWithId(3))});
        m_images->libraryAnswers << pictures(3);
        const qsizetype loadsBefore = conversationLoads();
        awaitTask(m_transfers->pickAndSendImage(m_page.get(), AttachmentSource::Library));

        QCOMPARE(sentIds(QStringLiteral("image")), sent);
        // All three are uploaded in every row, also when the second yields no id.
        QCOMPARE(m_fx->api.server.requests(kUpload).size(), 3);
        QCOMPARE(bodyOf(m_fx->api.server.requests(kUpload).constFirst()).value("description").toString(),
                 QStringLiteral("私聊图片"));
        QCOMPARE(m_fx->messages().constLast(), shown);
        QCOMPARE(conversationLoads(), loadsBefore + 1); // the visible reload
        // One dialog serves the whole gallery instead of one per picture.
        QCOMPARE(m_progress->titles, QStringList{QStringLiteral("📤 上传图片")});
        QVERIFY(m_progress->allClosed());
        QCOMPARE(m_fx->haptics->taps.size(), 1);
    }

    // An error status is handled differently from a reply without an id: it stops the run instead
    // of skipping one picture. The first picture stays sent, the third is neither uploaded nor
    // sent, and the message carries the server's reason.
    void aFailedUploadEndsTheGallery()
    {
        m_fx->api.server.addRoute("POST", kUpload,
                                  QList<ScriptedResponse>{ScriptedResponse::json(200, uploadedWithId(1)),
                                                          ScriptedResponse::json(500, R"({"message":"磁盘已满"})"),
                                                          ScriptedResponse::json(200, uploadedWithId(3))});
        // Made as fitted copies in the transfer folder, so that their removal can be checked
        // below.
        const QList<PickedImage> picked = pictures(3, true);
        m_images->libraryAnswers << picked;
        const qsizetype loadsBefore = conversationLoads();
        awaitTask(m_transfers->pickAndSendImage(m_page.get(), AttachmentSource::Library));

        for (const PickedImage &picture : picked) // the fitted copies, also those never sent
            QVERIFY2(!QFile::exists(picture.path), qPrintable(picture.path));
        QCOMPARE(sentIds(QStringLiteral("image")), QList<qint64>{1});
        QCOMPARE(m_fx->api.server.requests(kUpload).size(), 2); // the third is not tried
        QVERIFY(m_fx->messages().constLast().startsWith(QStringLiteral("❌ 图片发送失败: ")));
        QVERIFY(m_fx->messages().constLast().contains(QStringLiteral("磁盘已满")));
        // The failure path doesn't reload the conversation, although the first picture has gone
        // out.
        QCOMPARE(conversationLoads(), loadsBefore);
        QVERIFY(m_progress->allClosed());
    }

    // One bar covers all pictures, each taking an equal share of it. With four pictures the second
    // starts at (2 - 1) / 4 = 0.25, and the last step must reach 1.0.
    void theBarMovesAcrossAllPictures()
    {
        m_fx->api.server.addRoute("POST", kUpload,
                                  QList<ScriptedResponse>{ScriptedResponse::json(200, uploadedWithId(1)),
                                                          ScriptedResponse::json(200, uploadedWithId(2)),
                                                          ScriptedResponse::json(200, uploadedWithId(3)),
                                                          ScriptedResponse::json(200, uploadedWithId(4))});
        m_images->libraryAnswers << pictures(4);
        awaitTask(m_transfers->pickAndSendImage(m_page.get(), AttachmentSource::Library));

        // The first step comes before any upload, with the bar at zero.
        QCOMPARE(m_progress->steps.constFirst().status, QStringLiteral("准备上传 4 张图片..."));
        QCOMPARE(m_progress->steps.constFirst().fraction, 0.0);
        std::optional<double> atSecond;
        double last = 0;
        for (const RecordingProgress::Step &step : std::as_const(m_progress->steps)) {
            QVERIFY(step.fraction >= last); // never back
            last = step.fraction;
            // Takes only the first step with this status; later ones for the same picture may
            // already have moved on.
            if (!atSecond && step.status == QStringLiteral("正在上传第 2/4 张图片..."))
                atSecond = step.fraction;
        }
        // Compared as an optional, so a status that never appeared fails here instead of reading
        // an empty value.
        QCOMPARE(atSecond, std::optional<double>(0.25));
        QCOMPARE(last, 1.0);
        // The percentage is rounded, not cut off: 25.5 becomes 26, where cutting would give 25.
        QCOMPARE(TransferProgressState::percentTextOf(0.255), QStringLiteral("26%"));
    }

    void aFileIsSentToTheFriend_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<qint64>>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("id in the file") << uploadedWithId(5) << QList<qint64>{5} << "✅ 文件发送成功";
        QTest::newRow("id at the top") << QByteArray(R"({"success":true,"file_id":6})") << QList<qint64>{6}
                                       << "✅ 文件发送成功";
        // With a single file there is nothing else to go on with, so a missing id is a failure
        // with its own reason, and no message is sent.
        QTest::newRow("no id") << QByteArray(R"({"success":true})") << QList<qint64>{}
                               << "❌ 文件发送失败: 文件上传失败：无法获取文件ID";
    }

    void aFileIsSentToTheFriend()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QList<qint64>, sent);
        QFETCH(QString, shown);
        m_fx->api.route("POST", QStringLiteral("/api/file/upload"), 200, reply);
        // Lies outside the transfer folder, like a file the user picked from their own documents.
        const QString path = makeFile(QStringLiteral("报告.pdf"));
        m_files->openAnswers << QStringList{path};
        awaitTask(m_transfers->pickAndSendFile(m_page.get()));

        QCOMPARE(m_files->openRequests.size(), 1);
        QVERIFY(!m_files->openRequests.constFirst().multiple);
        QCOMPARE(sentIds(QStringLiteral("file")), sent);
        // The row without an id sends nothing, and constLast must not be called on an empty list.
        if (!sent.isEmpty())
            QCOMPARE(bodyOf(m_fx->api.server.requests(kSend).constLast()).value("content").toString(),
                     QStringLiteral("发送了文件: 报告.pdf"));
        QCOMPARE(m_fx->messages().constLast(), shown);
        QCOMPARE(m_progress->titles, QStringList{QStringLiteral("📤 上传文件")});
        QVERIFY(m_progress->allClosed());
        QVERIFY(QFile::exists(path)); // the user's own file stays
    }

    // Both pickers fail with the same text, so the words in front of it show which path reported
    // the failure.
    void pickerFailures_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("camera") << int(AttachmentSource::Camera) << "选择图片失败: 没有可用的摄像头";
        QTest::newRow("file") << int(AttachmentSource::File) << "选择文件失败: 没有可用的摄像头";
    }

    void pickerFailures()
    {
        QFETCH(int, source);
        QFETCH(QString, shown);
        m_images->failWith = QStringLiteral("没有可用的摄像头");
        m_files->failWith = QStringLiteral("没有可用的摄像头");
        // The file entry has its own method; the picture method takes the source as an argument.
        if (AttachmentSource(source) == AttachmentSource::File)
            awaitTask(m_transfers->pickAndSendFile(m_page.get()));
        else
            awaitTask(m_transfers->pickAndSendImage(m_page.get(), AttachmentSource(source)));
        QCOMPARE(m_fx->messages().constLast(), shown);
        // A picker failure comes before the transfer begins: no dialog may open and nothing may be
        // uploaded.
        QVERIFY(m_progress->titles.isEmpty());
        QVERIFY(m_fx->api.server.requests(kUpload).isEmpty());
    }

    void aDownloadIsSavedUnderAUsableName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        QTest::newRow("directory parts") << "a/b/report.pdf"
                                         << "report.pdf";
        // As a path this would mean the parent directory. Names made only of dots are replaced by
        // a general one, as is the empty name.
        QTest::newRow("two dots") << ".."
                                  << "文件";
        QTest::newRow("empty") << ""
                               << "文件";
        QTest::newRow("plain") << "合同.docx"
                               << "合同.docx";
        // Qt reads a path with a leading colon as a built-in resource, so the colon is replaced by
        // an underscore and the rest of the name is kept.
        QTest::newRow("a resource name") << ":合同.docx"
                                         << "_合同.docx";
        // Backslashes separate directories too, on every platform. The drive's colon goes away
        // with the directory part.
        QTest::newRow("a Windows path") << "C:\\docs\\合同.docx"
                                        << "合同.docx";
        // On its own the tilde is shorthand for the home directory, so it is replaced like the
        // colon.
        QTest::newRow("home") << "~"
                              << "_";
        QTest::newRow("only dots") << "..."
                                   << "文件";
    }

    void aDownloadIsSavedUnderAUsableName()
    {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        ScriptedResponse bytes;
        bytes.status = 200;
        bytes.body = "file bytes";
        bytes.contentType = "application/octet-stream";
        m_fx->api.server.addRoute("GET", QStringLiteral("/ai/api/file/42/download"), bytes);
        awaitTask(m_transfers->download(m_page.get(), 42, name));

        QCOMPARE(m_share->shares.size(), 1);
        const QString path = m_share->shares.constFirst().first.constFirst();
        // The exact path proves that no part of the given name leads out of the transfer folder or
        // into a subfolder.
        QCOMPARE(path, m_folder->path() + QLatin1Char('/') + saved);
        // The share text keeps the name as the message gave it: for a/b/report.pdf the text shows
        // the whole name while the file is called report.pdf.
        QCOMPARE(m_share->shares.constFirst().second, QStringLiteral("保存文件: ") + name);
        QFile file(path);
        // The file must still be there once the task has ended, as it was only handed over to
        // sharing by its path.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("file bytes"));
        QCOMPARE(m_progress->titles, QStringList{QStringLiteral("正在下载...")});
        QVERIFY(m_progress->allClosed());
    }

    void aFailedDownloadSaysWhy_data()
    {
        QTest::addColumn<bool>("hasId");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shareFailure");
        QTest::addColumn<QString>("shown");
        // Without an id no download is tried, so the message lacks the "download failed" words of
        // the other rows.
        QTest::newRow("no file id") << false << true << 200 << ""
                                    << "文件ID无效";
        QTest::newRow("not signed in") << true << false << 200 << ""
                                       << "下载失败: 未登录";
        QTest::newRow("an error page") << true << true << 404 << ""
                                       << "下载失败: 文件不存在";
        QTest::newRow("the share fails") << true << true << 200 << "无法复制 a.txt"
                                         << "下载失败: 无法复制 a.txt";
    }

    void aFailedDownloadSaysWhy()
    {
        QFETCH(bool, hasId);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, shareFailure);
        QFETCH(QString, shown);
        // The error reply is JSON with a message, which is what the user must read; it must not
        // end up as the content of a.txt.
        m_fx->api.server.addRoute(
            "GET", QStringLiteral("/ai/api/file/42/download"),
            ScriptedResponse::json(status, status == 200 ? QByteArray("{}") : R"({"message":"文件不存在"})"));
        // Signing out after the page has loaded leaves an open chat without a session, the state
        // this row needs.
        if (!signedIn)
            awaitTask(m_fx->api.api->logout());
        m_share->failWith = shareFailure;
        awaitTask(m_transfers->download(m_page.get(), hasId ? std::optional<qint64>(42) : std::nullopt,
                                        QStringLiteral("a.txt")));

        QCOMPARE(m_fx->messages().constLast(), shown);
        QVERIFY(!m_fx->messages().constLast().contains(QStringLiteral("tok")));
        // The fake records a share even when it then fails, so the share row counts one. The other
        // rows stop before they get that far.
        QCOMPARE(m_share->shares.size(), shareFailure.isEmpty() ? 0 : 1);
        // Only the error page is held to leaving no file. In the share row the download itself has
        // worked, so a saved a.txt is allowed there.
        QVERIFY(!QFile::exists(m_folder->path() + QStringLiteral("/a.txt")) || status == 200);
        QVERIFY(m_progress->allClosed());
        QVERIFY(m_page->isStarted()); // the chat stays
    }

    // Goes through social->files, which is the same object as m_transfers, and checks that the
    // sheet's answer leads on to the file picker.
    void theSheetStartsItsEntry()
    {
        m_sheet->answers << std::optional<AttachmentSource>(AttachmentSource::File);
        m_fx->social->files->openAttachmentSheet(*m_page);
        // The call gives back no task to await, so the check is repeated while the event loop runs
        // until the picker has been asked.
        QTRY_COMPARE(m_files->openRequests.size(), 1);
    }
};

// No window system is needed, because everything that would show itself is replaced by a fake.
QTEST_GUILESS_MAIN(TestPrivateChatFiles)
#include "tst_private_chat_files.moc"
