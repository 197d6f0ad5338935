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
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

QByteArray imageBody(const QByteArray &bytes, const QString &name)
{
    return "{\"image\":\"" + bytes.toBase64() + "\",\"original_name\":" + OrderedJson(name).toJson()
           + ",\"description\":\"\",\"tags\":[]}";
}

} // namespace

class TestFileCalls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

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
            if (got <= 0)
                break;
            out.append(piece.constData(), int(got));
        }
        return out;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("tok"));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        m_fx.reset();
        m_dir.reset();
    }

    void theStreamedBodyIsTheInMemoryEncoding_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("step");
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
        OrderedJson whole = bodyObject();
        whole.insert(QStringLiteral("file_data"), QString::fromLatin1(bytes.toBase64()));
        const QByteArray expected = whole.toJson();

        const auto body = Base64UploadBody::open(path, bodyObject(), QStringLiteral("file_data"));
        QCOMPARE(body->size(), qint64(expected.size()));
        QCOMPARE(readAllIn(*body, step), expected);
        QVERIFY(body->atEnd());
        // Qt rewinds a body to send it again, or resumes in the middle.
        const qint64 middle = body->size() / 2 + 1;
        QVERIFY(body->seek(middle));
        QCOMPARE(readAllIn(*body, step), expected.mid(middle));
        QVERIFY(body->seek(0));
        QCOMPARE(readAllIn(*body, step), expected);
        QVERIFY(body->failure().isEmpty());
    }

    void aFileThatChangesWhileSentFails()
    {
        const QString path = writeFile(QStringLiteral("grows.bin"), sampleBytes(30));
        const auto body = Base64UploadBody::open(path, bodyObject(), QStringLiteral("file_data"));
        QSignalSpy failed(body.get(), &Base64UploadBody::failed);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("more");
        file.close();
        QByteArray out(int(body->size()), '\0');
        QCOMPARE(body->read(out.data(), body->size()), qint64(-1));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(body->failure(), QStringLiteral("文件在上传过程中被修改: grows.bin"));
    }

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
        QTest::newRow("refused with error")
            << 413 << QByteArray(R"({"error":"图片太大"})") << "Exception: 网络错误: Exception: 图片太大";
        QTest::newRow("refused without error")
            << 500 << QByteArray(R"({"message":"x"})") << "Exception: 网络错误: Exception: 上传图片失败";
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

    void uploadImageOfAMissingFileSendsNothing()
    {
        const QString missing = m_dir->filePath(QStringLiteral("gone.png"));
        const QString description = failureOf(m_fx->api->uploadImage(missing));
        QVERIFY2(description.startsWith(QStringLiteral("Exception: 网络错误: FileSystemException: Cannot open file")),
                 qPrintable(description));
        QVERIFY(description.contains(missing));
        QVERIFY(m_fx->server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileCalls)
#include "tst_file_calls.moc"
