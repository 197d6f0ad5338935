// The file manager's state against the test server, with doubles of its
// dialogs and of the downloader: loading and bad records, the filter and the
// selection, deleting, downloads with their names, batch uploads from each
// source with their description, cancel and a failure in the middle, sending
// a file to a friend, and opening the picture viewer.

#include "api_fixture.h"
#include "files/file_manager_dialogs.h"
#include "files/file_manager_page_state.h"
#include "files/image_viewer_page_state.h"
#include "files_test_environment.h"
#include "platform/image_picker.h"
#include "platform/share_sheet.h"
#include "platform/transfer_folder.h"
#include "ui_fakes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Four of the five entries become rows, because the plain string is no record. The rows are
// therefore 0: id 1, 1: id 2 given as text, 2: id 3 with the same name as row 0, and 3: an id that
// cannot be read. The tests below address the files by these row numbers.
const QByteArray kFiles = R"([
  {"id":1,"original_name":"report.pdf","mime_type":"application/pdf","file_size":2048,"created_at":"2024-05-01 10:00"},
  "not a record",
  {"id":"2","original_name":"cat.png","mime_type":"image/png","description":"my cat","file_path":"uploads/cat.png"},
  {"id":3,"original_name":"report.pdf","mime_type":"application/pdf"},
  {"id":"x","original_name":"broken.bin"}
])";

// The file manager's own dialogs, answered from a script: the upload's
// source (files unless told), the description (skipped unless told) and the
// friend (the first one listed unless told; -1 closes the picker).
class ScriptedFileDialogs final : public UploadSourceOpener, public FileDescriptionOpener, public FriendPickerOpener
{
public:
    // The answer is read when the sheet is opened and is not used up, so each later opening gets
    // the same one until a test changes it. The counter shows whether the sheet was opened at all.
    QCoro::Task<std::optional<UploadSource>> openUploadSource() override
    {
        ++sourceSheets;
        co_return source;
    }
    QCoro::Task<std::optional<QString>> openDescription() override
    {
        ++descriptionDialogs;
        co_return description;
    }
    QCoro::Task<std::optional<FriendChoice>> openFriendPicker(QList<FriendChoice> friends, QColor colour) override
    {
        // The list and the colour are recorded before the answer is chosen, so a test can inspect
        // them even when the picker is closed without a choice.
        pickerLists << friends;
        pickerColour = colour;
        // An index outside the list, such as -1, acts as closing the picker. The check also keeps
        // at() from being called on an empty list.
        if (friendIndex < 0 || friendIndex >= friends.size())
            co_return std::nullopt;
        co_return friends.at(friendIndex);
    }

    std::optional<UploadSource> source = UploadSource::Files;
    // No value stands for a skipped description, which is different from a description that was
    // given but is empty.
    std::optional<QString> description;
    int friendIndex = 0;
    int sourceSheets = 0;
    int descriptionDialogs = 0;
    QList<QList<FriendChoice>> pickerLists;
    QColor pickerColour;
};

} // namespace

// The state under test is real and talks to a real HTTP server in the process; only the dialogs,
// pickers, downloader and share sheet are replaced. Each test begins with one finished load, so
// the list is filled and one list request has already been recorded.
class TestFileManagerPageState : public QObject
{
    Q_OBJECT

private:
    // The environment refers to the fixture and the state refers to the environment, so they are
    // created in this order and cleanup() drops them in the reverse order.
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<FilesTestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<FakeFilePicker> m_picker;
    std::shared_ptr<FakeConfirmOpener> m_confirm;
    std::shared_ptr<FakeShareSheet> m_share;
    std::shared_ptr<FakeDownloader> m_downloader;
    std::shared_ptr<FakeImagePicker> m_images;
    std::shared_ptr<ScriptedFileDialogs> m_dialogs;
    std::shared_ptr<TransferFolder> m_folder;
    std::shared_ptr<RecordingProgress> m_progress;
    std::unique_ptr<FileManagerPageState> m_state;

    // Called again with other records, this changes what the next load receives. The total size is
    // sent as text on purpose: 1073741824 is 1024*1024*1024, which the page must read as a number
    // and show as 1.00 GB.
    void routeList(const QByteArray &files = kFiles)
    {
        m_fx->route("GET", QStringLiteral("/api/files"), 200, files);
        m_fx->route("GET", QStringLiteral("/api/file/stats"), 200,
                    R"({"stats":{"total_files":4,"total_size":"1073741824"}})");
    }

    // Requests for the statistics are not counted. The load in init() is the first, so a result of
    // 1 means that the tested action did not reload, and 2 that it reloaded once.
    int listLoads() const { return int(m_fx->server.requests(QStringLiteral("/ai/api/files")).size()); }

    QString writeFile(const QString &name)
    {
        // A null path means that the file could not be written. The five bytes are enough, since
        // the uploads here are checked by their names and descriptions and not by their content.
        const QString path = m_dir->filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("bytes") == 5 ? path : QString();
    }

    // The names are read through the model, so they are the rows left after the category and the
    // search, in the order shown.
    QStringList rowNames() const
    {
        QStringList names;
        FileListModel *model = m_state->files();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row), FileListModel::NameRole).toString();
        return names;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        // The token is a word that occurs nowhere in the expected texts, so a test can search
        // messages for it and notice if it leaks out.
        m_fx->signIn(QStringLiteral("SeCrEt"));
        m_env = std::make_unique<FilesTestEnvironment>(*m_fx);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_picker = std::make_shared<FakeFilePicker>();
        m_confirm = std::make_shared<FakeConfirmOpener>();
        m_share = std::make_shared<FakeShareSheet>();
        // One saved outcome is queued. A share sheet with no outcome left counts as dismissed, so
        // a test that hands files on twice gets a dismissal the second time.
        m_share->outcomes << ShareOutcome::Saved;
        m_downloader = std::make_shared<FakeDownloader>();
        m_state = std::make_unique<FileManagerPageState>();
        m_images = std::make_shared<FakeImagePicker>();
        m_dialogs = std::make_shared<ScriptedFileDialogs>();
        m_folder = std::make_shared<TransferFolder>(m_dir->filePath(QStringLiteral("transfers")));
        m_progress = std::make_shared<RecordingProgress>();
        // The same scripted object is passed three times, once for each dialog it stands in for:
        // the upload source, the description and the friend picker.
        m_state->setParts({m_picker, m_confirm, m_share, m_downloader, m_folder, m_images, m_dialogs, m_dialogs,
                           m_dialogs, m_progress});
        // The state takes its service from the environment, so that has to be set before load(),
        // and the routes have to exist before the request goes out.
        m_state->setEnvironment(m_env.get());
        routeList();
        awaitTask(m_state->load());
    }

    void cleanup()
    {
        // The state goes first because it was given a plain pointer to the environment, which in
        // turn holds a reference to the fixture. The directory goes last, as the transfer folder
        // lies inside it.
        m_state.reset();
        m_folder.reset();
        m_env.reset();
        m_fx.reset();
        m_dir.reset();
    }

    void loadingSkipsNonRecordsAndKeepsUnreadableIdsWithoutActions()
    {
        QCOMPARE(rowNames(), (QStringList{"report.pdf", "cat.png", "report.pdf", "broken.bin"}));
        FileListModel *model = m_state->files();
        // The id "x" cannot be read as a number, so the row is shown but reports that it has no
        // id. The id "2" is text as well but readable, so the row for cat.png has one.
        QCOMPARE(model->data(model->index(3), FileListModel::HasIdRole).toBool(), false);
        QCOMPARE(model->data(model->index(1), FileListModel::HasIdRole).toBool(), true);
        // 2048 bytes divided by 1024 give 2.0 KB. The total of 4 and the storage come from the
        // statistics reply.
        QCOMPARE(model->data(model->index(0), FileListModel::SizeTextRole).toString(), QStringLiteral("大小: 2.0 KB"));
        QCOMPARE(m_state->totalFilesText(), QStringLiteral("4"));
        QCOMPARE(m_state->storageText(), QStringLiteral("1.00 GB"));
        QCOMPARE(m_state->todayUploadsText(), QStringLiteral("0"));
        QVERIFY(!m_state->isLoading());
        // Until the user's id is known a picture has no thumbnail address.
        QCOMPARE(model->data(model->index(1), FileListModel::ThumbnailUrlRole).toString(), QString());
    }

    // The profile supplies the user id 7, which becomes the first part of the address. The slash
    // in the server path is encoded as %2F, so the whole path stays one segment. A PDF still has
    // no thumbnail once the id is known.
    void thumbnailsComeThroughTheCacheWithoutTheToken()
    {
        m_fx->route("GET", QStringLiteral("/api/user/profile"), 200, R"({"id":7,"username":"li","theme":"light"})");
        awaitTask(m_state->loadTheme());
        FileListModel *model = m_state->files();
        // By the user's id and the server path; nothing of the token.
        QCOMPARE(model->data(model->index(1), FileListModel::ThumbnailUrlRole).toString(),
                 QStringLiteral("image://serverpictures/7/uploads%2Fcat.png"));
        QCOMPARE(model->data(model->index(0), FileListModel::ThumbnailUrlRole).toString(), QString());
    }

    // The category and the search text must both match, and the search ignores case, so "CAT"
    // finds cat.png. The reload replaces the records while both settings stay in force. A search
    // without a match leaves no rows.
    void theFilterStaysThroughAReload()
    {
        m_state->setCategory(QStringLiteral("图片"));
        m_state->setSearchText(QStringLiteral("CAT"));
        QCOMPARE(rowNames(), QStringList{"cat.png"});
        awaitTask(m_state->load());
        QCOMPARE(rowNames(), QStringList{"cat.png"});
        m_state->setSearchText(QStringLiteral("dog"));
        QCOMPARE(m_state->files()->rowCount(), 0);
    }

    void anExpiredLoginSaysSoAndAnotherFailureNamesItself_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("routesAfter");
        const QStringList all{"FirstPage", "FileManagerPage", "ImageViewerPage"};
        // Only the 401 touches the navigation: it removes the pages above the first one, including
        // the viewer on top of the file manager. With a 500 the user stays where they are and gets
        // the reason as a message.
        QTest::newRow("401: back to the first route") << 401 << "登录已过期，请重新登录" << QStringList{"FirstPage"};
        QTest::newRow("500: the pages stay")
            << 500 << "加载失败: Exception: 网络错误: Exception: 获取文件列表失败" << all;
    }

    void anExpiredLoginSaysSoAndAnotherFailureNamesItself()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QStringList, routesAfter);
        // The pages as the window stacks them: a first page, the file manager, the viewer above it.
        Navigator &navigator = m_env->navigatorRef();
        const QUrl first(QStringLiteral("qrc:/qt/qml/Marlow/shell/PlansPage.qml"));
        // The test stacks the pages itself, since creating the state pushes nothing. The file
        // manager is deliberately not on top, so the way back must not rely on its being the
        // current page.
        navigator.clearAndPush({QStringLiteral("FirstPage"), first, {}});
        navigator.push({QStringLiteral("FileManagerPage"),
                        QUrl(QStringLiteral("qrc:/qt/qml/Marlow/files/FileManagerPage.qml")),
                        {}});
        navigator.push(FileRoutes::imageViewerPage({}, 0, 7));
        // The successful list route from init() is replaced here, so the next load fails with the
        // row's status while the four records of the first load are still present.
        m_fx->route("GET", QStringLiteral("/api/files"), status, "{}");
        awaitTask(m_state->load());
        QCOMPARE(navigator.routeNames(), routesAfter);
        QCOMPARE(m_env->messages(), QStringList{message});
        // A failed load keeps what was shown before instead of emptying the page, and the loading
        // flag is cleared on this path too.
        QCOMPARE(m_state->files()->rowCount(), 4); // the earlier list stays
        QVERIFY(!m_state->isLoading());
    }

    // The top bar's arrow leaves a selection first and only then the page.
    void theArrowLeavesTheSelectionThenThePage()
    {
        Navigator &navigator = m_env->navigatorRef();
        navigator.clearAndPush(
            {QStringLiteral("FirstPage"), QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/PlansPage.qml")), {}});
        navigator.push({QStringLiteral("FileManagerPage"),
                        QUrl(QStringLiteral("qrc:/qt/qml/Marlow/files/FileManagerPage.qml")),
                        {}});
        // With selection mode on, the first goBack() only turns it off and leaves the routes
        // alone. The second one finds no selection to leave and removes the page.
        m_state->setSelectionMode(true);
        m_state->goBack();
        QVERIFY(!m_state->selectionMode());
        QCOMPARE(navigator.routeNames(), (QStringList{"FirstPage", "FileManagerPage"}));
        m_state->goBack();
        QCOMPARE(navigator.routeNames(), QStringList{"FirstPage"});
    }

    void selectAllComparesCountsOnly()
    {
        m_state->setSelectionMode(true);
        m_state->setCategory(QStringLiteral("文档")); // report.pdf twice
        m_state->toggleSelected(0);
        QCOMPARE(m_state->title(), QStringLiteral("已选择 1 个文件"));
        // One file is selected and two are shown. The counts differ, so selecting all adds the
        // rest and gives the ids 1 and 3.
        m_state->selectAll();
        QCOMPARE(m_state->selectedIds(), (QSet<qint64>{1, 3}));
        // As many selected as shown, though other ones: emptied.
        m_state->setCategory(QStringLiteral("全部"));
        m_state->setSearchText(QStringLiteral("report"));
        // The search shows the two reports as rows 0 and 1, and both are still selected. Each
        // toggle therefore takes one out: {1, 3} becomes {3} and then nothing. The selection
        // follows the ids, not the row numbers, which changed with the filter.
        m_state->toggleSelected(0);
        m_state->toggleSelected(1);
        QCOMPARE(m_state->selectedIds(), QSet<qint64>{});
        m_state->setSearchText(QString());
        m_state->toggleSelected(1); // cat.png, id "2"
        // Without a readable id there is nothing to keep in the set, so this toggle has no effect
        // and only the id 2 remains.
        m_state->toggleSelected(3); // unreadable id: not selectable
        QCOMPARE(m_state->selectedIds(), QSet<qint64>{2});
        // Turning selection mode off also empties the selection, so no ids are carried over to the
        // next time it is used.
        m_state->setSelectionMode(false);
        QCOMPARE(m_state->selectedCount(), 0);
    }

    void deleteAsksThenDeletesAndReloads_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("loads");
        // The first load in init() is included in the count. Only a deletion that succeeded reads
        // the list again, so declining and being refused both stay at 1.
        QTest::newRow("no") << false << 200 << QStringList() << 1;
        QTest::newRow("yes") << true << 200 << QStringList{"删除成功"} << 2;
        QTest::newRow("refused") << true << 500 << QStringList{"删除失败: Exception: 网络错误: Exception: 删除文件失败"}
                                 << 1;
    }

    void deleteAsksThenDeletesAndReloads()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        QFETCH(int, loads);
        m_confirm->answers << yes;
        m_fx->route("POST", QStringLiteral("/api/file/delete"), status, "{}");
        // The record is passed as the server sent it, with its id as the text "2". The request
        // below must carry the number 2.
        awaitTask(m_state->deleteRecord(m_state->files()->records().at(1)));
        // The question is asked in each row and names the file. Declining it must stop before any
        // request goes out.
        QCOMPARE(m_confirm->requests.size(), 1);
        QCOMPARE(m_confirm->requests.at(0).text, QStringLiteral("确定要删除文件 \"cat.png\" 吗？"));
        const QList<RecordedRequest> deletes = m_fx->server.requests(QStringLiteral("/ai/api/file/delete"));
        QCOMPARE(deletes.size(), yes ? 1 : 0);
        if (yes)
            QCOMPARE(deletes.at(0).body, QByteArray(R"({"id":2})"));
        QCOMPARE(m_env->messages(), messages);
        QCOMPARE(listLoads(), loads);
    }

    // Asked to delete a file again while its deletion runs: nothing more is
    // asked or sent, and the user reads "删除成功" alone.
    void aFileBeingDeletedIsNotDeletedTwice()
    {
        // Two answers are queued so that a second question, if it were asked, would be answered
        // with yes and show up in the counts instead of failing for want of an answer.
        m_confirm->answers << true << true;
        ScriptedResponse slow = ScriptedResponse::json(200, "{}");
        slow.delayMs = 300;
        // The two replies are used in order. The second is a 404, so a repeated deletion would
        // also give itself away by an additional failure message.
        m_fx->server.addRoute("POST", QStringLiteral("/ai/api/file/delete"),
                              QList<ScriptedResponse>{slow, ScriptedResponse::json(404, R"({"error":"文件不存在"})")});
        const QJsonObject record = m_state->files()->records().at(1);
        QCoro::Task<> first = m_state->deleteRecord(record);
        // The first deletion must have reached the server before the second call is made. The 300
        // ms delay of the reply then leaves it in flight while the same record is passed again.
        QVERIFY(
            QTest::qWaitFor([&] { return !m_fx->server.requests(QStringLiteral("/ai/api/file/delete")).isEmpty(); }));
        awaitTask(m_state->deleteRecord(record));
        awaitTask(std::move(first));
        QCOMPARE(m_confirm->requests.size(), 1);
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai/api/file/delete")).size(), 1);
        QCOMPARE(m_env->messages(), QStringList{QStringLiteral("删除成功")});
    }

    // The ids 1, 2 and 3 are selected, but the category then hides cat.png, so only 1 and 3 are
    // downloaded. Both are called report.pdf, and the second becomes "report (2).pdf" so that it
    // does not overwrite the first.
    void aBatchDownloadNamesEachFileUniquelyAndSkipsHiddenOnes()
    {
        m_state->setSelectionMode(true);
        m_state->toggleSelected(0);
        m_state->toggleSelected(1);
        m_state->toggleSelected(2);
        m_state->setCategory(QStringLiteral("文档")); // cat.png is hidden now
        awaitTask(m_state->downloadSelection());
        QCOMPARE(m_downloader->requests.size(), 2);
        QVERIFY(m_downloader->requests.at(0).first.toString().contains("/api/file/1/download"));
        QVERIFY(m_downloader->requests.at(1).first.toString().contains("/api/file/3/download"));
        // All files of a batch are handed over in a single share, whose title gives their number.
        QCOMPARE(m_share->shares.size(), 1);
        const QStringList paths = m_share->shares.at(0).first;
        QCOMPARE(paths.size(), 2);
        QCOMPARE(QFileInfo(paths.at(0)).fileName(), QStringLiteral("report.pdf"));
        QCOMPARE(QFileInfo(paths.at(1)).fileName(), QStringLiteral("report (2).pdf"));
        QCOMPARE(m_share->shares.at(0).second, QStringLiteral("保存 2 个文件"));
        QCOMPARE(m_env->messages(), QStringList{"成功下载 2 个文件"});
        // A batch that was handed on ends selection mode. The next test shows the opposite when
        // the share sheet is dismissed.
        QVERIFY(!m_state->selectionMode());
        QVERIFY(!m_state->transferring());
    }

    void aDismissedHandOverKeepsTheSelection()
    {
        // This removes the saved outcome queued in init(), so the sheet reports a dismissal. The
        // download has still taken place and been offered, but there is no message, and the
        // selection stays for another try.
        m_share->outcomes.clear(); // dismissed
        m_state->setSelectionMode(true);
        m_state->toggleSelected(0);
        awaitTask(m_state->downloadSelection());
        QCOMPARE(m_share->shares.size(), 1);
        QVERIFY(m_env->messages().isEmpty());
        QVERIFY(m_state->selectionMode());
        QCOMPARE(m_state->selectedCount(), 1);
    }

    void aFailedDownloadHandsNothingOn()
    {
        // The downloader's own text follows the prefix in the message. After a failure the share
        // sheet must not open, and the transfer must be marked as finished so that another can
        // start.
        m_downloader->failWith = QStringLiteral("服务器返回状态 404");
        awaitTask(m_state->downloadRecord(m_state->files()->records().at(0)));
        QCOMPARE(m_env->messages(), QStringList{"下载失败: 服务器返回状态 404"});
        QVERIFY(m_share->shares.isEmpty());
        QVERIFY(!m_state->transferring());
    }

    void oneDownloadIsHandedOnWithItsName()
    {
        awaitTask(m_state->downloadRecord(m_state->files()->records().at(1)));
        QCOMPARE(m_share->shares.size(), 1);
        QCOMPARE(QFileInfo(m_share->shares.at(0).first.at(0)).fileName(), QStringLiteral("cat.png"));
        QCOMPARE(m_share->shares.at(0).second, QStringLiteral("保存文件: cat.png"));
        QCOMPARE(m_env->messages(), QStringList{"文件已保存"});
        // The token is needed for the download, so the test checks that it appears neither in the
        // messages nor in the title of the share sheet.
        for (const QString &text : m_env->messages() + QStringList{m_share->shares.at(0).second})
            QVERIFY(!text.contains(QStringLiteral("SeCrEt")));
    }

    // Whatever the server calls a file, one download and a batch write it
    // directly inside the transfer folder under a plain name.
    void serverNamesStayInTheTransferFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("local");
        QTest::newRow("a resource name") << ":report.pdf"
                                         << "_report.pdf";
        QTest::newRow("only a colon") << ":"
                                      << "_";
        QTest::newRow("a Windows path") << "C:\\docs\\plan.pdf"
                                        << "plan.pdf";
        QTest::newRow("home") << "~"
                              << "_";
        // Nothing usable is left of this name, so a substitute is taken. The marker stands for two
        // different ones, since a single download and a batch each have their own. The other rows
        // keep what follows the last separator and turn a leading colon or a lone "~" into an
        // underscore.
        QTest::newRow("only dots") << "..."
                                   << "<fallback>";
        QTest::newRow("parents") << "../../x.pdf"
                                 << "x.pdf";
    }

    void serverNamesStayInTheTransferFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, local);
        // The record is made here and passed straight to the single download. Afterwards it is
        // served as the only entry of the list, so the batch reaches the same name through the
        // loaded rows.
        QJsonObject record{{QStringLiteral("id"), 41}, {QStringLiteral("original_name"), name}};
        awaitTask(m_state->downloadRecord(record));
        routeList(QJsonDocument(QJsonArray{record}).toJson());
        awaitTask(m_state->load());
        m_state->setSelectionMode(true);
        m_state->toggleSelected(0);
        awaitTask(m_state->downloadSelection());
        QCOMPARE(m_downloader->requests.size(), 2);
        // In the order of the requests: the single download falls back to "文件" and the batch to
        // "file_" with the record's id, here 41.
        const QStringList fallbacks{QStringLiteral("文件"), QStringLiteral("file_41")};
        for (int i = 0; i < 2; ++i) {
            // The second member of a recorded request is the path that the downloader was told to
            // write. The file must exist directly in the transfer folder, not in a directory below
            // or above it. Both downloads are expected to use the same name, so the earlier one
            // does not make the batch add a number.
            const QFileInfo written(m_downloader->requests.at(i).second);
            QVERIFY2(written.exists(), qPrintable(written.filePath()));
            QCOMPARE(written.absolutePath(), m_folder->path());
            QCOMPARE(written.fileName(), local == QLatin1String("<fallback>") ? fallbacks.at(i) : local);
        }
    }

    void downloadsWithoutATokenFailAtOnce()
    {
        // Logging out removes the token, while the rows loaded earlier stay usable. Both downloads
        // must then fail before the downloader is called, each with its own message.
        awaitTask(m_fx->api->logout());
        m_fx->server.clearRequests();
        awaitTask(m_state->downloadRecord(m_state->files()->records().at(0)));
        m_state->setSelectionMode(true);
        m_state->toggleSelected(0);
        awaitTask(m_state->downloadSelection());
        QCOMPARE(m_env->messages(), (QStringList{"下载失败: 未登录", "下载失败: 未登录"}));
        QVERIFY(m_downloader->requests.isEmpty());
    }

    void aBatchUploadReportsItsCount()
    {
        m_picker->openAnswers << QStringList{writeFile(QStringLiteral("a.txt")), writeFile(QStringLiteral("b.txt"))};
        m_fx->route("POST", QStringLiteral("/api/file/upload"), 200, R"({"success":true})");
        awaitTask(m_state->upload());
        const QList<RecordedRequest> uploads = m_fx->server.requests(QStringLiteral("/ai/api/file/upload"));
        QCOMPARE(uploads.size(), 2);
        // The description was skipped and is sent as an empty string, not left out. Matching only
        // the end of the body avoids repeating the encoded file and still fixes the order of the
        // last two keys.
        QVERIFY(uploads.at(1).body.endsWith(R"("original_name":"b.txt","description":""})"));
        QCOMPARE(m_env->messages(), QStringList{"成功上传 2 个文件"});
        // The list is read again once for the whole batch, not once per file: 1 from init() plus
        // 1.
        QCOMPARE(listLoads(), 2);
        QVERIFY(!m_state->transferring());
    }

    void cancelStopsBeforeTheNextFile()
    {
        m_picker->openAnswers << QStringList{writeFile(QStringLiteral("a.txt")), writeFile(QStringLiteral("b.txt")),
                                             writeFile(QStringLiteral("c.txt"))};
        // The handler keeps a plain pointer. The recorder stays alive in its member after
        // cleanup() has dropped the server, so the pointer is valid whenever the handler runs.
        RecordingProgress *progress = m_progress.get();
        m_fx->server.addHandler("POST", QStringLiteral("/ai/api/file/upload"), [progress](const RecordedRequest &) {
            // Pressed while the first file is in flight: it still goes to its end.
            progress->dialogs.back()->cancel();
            return ScriptedResponse::json(200, R"({"success":true})");
        });
        awaitTask(m_state->upload());
        // The first file was stored although the user had cancelled, so it counts in the message
        // and the list is read again to show it. The second and third files are not sent.
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai/api/file/upload")).size(), 1);
        QCOMPARE(m_env->messages(), QStringList{"上传已取消，已上传 1 个文件"});
        QCOMPARE(listLoads(), 2);
    }

    // While a transfer's dialog is up nothing starts another (not the
    // upload button, a row's download nor the selection's); once it is
    // done the next one opens its own dialog, a download's without "取消".
    void noSecondTransferStartsWhileOneShows()
    {
        // The second answer is there so that an upload wrongly started during the first one could
        // go on to send b.txt and be seen in the counts.
        m_picker->openAnswers << QStringList{writeFile(QStringLiteral("a.txt"))}
                              << QStringList{writeFile(QStringLiteral("b.txt"))};
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        slow.delayMs = 300;
        m_fx->route("POST", QStringLiteral("/api/file/upload"), slow);
        const auto uploads = [this] { return m_fx->server.requests(QStringLiteral("/ai/api/file/upload")).size(); };
        QCoro::Task<> uploading = m_state->upload();
        // Once the request has arrived the upload is waiting for its reply, which takes 300 ms, so
        // the calls below fall into a running transfer.
        QTRY_COMPARE(uploads(), 1);
        QVERIFY(m_state->transferring());
        QCOMPARE(m_progress->dialogs.size(), 1);
        QVERIFY(m_progress->dialogs.at(0)->cancellable());
        // These are the calls that return nothing to wait for. Work they wrongly started would run
        // on by itself, which is why the test waits another 50 ms before counting.
        m_state->uploadFiles();
        m_state->downloadFile(0);
        m_state->setSelectionMode(true);
        m_state->toggleSelected(0);
        m_state->downloadSelected();
        awaitTask(std::move(uploading), 5000);
        QTest::qWait(50);
        // The second upload has to be turned down before its source sheet opens, not only before
        // it sends something.
        QCOMPARE(m_dialogs->sourceSheets, 1);
        QCOMPARE(uploads(), 1);
        QVERIFY(m_downloader->requests.isEmpty());
        QCOMPARE(m_progress->dialogs.size(), 1);
        QVERIFY(m_progress->allClosed());
        QVERIFY(!m_state->transferring());

        // With the first transfer over, a download is accepted again. It gets a second dialog, and
        // both dialogs have to be closed in the end.
        awaitTask(m_state->downloadRecord(m_state->files()->records().at(0)));
        QCOMPARE(m_downloader->requests.size(), 1);
        QCOMPARE(m_progress->dialogs.size(), 2);
        QVERIFY(!m_progress->dialogs.at(1)->cancellable());
        QVERIFY(m_progress->allClosed());
    }

    // "取消" belongs to its batch: an upload started after it neither
    // revives the cancelled files nor has its dialog written or closed by
    // the batch still finishing its file in flight.
    void aCancelledBatchStaysCancelled()
    {
        // Each list answers one opening of the picker: three files for the batch that will be
        // cancelled and one for the upload started after it.
        m_picker->openAnswers << QStringList{writeFile(QStringLiteral("a.txt")), writeFile(QStringLiteral("b.txt")),
                                             writeFile(QStringLiteral("c.txt"))}
                              << QStringList{writeFile(QStringLiteral("x.txt"))};
        m_fx->server.addHandler("POST", QStringLiteral("/ai/api/file/upload"), [](const RecordedRequest &request) {
            ScriptedResponse reply = ScriptedResponse::json(200, R"({"success":true})");
            // a.txt answers while x.txt is still on its way.
            reply.delayMs = request.body.contains(R"("original_name":"x.txt")") ? 900 : 300;
            return reply;
        });
        QCoro::Task<> first = m_state->upload();
        QTRY_COMPARE(m_fx->server.requests(QStringLiteral("/ai/api/file/upload")).size(), 1);
        // Cancelling frees the state at once, although a.txt is still waiting for its reply. That
        // is what allows the second upload to start here.
        m_progress->dialogs.back()->cancel();
        QVERIFY(!m_state->transferring());
        QCoro::Task<> second = m_state->upload();
        QTRY_COMPARE(m_fx->server.requests(QStringLiteral("/ai/api/file/upload")).size(), 2);
        // The first batch ends after about 300 ms, when x.txt still has most of its 900 ms to go.
        // The checks that follow look at the second upload while it is running.
        awaitTask(std::move(first), 5000);
        QCOMPARE(m_env->messages(), QStringList{"上传已取消，已上传 1 个文件"});
        // The flag now belongs to the second upload, so the end of the first batch must not clear
        // it.
        QVERIFY(m_state->transferring());
        QCOMPARE(m_progress->dialogs.size(), 2);
        QVERIFY(m_progress->dialogs.at(0)->answered());
        // The first dialog was ended by its cancel button. The second must still be open and show
        // its own status line, not one from the batch that has just finished.
        QVERIFY(!m_progress->dialogs.at(1)->answered());
        QCOMPARE(m_progress->dialogs.at(1)->status(), QStringLiteral("正在上传 1/1: x.txt"));
        awaitTask(std::move(second), 5000);
        QStringList names;
        for (const RecordedRequest &request : m_fx->server.requests(QStringLiteral("/ai/api/file/upload")))
            names << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("original_name")).toString();
        // Only the file in flight and the new one arrived. The two remaining files of the
        // cancelled batch were not sent, even though another transfer was active when that batch
        // continued.
        QCOMPARE(names, (QStringList{"a.txt", "x.txt"}));
        QCOMPARE(m_env->messages(), (QStringList{"上传已取消，已上传 1 个文件", "成功上传 1 个文件"}));
        QVERIFY(!m_state->transferring());
    }

    // An upload that ran out of time may still have been stored: the list
    // is read again, so the user sees what the server kept.
    void anUploadThatTimedOutReloadsTheList()
    {
        // The real wait of 400 ms below exceeds this limit, so an upload that still obeyed the
        // transfer limit would have ended before the timers are moved.
        m_fx->api->setTransferTimeout(std::chrono::milliseconds(200));
        m_picker->openAnswers << QStringList{writeFile(QStringLiteral("a.txt")), writeFile(QStringLiteral("b.txt"))};
        m_fx->route("POST", QStringLiteral("/api/file/upload"), ScriptedResponse::neverAnswer());
        QCoro::Task<> uploading = m_state->upload();
        QVERIFY(m_fx->server.waitForRequests(1));
        QTest::qWait(400);
        // Moving the service's timers by the answer limit ends the wait without the test having to
        // sit through it in real time.
        m_fx->timers->advance(ApiService::kUploadAnswerTimeout.count());
        awaitTask(std::move(uploading), 5000);
        // The batch stops at the file that timed out, so b.txt is not sent. The list is
        // nevertheless read a second time, unlike after an explicit refusal.
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai/api/file/upload")).size(), 1);
        QCOMPARE(m_env->messages(),
                 QStringList{QStringLiteral("上传失败: Exception: 网络错误: ") + ApiService::kTimedOutText});
        QCOMPARE(listLoads(), 2);
        QVERIFY(!m_state->transferring());
    }

    void aFailureMidBatchStopsWithoutReloading()
    {
        m_picker->openAnswers << QStringList{writeFile(QStringLiteral("a.txt")), writeFile(QStringLiteral("b.txt")),
                                             writeFile(QStringLiteral("c.txt"))};
        // The replies are used in order: a.txt is accepted, b.txt is refused, and c.txt must not
        // be sent.
        m_fx->server.addRoute("POST", QStringLiteral("/ai/api/file/upload"),
                              QList<ScriptedResponse>{ScriptedResponse::json(200, "{}"),
                                                      ScriptedResponse::json(500, R"({"message":"空间不足"})")});
        awaitTask(m_state->upload());
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai/api/file/upload")).size(), 2);
        QCOMPARE(m_env->messages(), QStringList{"上传失败: Exception: 网络错误: Exception: 空间不足"});
        // The count is still the 1 from init(). A refusal by the server ends the batch without
        // another look at the list, although a.txt had been accepted.
        QCOMPARE(listLoads(), 1);
        QVERIFY(!m_state->transferring());
    }

    void aFailingPickerDescribesItself()
    {
        // The picker fails while choosing files, before there is anything to send. The message has
        // a prefix of its own, different from that of a failed upload.
        m_picker->failWith = QStringLiteral("没有可显示文件对话框的窗口");
        awaitTask(m_state->upload());
        QCOMPARE(m_env->messages(), QStringList{"文件选择失败: 没有可显示文件对话框的窗口"});
    }

    void eachSourceUploadsWithTheBatchDescription_data()
    {
        // The source is -1 for the sheet closed; a null description is "跳过".
        QTest::addColumn<int>("source");
        // The column depends on the difference between a null and an empty string: QString() is
        // null and stands for a skipped dialog.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("uploaded");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("library, described")
            << int(UploadSource::Library) << QStringLiteral("季度") << QStringList{"one.png", "two.jpg"} << "季度"
            << QStringList{"成功上传 2 个文件"};
        QTest::newRow("camera, skipped") << int(UploadSource::Camera) << QString() << QStringList{"photo.jpg"} << ""
                                         << QStringList{"成功上传 1 个文件"};
        QTest::newRow("files, described") << int(UploadSource::Files) << QStringLiteral("合同") << QStringList{"a.txt"}
                                          << "合同" << QStringList{"成功上传 1 个文件"};
        QTest::newRow("sheet closed: nothing asked, nothing sent")
            << -1 << QString() << QStringList() << "" << QStringList();
    }

    void eachSourceUploadsWithTheBatchDescription()
    {
        QFETCH(int, source);
        QFETCH(QString, description);
        QFETCH(QStringList, uploaded);
        QFETCH(QString, sent);
        QFETCH(QStringList, messages);
        // A negative number becomes an empty optional, as if the sheet had been closed; any other
        // value is turned back into the enumeration.
        m_dialogs->source = source < 0 ? std::nullopt : std::optional(UploadSource(source));
        m_dialogs->description = description.isNull() ? std::nullopt : std::optional(description);
        // Each source has its answer ready in every row. If the state asked the wrong one, the
        // upload would still work but with other names, and the comparison of names would catch
        // it.
        m_images->libraryAnswers << QList<PickedImage>{
            {QStringLiteral("one.png"), writeFile(QStringLiteral("one.png"))},
            {QStringLiteral("two.jpg"), writeFile(QStringLiteral("two.jpg"))}};
        m_images->photoAnswers << PickedImage{QStringLiteral("photo.jpg"), writeFile(QStringLiteral("photo.jpg"))};
        m_picker->openAnswers << QStringList{writeFile(QStringLiteral("a.txt"))};
        m_fx->route("POST", QStringLiteral("/api/file/upload"), 200, R"({"success":true})");
        awaitTask(m_state->upload());

        QStringList names;
        for (const RecordedRequest &request : m_fx->server.requests(QStringLiteral("/ai/api/file/upload"))) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            names << body.value(QStringLiteral("original_name")).toString();
            // The one description given for the batch has to appear in the body of each of its
            // files; a skipped one arrives as empty text.
            QCOMPARE(body.value(QStringLiteral("description")).toString(), sent);
        }
        QCOMPARE(names, uploaded);
        QCOMPARE(m_env->messages(), messages);
        // The pictures go up as they are; the description is asked once per batch.
        for (const auto &[several, limited] : std::as_const(m_images->libraryRequests)) {
            // Several pictures may be chosen, and no limit is asked for. In rows that do not use
            // the library there is no such request, and the loop checks nothing.
            QVERIFY(several);
            QVERIFY(!limited);
        }
        // With two pictures the dialog is still opened once. When the sheet was closed it is not
        // opened at all.
        QCOMPARE(m_dialogs->descriptionDialogs, uploaded.isEmpty() ? 0 : 1);
    }

    void aPickerFailureOrNoPhotoStopsBeforeTheDescription_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("messages");
        // The first row expects a message with the picker's own text. The second sets no failure
        // and queues no photo, which stands for a user who took none, and that stays silent.
        QTest::newRow("no camera") << QString::fromUtf8(DesktopImagePicker::kNoCamera)
                                   << QStringList{"文件选择失败: 没有可用的摄像头"};
        QTest::newRow("no photo taken") << QString() << QStringList();
    }

    void aPickerFailureOrNoPhotoStopsBeforeTheDescription()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, messages);
        m_dialogs->source = UploadSource::Camera;
        m_images->failWith = failure;
        awaitTask(m_state->upload());
        QCOMPARE(m_env->messages(), messages);
        // The description is asked only after there is something to upload, so neither case may
        // reach that dialog.
        QCOMPARE(m_dialogs->descriptionDialogs, 0);
        QVERIFY(m_fx->server.requests(QStringLiteral("/ai/api/file/upload")).isEmpty());
        QVERIFY(!m_state->transferring());
    }

    void friendsAreReadWithTheirFallbacks_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // The keys that start with "friend_" win over the plain ones, so the result is 5 and bob,
        // not 9 and x. The initial is put in upper case.
        QTest::newRow("friend keys") << QByteArray(R"({"friend_id":5,"id":9,"friend_username":"bob","username":"x"})")
                                     << qint64(5) << "bob"
                                     << "B";
        QTest::newRow("plain keys, id as text") << QByteArray(R"({"id":"9","username":"小明"})") << qint64(9) << "小明"
                                                << "小";
        // 1.5 is no integer and 3 is no text, so there is no id and the fixed name for an unknown
        // user is used. An empty name, as in the next row, is valid text and stays empty, with an
        // empty initial.
        QTest::newRow("nothing readable") << QByteArray(R"({"friend_id":1.5,"username":3})") << qint64(-1) << "未知用户"
                                          << "未";
        QTest::newRow("empty name") << QByteArray(R"({"id":2,"username":""})") << qint64(2) << ""
                                    << "";
        // The emoji takes two UTF-16 units in a QString. Taking only the first unit as the initial
        // would give half a character.
        QTest::newRow("a character beyond the basic plane stays whole")
            << QByteArray(R"({"id":3,"username":"😀ann"})") << qint64(3) << "😀ann"
            << "😀";
    }

    void friendsAreReadWithTheirFallbacks()
    {
        QFETCH(QByteArray, record);
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(QString, initial);
        const FriendChoice choice = friendChoiceOf(QJsonDocument::fromJson(record).object());
        QCOMPARE(choice.id, id < 0 ? std::nullopt : std::optional(id));
        QCOMPARE(choice.name, name);
        QCOMPARE(friendInitial(choice.name), initial);
    }

    void sendingAFileToAFriend_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("friends");
        QTest::addColumn<int>("friendIndex");
        QTest::addColumn<int>("sendStatus");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("messages");
        // The first friend has a usable id. The second has an id that is no number: it can be
        // listed and picked, but a message cannot be addressed to it.
        const QByteArray two =
            R"({"success":true,"friends":[{"friend_id":5,"friend_username":"bob"},{"id":"x","username":"eve"}]})";
        // The message type follows the file: row 1 is a PNG and goes as an image, row 0 is a PDF
        // and goes as a file. The file id is sent as a number, even where the record holds the
        // text "2".
        QTest::newRow("a picture goes as an image")
            << 1 << two << 0 << 200
            << QByteArray(R"({"receiver_id":5,"content":"分享了文件: cat.png","message_type":"image","file_id":2})")
            << QStringList{"已分享给 bob"};
        QTest::newRow("a document goes as a file")
            << 0 << two << 0 << 200
            << QByteArray(R"({"receiver_id":5,"content":"分享了文件: report.pdf","message_type":"file","file_id":1})")
            << QStringList{"已分享给 bob"};
        // An empty "sent" column means that no message may go out. This covers an empty friend
        // list, a closed picker, which stays silent, and a friend whose id cannot be read, which
        // is reported.
        QTest::newRow("no friends") << 0 << QByteArray(R"({"success":true,"friends":[]})") << 0 << 200 << QByteArray()
                                    << QStringList{"您还没有好友，无法分享文件"};
        QTest::newRow("picker closed") << 0 << two << -1 << 200 << QByteArray() << QStringList();
        QTest::newRow("a friend without an integer id")
            << 0 << two << 1 << 200 << QByteArray() << QStringList{"分享失败: 好友 ID 不是整数"};
        QTest::newRow("the message refused")
            << 0 << two << 0 << 500
            << QByteArray(R"({"receiver_id":5,"content":"分享了文件: report.pdf","message_type":"file","file_id":1})")
            << QStringList{"分享失败: Exception: 网络错误: Exception: 发送消息失败"};
    }

    void sendingAFileToAFriend()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, friends);
        QFETCH(int, friendIndex);
        QFETCH(int, sendStatus);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, messages);
        m_fx->route("GET", QStringLiteral("/api/social/friends/list"), 200, friends);
        m_fx->route("POST", QStringLiteral("/api/social/messages/send"), sendStatus,
                    sendStatus == 200 ? R"({"success":true,"data":{}})" : "{}");
        m_dialogs->friendIndex = friendIndex;
        awaitTask(m_state->sendToFriend(m_state->files()->records().at(row)));
        const QList<RecordedRequest> sends = m_fx->server.requests(QStringLiteral("/ai/api/social/messages/send"));
        // In the refused row the message has been sent, so its body is checked there as well; only
        // the text shown to the user differs.
        QCOMPARE(sends.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(sends.first().body, sent);
        QCOMPARE(m_env->messages(), messages);
        // The colour is checked only if the picker was opened, since otherwise none was recorded.
        if (!m_dialogs->pickerLists.isEmpty())
            QCOMPARE(m_dialogs->pickerColour, m_state->pageColor());
    }

    void aTapOnAPictureOpensTheShownPictures()
    {
        const QByteArray files = R"([
          {"id":1,"original_name":"a.png","mime_type":"image/png","file_path":"u/a.png"},
          {"id":2,"original_name":"notes.txt","mime_type":"text/plain"},
          {"id":3,"original_name":"b.jpg","mime_type":"image/jpeg","file_path":"u/b.jpg"},
          {"id":4,"original_name":"c.gif","mime_type":"image/gif","file_path":"u/c.gif"}
        ])";
        // The list from init() is replaced by one with a text file between the pictures, so that a
        // row number and a position among the pictures are not the same.
        routeList(files);
        awaitTask(m_state->load());
        Navigator &navigator = m_env->navigatorRef();
        m_state->activate(1); // not a picture
        // Nothing has been pushed in this test, so a depth of 0 shows that the tap on the text
        // file opened no page.
        QCOMPARE(navigator.depth(), 0);
        m_state->activate(2);
        QCOMPARE(navigator.routeNames(), QStringList{"ImageViewerPage"});
        const Route shown = *navigator.top();
        const QVariantList images = shown.properties.value(QStringLiteral("images")).toList();
        QStringList names;
        for (const QVariant &image : images)
            names << image.toMap().value(QStringLiteral("original_name")).toString();
        QCOMPARE(names, (QStringList{"a.png", "b.jpg", "c.gif"}));
        // Row 2 is b.jpg. The viewer receives only the three pictures, without notes.txt, so the
        // tapped one has index 1 there and not 2.
        QCOMPARE(shown.properties.value(QStringLiteral("initialIndex")).toInt(), 1);

        // In selection mode a tap selects instead.
        m_state->setSelectionMode(true);
        // Row 0 is a picture too, so outside selection mode this tap would open a second viewer.
        // Here the depth stays 1 and the id 1 is selected.
        m_state->activate(0);
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(m_state->selectedIds(), QSet<qint64>{1});
    }
};

// The suite drives the state without any window, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TestFileManagerPageState)
#include "tst_file_manager_page_state.moc"
