// The picture viewer's state: where it starts and pages, the details of a
// picture, where its pictures load from (never with the token), and handing
// the shown picture on with its description, or the failure.

#include "api_fixture.h"
#include "files/file_manager_page_state.h"
#include "files/image_viewer_page_state.h"
#include "files_test_environment.h"
#include "platform/downloader.h"
#include "platform/transfer_folder.h"
#include "ui_fakes.h"

#include <QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives the records in the form setImages takes. Text that does not parse yields an empty list
// rather than an error.
QVariantList recordsOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array().toVariantList();
}

// Indexes in the tests count from 0 while the ids count from 1. The records differ on purpose:
// index 0 has a relative path and no filename, 1 a leading slash, a filename with a directory part
// and a description, 2 an absolute address, and 3 an empty description. Tests rely on these
// positions, so append new records rather than insert them, and mind the "/ 5" counters.
const QByteArray kFive = R"([{"id":1,"original_name":"a.png","file_path":"uploads/a.png"},)"
                         R"({"id":2,"original_name":"b.png","file_path":"/uploads/b.png","filename":"../b-local.png",)"
                         R"("description":"海边"},)"
                         R"({"id":3,"original_name":"c.png","file_path":"https://cdn.example/c.png"},)"
                         R"({"id":4,"original_name":"d.png","file_path":"uploads/d.png","description":""},)"
                         R"({"id":5,"original_name":"e.png","file_path":"uploads/e.png"}])";

// A download that ends when the test lets it.
class HeldDownloader final : public QObject, public Downloader
{
    Q_OBJECT
public:
    // The request is noted before the wait, so a test can see that a download has begun while it
    // is still unfinished.
    QCoro::Task<> download(QUrl url, QString path, TransferProgress) override
    {
        requests << qMakePair(url, path);
        // A signal is not remembered: emitting released before this wait begins has no effect on
        // it. Noting the request and starting the wait happen without a return to the event loop,
        // so a test that has seen the request may emit. After ten seconds the wait ends by itself
        // and the download goes on.
        co_await qCoro(this, &HeldDownloader::released, std::chrono::seconds(10));
        QFile file(path);
        // "picture" is 7 bytes; a short write counts as a failure just like a file that cannot be
        // opened.
        if (!file.open(QIODevice::WriteOnly) || file.write("picture") != 7)
            throw DownloadError(QStringLiteral("无法写入文件"));
    }
    // Address and target path of each call, in call order.
    QList<QPair<QUrl, QString>> requests;

signals:
    void released();
};

} // namespace

// Drives one ImageViewerPageState against a local API fixture, with fakes for the downloader and
// the share sheet. A test opens a list of records, acts on the state, and then reads the result
// from the state itself, from what the fakes recorded, or from the messages the environment
// collected. init and cleanup run around each test and each data row, so recorded requests and
// shares start from none.
class TestImageViewerPageState : public QObject
{
    Q_OBJECT

private:
    // Must outlive m_env, which is built on it.
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<FilesTestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The test keeps its own share of both fakes after handing them to the state, to read what
    // they recorded and to set failWith.
    std::shared_ptr<FakeShareSheet> m_share;
    std::shared_ptr<FakeDownloader> m_downloader;
    std::unique_ptr<ImageViewerPageState> m_state;

    // The start index goes in before the list, so it cannot be checked against the list's length
    // until the pictures arrive.
    void open(const QByteArray &records, int initialIndex)
    {
        m_state->setInitialIndex(initialIndex);
        m_state->setImages(recordsOf(records));
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        // The odd token is easy to search for in an address, and its "+" has a meaning of its own
        // in a URL query.
        m_fx->signIn(QStringLiteral("SeCrEt+1"));
        m_env = std::make_unique<FilesTestEnvironment>(*m_fx);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_share = std::make_shared<FakeShareSheet>();
        m_downloader = std::make_shared<FakeDownloader>();
        m_state = std::make_unique<ImageViewerPageState>();
        FileManagerParts parts;
        parts.share = m_share;
        parts.downloader = m_downloader;
        // The transfer folder lies inside the temporary directory, so downloaded files vanish with
        // it.
        parts.folder = std::make_shared<TransferFolder>(m_dir->filePath(QStringLiteral("transfers")));
        m_state->setParts(std::move(parts));
        // Passed as a raw pointer: m_env keeps ownership and has to live longer than the state.
        m_state->setEnvironment(m_env.get());
        m_state->setUserId(7);
    }

    // The order matters: the state points to the environment, and the environment was built on the
    // fixture, so each goes before what it uses. The directory goes last, after everything that
    // could write to it.
    void cleanup()
    {
        m_state.reset();
        m_env.reset();
        m_fx.reset();
        m_dir.reset();
    }

    void startsWhereAskedAndPagesWithinTheList()
    {
        open(kFive, 2);
        // Index 2 is shown as 3, since the counter starts at 1.
        QCOMPARE(m_state->counterText(), QStringLiteral("3 / 5"));
        m_state->setCurrentIndex(3);
        m_state->setCurrentIndex(4);
        QCOMPARE(m_state->counterText(), QStringLiteral("5 / 5"));
        m_state->setCurrentIndex(5); // past the end it stays at the last
        QCOMPARE(m_state->currentIndex(), 4);
        QCOMPARE(m_state->currentName(), QStringLiteral("e.png"));
        // A start index past the end is brought down too: 9 in a list of five gives 4.
        open(kFive, 9);
        QCOMPARE(m_state->currentIndex(), 4);

        QVERIFY(m_state->showControls());
        m_state->toggleControls();
        QVERIFY(!m_state->showControls());
        m_state->toggleControls();
        QVERIFY(m_state->showControls());
    }

    void closingLeavesThePage()
    {
        Navigator &navigator = m_env->navigatorRef();
        navigator.clearAndPush({QStringLiteral("FileManagerPage"),
                                QUrl(QStringLiteral("qrc:/qt/qml/Marlow/files/FileManagerPage.qml")),
                                {}});
        // Only the navigator's stack matters here, so the route gets an empty list. goBack must
        // take off this one page and leave the file manager below it.
        navigator.push(FileRoutes::imageViewerPage({}, 0, 7));
        m_state->goBack();
        QCOMPARE(navigator.routeNames(), QStringList{"FileManagerPage"});
    }

    void picturesLoadThroughTheCacheAndAbsoluteAddressesAsTheyAre()
    {
        open(kFive, 0);
        const QStringList sources = m_state->sources();
        // The path is percent-encoded into a single segment, its "/" becoming %2F, so it cannot be
        // confused with the slash after the user id.
        QCOMPARE(sources.at(0), QStringLiteral("image://serverpictures/7/uploads%2Fa.png"));
        // The record's leading slash is kept and encoded, not trimmed.
        QCOMPARE(sources.at(1), QStringLiteral("image://serverpictures/7/%2Fuploads%2Fb.png"));
        QCOMPARE(sources.at(2), QStringLiteral("https://cdn.example/c.png"));
        for (const QString &source : sources)
            QVERIFY2(!source.contains(QStringLiteral("SeCrEt")) && !source.contains(QStringLiteral("token")),
                     qPrintable(source));
        // The server's own address, for a download, carries the token.
        QCOMPARE(m_state->imageAddress(QJsonObject{{QStringLiteral("file_path"), QStringLiteral("uploads/a.png")}}),
                 m_fx->api->buildProtectedFileUrl(QStringLiteral("/uploads/a.png")));
    }

    // The first three rows are present even when their value is empty; the description row appears
    // only for a non-empty text. 1572864 / 1048576 gives the 1.5 MB.
    void theDetailsOfAPicture_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("1.5 MB, described") << QByteArray(
            R"({"original_name":"a.png","file_size":1572864,"created_at":"2024-05-01 10:00","description":"海边"})")
                                           << QStringList{"文件名:a.png", "大小:1.5 MB", "上传时间:2024-05-01 10:00",
                                                          "描述:海边"};
        QTest::newRow("900 B, empty description")
            << QByteArray(R"({"original_name":"b.png","file_size":900,"description":""})")
            << QStringList{"文件名:b.png", "大小:900 B", "上传时间:"};
        QTest::newRow("a size as text counts as the list counts it")
            << QByteArray(R"({"file_size":"2048"})") << QStringList{"文件名:", "大小:2.0 KB", "上传时间:"};
        // MB is the largest unit in the details: 2147483648 / 1048576 = 2048.0, where the
        // FileRules file text would move on to GB.
        QTest::newRow("no gigabytes") << QByteArray(R"({"file_size":2147483648})")
                                      << QStringList{"文件名:", "大小:2048.0 MB", "上传时间:"};
        // Values of the wrong kind read as empty text, and an unreadable size as 0 B.
        QTest::newRow("nothing readable")
            << QByteArray(R"({"original_name":5,"file_size":"big","created_at":null,"description":7})")
            << QStringList{"文件名:", "大小:0 B", "上传时间:"};
    }

    void theDetailsOfAPicture()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, rows);
        m_state->setImages(QVariantList{QJsonDocument::fromJson(record).object().toVariantMap()});
        QStringList shown;
        // Label and value are joined into one string per row, so a single comparison covers the
        // texts, their order and their number.
        for (const QVariant &row : m_state->infoRows()) {
            const QVariantMap map = row.toMap();
            shown << map.value(QStringLiteral("label")).toString() + QLatin1Char(':')
                         + map.value(QStringLiteral("value")).toString();
        }
        QCOMPARE(shown, rows);
    }

    void sharingHandsTheShownPictureOn_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("localName");
        QTest::addColumn<QString>("text");
        // The local name comes from filename alone; original_name is a.png here and is not used in
        // its place.
        QTest::newRow("no filename: image.jpg, no description") << 0 << "/uploads/a.png"
                                                                << "image.jpg"
                                                                << "";
        // "../b-local.png" is reduced to b-local.png, so the directory part does not lead the file
        // out of the transfer folder.
        QTest::newRow("its own name's last segment, with the description") << 1 << "/uploads/b.png"
                                                                           << "b-local.png"
                                                                           << "海边";
        QTest::newRow("an absolute address as it is") << 2 << "https://cdn.example/c.png"
                                                      << "image.jpg"
                                                      << "";
    }

    void sharingHandsTheShownPictureOn()
    {
        QFETCH(int, index);
        QFETCH(QString, address);
        QFETCH(QString, localName);
        QFETCH(QString, text);
        open(kFive, index);
        // Waits for the whole share to finish, so the fakes can be checked straight away.
        awaitTask(m_state->shareImage());
        QCOMPARE(m_downloader->requests.size(), 1);
        const QUrl expected(address.startsWith(QLatin1String("http")) ? address
                                                                      : m_fx->api->buildProtectedFileUrl(address));
        QCOMPARE(m_downloader->requests.first().first, expected);
        QCOMPARE(QFileInfo(m_downloader->requests.first().second).fileName(), localName);
        // Only the start and the last segment of the path are fixed; what lies between is left to
        // TransferFolder.
        QVERIFY(m_downloader->requests.first().second.startsWith(m_dir->filePath(QStringLiteral("transfers"))));
        QCOMPARE(m_share->shares.size(), 1);
        // The sheet must get the very path the downloader was told to write.
        QCOMPARE(m_share->shares.first().first, QStringList{m_downloader->requests.first().second});
        QCOMPARE(m_share->shares.first().second, text);
        QCOMPARE(m_env->messages(), QStringList()); // a finished share says nothing
    }

    // "分享" pressed again while a picture is still coming, on it or on
    // another: one download and one sheet; once that share is over, the
    // next one goes.
    void oneShareAtATime()
    {
        // Replaces the fake from init, so that the share stays under way until released is
        // emitted.
        auto held = std::make_shared<HeldDownloader>();
        FileManagerParts parts;
        parts.share = m_share;
        parts.downloader = held;
        parts.folder = std::make_shared<TransferFolder>(m_dir->filePath(QStringLiteral("transfers")));
        m_state->setParts(std::move(parts));
        open(kFive, 0);
        QVERIFY(!m_state->preparingShare());
        // Starts the share and returns while the download is still waiting, unlike the awaited
        // shareImage in the other tests.
        m_state->shareCurrent();
        QTRY_COMPARE(held->requests.size(), 1);
        // The page shows the picture being fetched until the sheet opens.
        QVERIFY(m_state->preparingShare());
        // Pressed twice more during the download, once on the same picture and once on index 3.
        // Neither press may be queued for later.
        m_state->shareCurrent();
        m_state->setCurrentIndex(3);
        m_state->shareCurrent();
        // Gives the event loop time to start a second download, if one were wrongly under way,
        // before the count is checked.
        QTest::qWait(20);
        QCOMPARE(held->requests.size(), 1);
        emit held->released();
        QTRY_COMPARE(m_share->shares.size(), 1);
        QVERIFY(!m_state->preparingShare());
        QCOMPARE(QFileInfo(m_share->shares.constFirst().first.constFirst()).fileName(), QStringLiteral("image.jpg"));

        // The viewer still stands at index 3, so this share must fetch uploads/d.png.
        m_state->shareCurrent();
        QTRY_COMPARE(held->requests.size(), 2);
        QCOMPARE(held->requests.at(1).first, QUrl(m_fx->api->buildProtectedFileUrl(QStringLiteral("uploads/d.png"))));
        emit held->released();
        QTRY_COMPARE(m_share->shares.size(), 2);
    }

    // An empty failure text lets that fake succeed. A failed download never reaches the sheet,
    // hence 0 shares; a failing sheet has been called, hence 1.
    void aFailedShareSaysSo_data()
    {
        QTest::addColumn<QString>("downloadFailure");
        QTest::addColumn<QString>("shareFailure");
        QTest::addColumn<int>("shares");
        QTest::newRow("download") << "服务器返回状态 404"
                                  << "" << 0;
        QTest::newRow("share") << ""
                               << "无法复制文件: a.png" << 1;
    }

    void aFailedShareSaysSo()
    {
        QFETCH(QString, downloadFailure);
        QFETCH(QString, shareFailure);
        QFETCH(int, shares);
        m_downloader->failWith = downloadFailure;
        m_share->failWith = shareFailure;
        open(kFive, 0);
        awaitTask(m_state->shareImage());
        QCOMPARE(m_share->shares.size(), shares);
        // Each row sets exactly one of the two failures, and that text must follow the prefix in a
        // single message.
        QCOMPARE(m_env->messages(), QStringList{QStringLiteral("分享失败: ")
                                                + (downloadFailure.isEmpty() ? shareFailure : downloadFailure)});
        // The flag has to drop after a failure as well, or the page would go on showing a picture
        // being fetched.
        QVERIFY(!m_state->preparingShare());
    }
};

// Pictures are checked as addresses and file paths and never drawn, so no GUI application is
// needed.
QTEST_GUILESS_MAIN(TestImageViewerPageState)
#include "tst_image_viewer_page_state.moc"
