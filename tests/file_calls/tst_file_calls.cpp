// The file and image calls against the in-process test server: the upload
// body written while it is sent is exactly the in-memory encoding, what each
// call sends, how each reads its reply, and the text of each failure.

#include "api_fixture.h"
#include "core/upload_body.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes of every value, so each Base64 character position is exercised.
QByteArray sampleBytes(int size)
{
    // The factor 37 is odd, so 256 consecutive indexes give 256 different byte values: index 0
    // gives 11, index 1 gives 48, and index 7 gives 270 & 0xFF = 14. Samples shorter than 256
    // bytes hold only part of that range.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

// The expected body is spelled out as text instead of being built from an object, so a change in
// key order, spacing or the empty description and tags shows up as a difference. Only the name
// goes through OrderedJson, which adds its quotes and escapes.
QByteArray imageBody(const QByteArray &bytes, const QString &name)
{
    return "{\"image\":\"" + bytes.toBase64() + "\",\"original_name\":" + OrderedJson(name).toJson()
           + ",\"description\":\"\",\"tags\":[]}";
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, not once per function, so no row sees
// routes, recorded requests or files left by another.
class TestFileCalls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;

    // An empty path means that the file could not be opened or fully written. The QFile closes
    // when the function returns, so the bytes are flushed before a caller opens the path again.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // The key that will carry the file stands first with an empty value, because
    // Base64UploadBody::open() refuses an object where it comes later. The description mixes
    // non-ASCII text with quotes, so the size must count UTF-8 bytes and escapes, not characters.
    static OrderedJson bodyObject()
    {
        return OrderedJson::object({{QStringLiteral("file_data"), QString()},
                                    {QStringLiteral("original_name"), QStringLiteral("a.bin")},
                                    {QStringLiteral("description"), QStringLiteral("说明 \"x\"")}});
    }

    // Reads `device` to its end in pieces of `step` bytes.
    static QByteArray readAllIn(QIODevice &device, qint64 step)
    {
        QByteArray out;
        QByteArray piece(int(step), '\0');
        for (;;) {
            const qint64 got = device.read(piece.data(), step);
            // An error (-1) ends the loop just like the end of the data (0). Callers notice it
            // because the bytes collected so far then differ from the expected ones.
            if (got <= 0)
                break;
            out.append(piece.constData(), int(got));
        }
        return out;
    }

private slots:
    void init()
    {
        // The service is signed in before any call, and the token given here is the one the tests
        // look for in the Authorization header.
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("tok"));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The fixture goes before the directory, so the service and whatever it may still have
        // open are gone when the temporary files are removed.
        m_fx.reset();
        m_dir.reset();
    }

    void theStreamedBodyIsTheInMemoryEncoding_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("step");
        // The sizes cover each Base64 ending: 48 is 3*16 and needs no padding, 100 is 3*33+1 and
        // ends in two "=", 98 is 3*33-1 and ends in one. The steps 5 and 13 do not divide into
        // groups of four characters, so reads stop inside a group. The 200001 bytes become 266668
        // characters, which takes at least five reads of 65536.
        QTest::newRow("empty") << 0 << qint64(7);
        QTest::newRow("3n, one byte at a time") << 48 << qint64(1);
        QTest::newRow("3n+1, odd pieces") << 100 << qint64(5);
        QTest::newRow("3n-1, odd pieces") << 98 << qint64(13);
        QTest::newRow("larger than one step, big pieces") << 200001 << qint64(65536);
    }

    void theStreamedBodyIsTheInMemoryEncoding()
    {
        QFETCH(int, size);
        QFETCH(qint64, step);
        const QByteArray bytes = sampleBytes(size);
        const QString path = writeFile(QStringLiteral("a.bin"), bytes);
        QVERIFY(!path.isEmpty());
        // The reference is made the simple way, with the whole file encoded in memory and put in
        // place of the empty value; the streamed body has to match it byte for byte.
        OrderedJson whole = bodyObject();
        whole.insert(QStringLiteral("file_data"), QString::fromLatin1(bytes.toBase64()));
        const QByteArray expected = whole.toJson();

        const auto body = Base64UploadBody::open(path, bodyObject(), QStringLiteral("file_data"));
        // The size has to be right before anything is read, since an HTTP upload announces its
        // length ahead of its content.
        QCOMPARE(body->size(), qint64(expected.size()));
        QCOMPARE(readAllIn(*body, step), expected);
        QVERIFY(body->atEnd());
        // Qt rewinds a body to send it again, or resumes in the middle.
        const qint64 middle = body->size() / 2 + 1;
        // The new position usually falls inside the encoded file and not at the start of a group.
        // For 48 bytes the body is 14 + 64 + 55 = 133 bytes long, so the middle is 67, which is 53
        // characters into the Base64 text and one past a multiple of four. The body must then drop
        // the first part of a group it encodes.
        QVERIFY(body->seek(middle));
        QCOMPARE(readAllIn(*body, step), expected.mid(middle));
        QVERIFY(body->seek(0));
        QCOMPARE(readAllIn(*body, step), expected);
        QVERIFY(body->failure().isEmpty());
    }

    // The body is opened while the file has 30 bytes and its size is fixed from then on. Four more
    // bytes are appended before the first read, so the content no longer fits the announced
    // length, and the read has to fail instead of sending a wrong body.
    void aFileThatChangesWhileSentFails()
    {
        const QString path = writeFile(QStringLiteral("grows.bin"), sampleBytes(30));
        const auto body = Base64UploadBody::open(path, bodyObject(), QStringLiteral("file_data"));
        // The spy is connected before the read, so a signal emitted from inside read() is counted
        // too.
        QSignalSpy failed(body.get(), &Base64UploadBody::failed);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("more");
        file.close();
        QByteArray out(int(body->size()), '\0');
        // The read reports -1 for the whole request and hands out no partial data, although the
        // text in front of the file could have been produced. The failure text names the file
        // without its directory.
        QCOMPARE(body->read(out.data(), body->size()), qint64(-1));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(body->failure(), QStringLiteral("文件在上传过程中被修改: grows.bin"));
    }

    // The same two keys in the other order must make open() itself throw an ApiError, so the
    // caller gets no body that it could start sending.
    void aBodyWithoutItsFileKeyFirstIsRefused()
    {
        const QString path = writeFile(QStringLiteral("a.bin"), "x");
        const OrderedJson wrongOrder = OrderedJson::object(
            {{QStringLiteral("original_name"), QStringLiteral("a.bin")}, {QStringLiteral("file_data"), QString()}});
        QVERIFY_THROWS_EXCEPTION(ApiError, Base64UploadBody::open(path, wrongOrder, QStringLiteral("file_data")));
    }

    void uploadImageSendsTheImageAndGivesItsIdAndPath_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("result");
        // The id keeps the JSON kind the server used: the number 9 stays a number and the text "9"
        // stays text. A missing path and a null path both become an empty string. QJsonObject
        // keeps its keys sorted, which is why file_path stands before image_id in the expected
        // text.
        QTest::newRow("id and path") << QByteArray(R"({"image":{"id":9,"file_path":"uploads/p.png"}})")
                                     << QByteArray(R"({"file_path":"uploads/p.png","image_id":9})");
        QTest::newRow("no path") << QByteArray(R"({"image":{"id":"9"}})")
                                 << QByteArray(R"({"file_path":"","image_id":"9"})");
        QTest::newRow("null path") << QByteArray(R"({"image":{"id":9,"file_path":null}})")
                                   << QByteArray(R"({"file_path":"","image_id":9})");
    }

    void uploadImageSendsTheImageAndGivesItsIdAndPath()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, result);
        const QByteArray bytes = sampleBytes(1000);
        const QString path = writeFile(QStringLiteral("照片 1.png"), bytes);
        m_fx->route("POST", QStringLiteral("/api/image/upload"), 200, reply);
        const QJsonObject image = awaitTask(m_fx->api->uploadImage(path));
        QCOMPARE(QJsonDocument(image).toJson(QJsonDocument::Compact), result);
        // Routes are registered without the "/ai" prefix, while the server records the full path
        // that was requested, so the lookup has to include it.
        const QList<RecordedRequest> sent = m_fx->server.requests(QStringLiteral("/ai/api/image/upload"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).body, imageBody(bytes, QStringLiteral("照片 1.png")));
        QCOMPARE(sent.at(0).header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(sent.at(0).header("Content-Type"), QByteArray("application/json"));
    }

    void uploadImageFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        // For an image the refusal text is taken from "error". The second row carries only
        // "message", so the call falls back to its own text. Each failure, whether a refusal or a
        // reply of the wrong shape, ends up behind the same network error prefix.
        QTest::newRow("refused with error")
            << 413 << QByteArray(R"({"error":"图片太大"})") << "Exception: 网络错误: Exception: 图片太大";
        QTest::newRow("refused without error")
            << 500 << QByteArray(R"({"message":"x"})") << "Exception: 网络错误: Exception: 上传图片失败";
        // Status 200 alone is not success: the reply must hold an "image" object. The failure
        // names the kind found instead, Null when the key is absent and String when it holds text.
        QTest::newRow("200 without image")
            << 200 << QByteArray(R"({"success":true})")
            << "Exception: 网络错误: type 'Null' is not a subtype of type 'Map<String, dynamic>'";
        QTest::newRow("200 with image of the wrong kind")
            << 200 << QByteArray(R"({"image":"p.png"})")
            << "Exception: 网络错误: type 'String' is not a subtype of type 'Map<String, dynamic>'";
    }

    void uploadImageFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        const QString path = writeFile(QStringLiteral("p.png"), sampleBytes(10));
        m_fx->route("POST", QStringLiteral("/api/image/upload"), status, reply);
        QCOMPARE(failureOf(m_fx->api->uploadImage(path)), failure);
    }

    // The file is opened before anything goes out, so a missing one fails with its path in the
    // text and the server records no request.
    void uploadImageOfAMissingFileSendsNothing()
    {
        const QString missing = m_dir->filePath(QStringLiteral("gone.png"));
        const QString description = failureOf(m_fx->api->uploadImage(missing));
        QVERIFY2(description.startsWith(QStringLiteral("Exception: 网络错误: FileSystemException: Cannot open file")),
                 qPrintable(description));
        QVERIFY(description.contains(missing));
        QVERIFY(m_fx->server.requests().isEmpty());
    }
    void uploadFileSendsTheFileAndReportsProgress_data()
    {
        QTest::addColumn<bool>("withProgress");
        QTest::newRow("plain") << false;
        QTest::newRow("with progress") << true;
    }

    void uploadFileSendsTheFileAndReportsProgress()
    {
        QFETCH(bool, withProgress);
        // 300001 is 3*100000+1, so the encoded file has 400004 characters and ends in "==". A body
        // this large gives the progress callback something to report.
        const QByteArray bytes = sampleBytes(300001);
        const QString path = writeFile(QStringLiteral("报告.pdf"), bytes);
        m_fx->route("POST", QStringLiteral("/api/file/upload"), 200,
                    R"({"success":true,"file":{"id":5,"file_path":"uploads/r.pdf"}})");
        QList<QPair<qint64, qint64>> reports;
        UploadProgress progress;
        // Without this assignment the callback stays an empty std::function, and the plain row
        // checks that the upload works without one.
        if (withProgress)
            progress = [&](qint64 sent, qint64 total) { reports << qMakePair(sent, total); };
        const QJsonObject reply = awaitTask(m_fx->api->uploadFile(path, QStringLiteral("季度"), progress));
        QCOMPARE(reply.value(QStringLiteral("file")).toObject().value(QStringLiteral("id")).toInt(), 5);

        const QList<RecordedRequest> sent = m_fx->server.requests(QStringLiteral("/ai/api/file/upload"));
        QCOMPARE(sent.size(), 1);
        const QByteArray expected =
            "{\"file_data\":\"" + bytes.toBase64() + "\",\"original_name\":\"报告.pdf\",\"description\":\"季度\"}";
        QCOMPARE(sent.at(0).body, expected);
        QCOMPARE(reports.isEmpty(), !withProgress);
        if (withProgress) {
            // The total in each report is the size of the JSON body, not of the file. The sent
            // count may repeat but must not go down, and the last report has to reach the total.
            for (int i = 0; i < reports.size(); ++i) {
                QCOMPARE(reports.at(i).second, qint64(expected.size()));
                if (i > 0)
                    QVERIFY(reports.at(i).first >= reports.at(i - 1).first);
            }
            QCOMPARE(reports.constLast().first, qint64(expected.size()));
        }
    }

    // Once its last byte is sent an upload waits long for the answer (the
    // server may still be storing it), not the transfer time-out; the
    // answer time-out then ends it. Both uploads and images; the waits are
    // the service's timers, moved by hand.
    void anUploadWaitsLongForItsAnswer_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("answered"); // the server answers after the transfer time-out, else never
        for (const char *call : {"file", "image"}) {
            QTest::addRow("%s answered late", call) << call << true;
            QTest::addRow("%s never answered", call) << call << false;
        }
    }

    void anUploadWaitsLongForItsAnswer()
    {
        QFETCH(QString, call);
        QFETCH(bool, answered);
        // The short limit is real time and the reply comes after 700 ms. The 400 ms wait below
        // lies between the two: long enough for a transfer limit still running to strike, short
        // enough for the late answer to be outstanding.
        m_fx->api->setTransferTimeout(std::chrono::milliseconds(200));
        const QString route =
            call == QLatin1String("file") ? QStringLiteral("/api/file/upload") : QStringLiteral("/api/image/upload");
        ScriptedResponse reply =
            answered ? ScriptedResponse::json(200, R"({"success":true,"image":{"id":1},"file":{"id":1}})")
                     : ScriptedResponse::neverAnswer();
        reply.delayMs = answered ? 700 : 0;
        m_fx->route("POST", route, reply);
        const QString path = writeFile(QStringLiteral("大.bin"), sampleBytes(200000));
        QPair<qint64, qint64> lastReport;
        UploadProgress progress = [&](qint64 sent, qint64 total) { lastReport = qMakePair(sent, total); };
        // The coroutine and the test share this value, so the test can look at it while the upload
        // runs. An empty optional means that the call has not ended yet.
        auto ended = std::make_shared<std::optional<QString>>(); // the failure, or "" for success
        // The lambda captures nothing and takes all it needs as parameters. Parameters are moved
        // or copied into the coroutine frame, whereas captures belong to the temporary lambda,
        // which is gone at the end of this statement while the coroutine is still suspended.
        QCoro::Task<> uploading = [](ApiService *api, QString call, QString path, UploadProgress progress,
                                     std::shared_ptr<std::optional<QString>> ended) -> QCoro::Task<> {
            try {
                if (call == QLatin1String("file"))
                    co_await api->uploadFile(path, QString(), progress);
                else
                    co_await api->uploadImage(path);
                *ended = QString();
            } catch (const ApiError &error) {
                *ended = error.description();
            }
        }(m_fx->api.get(), call, path, call == QLatin1String("file") ? progress : UploadProgress(), ended);
        QVERIFY(m_fx->server.waitForRequests(1));
        // Only the file call reports progress, so only there can the test wait until the last byte
        // counts as sent. For an image it relies on the request having reached the server.
        if (call == QLatin1String("file"))
            QTRY_VERIFY(lastReport.second > 0 && lastReport.first == lastReport.second);
        // Well past the transfer time-out, in real time and in the service's.
        QTest::qWait(400);
        // The service's own timers run on the test's clock, so real waiting does not move them.
        // This step goes one second past the transfer limit and would fire that timer if it were
        // still armed.
        m_fx->timers->advance(ApiService::kTransferTimeout.count() + 1000);
        if (answered) {
            awaitTask(std::move(uploading), 5000);
            QCOMPARE(*ended, std::optional<QString>(QString()));
            return;
        }
        // The upload must still be open here, which shows that the transfer limit no longer
        // applies. Only the next step, by the answer limit, may end it.
        QVERIFY(!ended->has_value());
        m_fx->timers->advance(ApiService::kUploadAnswerTimeout.count());
        awaitTask(std::move(uploading), 5000);
        QVERIFY(ended->has_value());
        QVERIFY2(ended->value().endsWith(ApiService::kTimedOutText), qPrintable(ended->value()));
        // No single-shot timer may stay behind once the call has failed, or it would fire later
        // for a request that is already over.
        QCOMPARE(m_fx->timers->singleShotCount(), 0);
    }

    void uploadFileFailures_data()
    {
        QTest::addColumn<bool>("withProgress");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        // The two ways of uploading read a refusal differently. Without progress the text comes
        // from "message", and a reply with only "error" gives the fixed fallback. With progress
        // "error" is read as well, and a reply without a readable text is reported by its status.
        // With progress a 201 also counts as a failure.
        QTest::newRow("refused with message")
            << false << 413 << QByteArray(R"({"message":"文件太大"})") << "Exception: 网络错误: Exception: 文件太大";
        QTest::newRow("refused without message")
            << false << 500 << QByteArray(R"({"error":"x"})") << "Exception: 网络错误: Exception: 上传文件失败";
        QTest::newRow("with progress, refused with the server's text")
            << true << 413 << QByteArray(R"({"error":"文件太大"})") << "Exception: 网络错误: Exception: 文件太大";
        QTest::newRow("with progress, refused without a text: the status")
            << true << 502 << QByteArray("<html>Bad gateway</html>") << "Exception: 网络错误: 服务器返回状态 502";
        QTest::newRow("with progress, another success status")
            << true << 201 << QByteArray(R"({"message":"稍后"})") << "Exception: 网络错误: Exception: 稍后";
    }

    void uploadFileFailures()
    {
        QFETCH(bool, withProgress);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        const QString path = writeFile(QStringLiteral("a.bin"), sampleBytes(10));
        m_fx->route("POST", QStringLiteral("/api/file/upload"), status, reply);
        // An empty callback selects the plain upload, and a callback that does nothing is enough
        // to select the one with progress.
        UploadProgress progress;
        if (withProgress)
            progress = [](qint64, qint64) {};
        QCOMPARE(failureOf(m_fx->api->uploadFile(path, QString(), progress)), failure);
    }

    void getFilesReadsTheList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("failure");
        // Only the outer shape is checked: the bare number 2 counts as an element, null is read as
        // an empty list, and an object is a type error. A 401 gets its own fixed text, whatever
        // message the server sent.
        QTest::newRow("list, elements unchecked") << 200 << QByteArray(R"([{"id":1},2,{"id":"3"}])") << 3 << "";
        QTest::newRow("null") << 200 << QByteArray("null") << 0 << "";
        QTest::newRow("an object") << 200 << QByteArray(R"({"files":[]})") << 0
                                   << "Exception: 网络错误: type 'Map' is not a subtype of type 'List<dynamic>'";
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"x"})") << 0
                             << "Exception: 网络错误: Exception: 401:未授权，请重新登录";
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"x"})") << 0
                             << "Exception: 网络错误: Exception: 获取文件列表失败";
    }

    void getFilesReadsTheList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        QFETCH(QString, failure);
        m_fx->route("GET", QStringLiteral("/api/files"), status, reply);
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf(m_fx->api->getFiles()), failure);
            return;
        }
        QCOMPARE(awaitTask(m_fx->api->getFiles()).size(), count);
        QCOMPARE(m_fx->server.requests().constFirst().header("Authorization"), QByteArray("Bearer tok"));
    }

    void getFileStatsGivesTheStats_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("stats");
        QTest::addColumn<QString>("failure");
        QTest::newRow("stats") << 200 << QByteArray(R"({"stats":{"total_files":2}})")
                               << QByteArray(R"({"total_files":2})") << "";
        // A reply without "stats" is not a failure; the call gives an empty object.
        QTest::newRow("absent") << 200 << QByteArray(R"({"success":true})") << QByteArray("{}") << "";
        QTest::newRow("refused") << 500 << QByteArray(R"({"message":"x"})") << QByteArray()
                                 << "Exception: 网络错误: Exception: 获取统计失败";
    }

    void getFileStatsGivesTheStats()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, stats);
        QFETCH(QString, failure);
        m_fx->route("GET", QStringLiteral("/api/file/stats"), status, reply);
        if (!failure.isEmpty())
            QCOMPARE(failureOf(m_fx->api->getFileStats()), failure);
        else
            QCOMPARE(QJsonDocument(awaitTask(m_fx->api->getFileStats())).toJson(QJsonDocument::Compact), stats);
    }

    void deleteFileSendsTheId_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        // A 200 is enough for a deletion and the body is not parsed, so even text that is not JSON
        // passes. "<no failure>" is what failureOf() gives when the call succeeds.
        QTest::newRow("deleted") << 200 << QByteArray("not json") << "<no failure>";
        QTest::newRow("refused with message")
            << 403 << QByteArray(R"({"message":"无权删除"})") << "Exception: 网络错误: Exception: 无权删除";
        QTest::newRow("refused without message")
            << 500 << QByteArray("{}") << "Exception: 网络错误: Exception: 删除文件失败";
    }

    void deleteFileSendsTheId()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        m_fx->route("POST", QStringLiteral("/api/file/delete"), status, reply);
        QCOMPARE(failureOf(m_fx->api->deleteFile(7)), failure);
        // The request is checked in the refused rows too, since the id must have been sent
        // whatever the answer was.
        QCOMPARE(m_fx->server.requests().constFirst().body, QByteArray(R"({"id":7})"));
    }
};

// This main creates a QCoreApplication without a GUI, so the suite needs no display.
QTEST_GUILESS_MAIN(TestFileCalls)
#include "tst_file_calls.moc"
