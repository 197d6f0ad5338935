// The downloader: a reply is streamed into the file and only a complete one
// with status 200 becomes it; a refusal, a broken-off reply or a stall fails
// with a text of its own and leaves an earlier file as it was; no text ever
// holds the address or the token it carries.

#include "await_task.h"
#include "platform/downloader.h"
#include "test_http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The plus sign and the slash may stand unescaped in a query, so the server must receive them
// exactly as written here.
constexpr auto kToken = "SeCrEt+/token";

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // An absent file gives a marker instead of empty bytes, so a comparison can tell it from a
    // file that exists but is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failure's text, or "<no failure>".
QString failureOf(QCoro::Task<> task)
{
    // A DownloadError thrown inside the task comes out where it is awaited. Any other exception
    // type is not caught here and fails the test.
    try {
        awaitTask(std::move(task));
    } catch (const DownloadError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// One server and one folder serve all the tests. Each test scripts a route, runs a download to the
// same target path and then looks at the file, the failure's text and what the server received.
class TestDownloader : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QTemporaryDir m_dir;

    QUrl address(const QString &path = QStringLiteral("/ai/api/file/7/download")) const
    {
        return QUrl(m_server.baseUrl().toString() + path + QStringLiteral("?token=") + QLatin1String(kToken));
    }

    QString target() const { return m_dir.filePath(QStringLiteral("report.pdf")); }

    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller carries on. The file is flushed and closed when it goes out of scope.
    void writeEarlierFile()
    {
        QFile file(target());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        // Requests are cleared as well as routes, because tests look at the first request or wait
        // for a count of one and must not meet those of an earlier test.
        m_server.clearRoutes();
        m_server.clearRequests();
        QFile::remove(target());
    }

    void savesTheWholeReply_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with a length") << true;
        QTest::newRow("without a length") << false;
    }

    void savesTheWholeReply()
    {
        QFETCH(bool, withLength);
        // The body is 3,145,745 bytes, large enough to arrive in many pieces. Its pattern repeats
        // every 251 bytes, so a lost or doubled piece shifts what follows: 4096 bytes, for
        // example, move it by 80 positions.
        QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 % 251);
        ScriptedResponse reply = ScriptedResponse::json(200, bytes);
        reply.contentType = "application/pdf";
        // Without a length, the closing of the connection is what marks the end of the body.
        if (!withLength)
            reply.extraHeaders = {{"Content-Length", ""}, {"Connection", "close"}};
        m_server.addRoute("GET", QStringLiteral("/ai/api/file/7/download"), reply);
        // A file is already there, so a successful download has to replace it and not merely
        // create one.
        writeEarlierFile();

        HttpDownloader downloader;
        QList<QPair<qint64, qint64>> steps;
        awaitTask(downloader.download(address(), target(),
                                      [&](qint64 done, qint64 total) { steps << qMakePair(done, total); }));

        QCOMPARE(contentOf(target()), bytes);
        // Qt reports the current user's rights in the User bits besides the Owner bits, so those
        // are masked out. What is left must be read and write for the owner and nothing for group
        // or others.
        QCOMPARE(QFileInfo(target()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.constLast().first, bytes.size());
        // The count of received bytes may stand still between two steps but must not fall.
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY(steps.at(i).first >= steps.at(i - 1).first);
        // Without a length the total is unknown until the end.
        for (qsizetype i = 0; i + 1 < steps.size(); ++i)
            QCOMPARE(steps.at(i).second, withLength ? bytes.size() : -1);
        // The last step may know the total even when no length was sent, since the whole body is
        // in by then; -1 is accepted there too, but only without a length.
        QVERIFY(steps.constLast().second == bytes.size() || (!withLength && steps.constLast().second == -1));
        // The token went out in the address it was given.
        QCOMPARE(m_server.requests().constFirst().path,
                 QStringLiteral("/ai/api/file/7/download?token=") + QLatin1String(kToken));
    }

    void failures_data()
    {
        QTest::addColumn<ScriptedResponse>("reply");
        QTest::addColumn<QString>("text");
        // A JSON body's own words become the failure's text, from "message" in this row and from
        // "error" in the next. Bodies with neither, such as the HTML page and the empty object
        // below, give a text with the status number.
        QTest::newRow("404 with a message")
            << ScriptedResponse::json(404, R"({"message":"文件不存在"})") << "文件不存在";
        QTest::newRow("500 with an error") << ScriptedResponse::json(500, R"({"error":"存储故障"})") << "存储故障";
        ScriptedResponse page = ScriptedResponse::json(403, "<html>Forbidden</html>");
        page.contentType = "text/html";
        QTest::newRow("an error page") << page << "服务器返回状态 403";
        QTest::newRow("201 is no success") << ScriptedResponse::json(201, "{}") << "服务器返回状态 201";
        QTest::newRow("a reply broken off") << ScriptedResponse::closeMidReply() << "连接在下载完成前中断";
        QTest::newRow("closed before a byte") << ScriptedResponse::closeBeforeReply() << "连接在下载完成前中断";
        QTest::newRow("a stall") << ScriptedResponse::neverAnswer() << "下载超时";
    }

    void failures()
    {
        QFETCH(ScriptedResponse, reply);
        QFETCH(QString, text);
        m_server.addRoute("GET", QStringLiteral("/ai/api/file/7/download"), reply);
        writeEarlierFile();
        HttpDownloader downloader;
        // Set before the download starts, so the row whose server stays silent ends after about
        // 300 ms.
        downloader.setTransferTimeout(300ms);
        bool progressed = false;
        const QString failure =
            failureOf(downloader.download(address(), target(), [&](qint64, qint64) { progressed = true; }));
        QCOMPARE(failure, text);
        QVERIFY(!failure.contains(QLatin1String(kToken)));
        QVERIFY(!failure.contains(QStringLiteral("127.0.0.1")));
        // Nothing written: the earlier file is as it was, no half file beside it.
        QCOMPARE(contentOf(target()), QByteArray("earlier"));
        // The target is the one file expected in the folder, so a partial download left under
        // another name would raise the count.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
        // A reply cut off midway may have delivered some bytes and reported them. In the other
        // rows no byte of a file was accepted, so the callback must not have run.
        if (reply.behaviour != ScriptedResponse::Behaviour::CloseMidReply)
            QVERIFY(!progressed);
    }

    void anUnreachableServer()
    {
        // Listening and then closing yields a port that was free a moment ago and has nobody
        // behind it, so the connection is refused.
        TestHttpServer gone;
        QVERIFY(gone.listen());
        const QUrl url(gone.baseUrl().toString() + QStringLiteral("/x?token=") + QLatin1String(kToken));
        gone.close();
        HttpDownloader downloader;
        const QString failure = failureOf(downloader.download(url, target()));
        QCOMPARE(failure, QStringLiteral("无法连接到服务器"));
        QVERIFY(!QFileInfo::exists(target()));
    }

    void aFileThatCannotBeWrittenFailsWithItsName()
    {
        m_server.addRoute("GET", QStringLiteral("/ai/api/file/7/download"), ScriptedResponse::json(200, "bytes"));
        HttpDownloader downloader;
        // The folder "missing" does not exist, so the file cannot be created. The expected text
        // holds the bare file name, not the path.
        const QString failure =
            failureOf(downloader.download(address(), m_dir.filePath(QStringLiteral("missing/report.pdf"))));
        QCOMPARE(failure, QStringLiteral("无法写入文件: report.pdf"));
    }

    // A downloader that goes while a download waits ends it as a failure.
    void aDownloaderThatGoesEndsItsDownloads()
    {
        m_server.addRoute("GET", QStringLiteral("/ai/api/file/7/download"), ScriptedResponse::neverAnswer());
        auto downloader = std::make_unique<HttpDownloader>();
        QCoro::Task<> running = downloader->download(address(), target());
        // The download must be under way, waiting for its reply, before the downloader goes;
        // otherwise the test would not cover a pending one.
        QVERIFY(m_server.waitForRequests(1));
        downloader.reset();
        // The task is still valid after its downloader is gone, and awaiting it gives the failure
        // instead of waiting for a reply that does not come.
        QCOMPARE(failureOf(std::move(running)), QStringLiteral("下载已取消"));
        QVERIFY(!QFileInfo::exists(target()));
    }
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
