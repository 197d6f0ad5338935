// The server's pictures for views: addresses without the token, one
// download per picture into the cache (the token only in the request),
// sign-out wiping the cache, failures that name no address, and Qt Quick
// loading through the provider at the size the view asks.

#include "api_fixture.h"
#include "platform/downloader.h"
#include "qml_test_support.h"
#include "ui/server_pictures.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds characters that mean something in a URL: a raw & would end the query value and a raw + may
// be read as a space. A token sent without encoding would therefore look different from the
// expected to%2Bk%26en%2F1.
const QString kToken = QStringLiteral("to+k&en/1");

// Encodes a real PNG in memory, so the tests that decode it get a picture of a known size without
// needing a file on disk.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A delay holds the response back, which gives a test time to act while the download is still
// under way.
ScriptedResponse picture(QSize size, int delayMs = 0)
{
    ScriptedResponse response;
    response.body = png(size);
    response.contentType = "image/png";
    response.delayMs = delayMs;
    return response;
}

// What one request came back with. The done flag tells an answer that has not arrived from one
// whose strings happen to be empty.
struct Answer
{
    bool done = false;
    QString file;
    QString error;
};

} // namespace

// Each test function, and each row of a data table, runs between its own init() and cleanup(), so
// no cached file or logged request carries over from one to the next. The tests ask for pictures
// through ask(), then look at three things: the answer, the server's request log and the bytes
// left in the cache folder.
class TestServerPictures : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ServerPictures> m_pictures;

    QString cacheFolder() const { return m_dir->filePath(QStringLiteral("pictures")); }

    // Returns at once with an Answer that the callback fills in, possibly before request() itself
    // returns. The callback shares ownership, so a late answer still has somewhere to write if the
    // test has already given up.
    std::shared_ptr<Answer> ask(const QString &path, qint64 userId = 7)
    {
        auto answer = std::make_shared<Answer>();
        m_pictures->request(userId, path, [answer](const QString &file, const QString &error) {
            answer->done = true;
            answer->file = file;
            answer->error = error;
        });
        return answer;
    }

    // Counts the logged requests for one picture. Callers pass the bare path, although the request
    // itself also carries the token in its query.
    int serverAsks(const QString &path) const
    {
        return int(m_fx->server.requests(QStringLiteral("/ai/") + path).size());
    }

    // Every byte under the cache folder, names included.
    QByteArray everythingCached() const
    {
        // Each file adds its path as well as its content, so an empty result means there are no
        // files at all, not even empty ones. Hidden files and subfolders are included so that
        // leftovers there count too.
        QByteArray all;
        QDirIterator it(cacheFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            all += path.toUtf8();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

private slots:
    void initTestCase() { QmlTestSupport::registerModule(); }

    // The order matters: ServerPictures takes a plain pointer to the fixture's api, so the fixture
    // must exist first, and its cache lives inside the temporary folder.
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->signIn(kToken);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_pictures = std::make_unique<ServerPictures>(m_fx->api.get(), std::make_shared<HttpDownloader>(),
                                                      std::make_unique<PictureCache>(cacheFolder()));
    }

    void cleanup()
    {
        // The pictures go first, since they hold a plain pointer into the fixture. The folder goes
        // last, once nothing that uses the cache remains.
        m_pictures.reset();
        m_fx.reset();
        m_dir.reset();
    }

    void addressesHoldNoTokenAndReadBack_data()
    {
        // The path's own slashes become %2F, so the first plain slash in the id always separates
        // the user from the path. That is why "/f/a b.png?v=2" keeps its leading slash when read
        // back. Chinese characters are encoded as their UTF-8 bytes.
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << qint64(7) << "uploads/cat.png"
                               << "image://serverpictures/7/uploads%2Fcat.png";
        QTest::newRow("query and spaces") << qint64(12) << "/f/a b.png?v=2"
                                          << "image://serverpictures/12/%2Ff%2Fa%20b.png%3Fv%3D2";
        QTest::newRow("chinese") << qint64(3) << "图片/猫.jpg"
                                 << "image://serverpictures/3/%E5%9B%BE%E7%89%87%2F%E7%8C%AB.jpg";
    }

    void addressesHoldNoTokenAndReadBack()
    {
        QFETCH(qint64, userId);
        QFETCH(QString, path);
        QFETCH(QString, address);
        QCOMPARE(ServerPictures::address(userId, path), address);
        const QString prefix = QStringLiteral("image://serverpictures/");
        // Cuts off the scheme and provider name, leaving the part that parseId reads: user id,
        // slash, encoded path.
        const auto read = ServerPictures::parseId(address.mid(prefix.size()));
        QVERIFY(read);
        QCOMPARE(read->first, userId);
        QCOMPARE(read->second, path);
    }

    void idsOfAnotherFormReadAsNone_data()
    {
        // Each row breaks one part of the form. "7/" has a valid user and the slash, but an empty
        // path is still refused.
        QTest::addColumn<QString>("id");
        QTest::newRow("no user") << "/uploads%2Fa.png";
        QTest::newRow("user not a number") << "x/uploads%2Fa.png";
        QTest::newRow("no path") << "7/";
        QTest::newRow("no slash") << "7";
    }

    void idsOfAnotherFormReadAsNone()
    {
        QFETCH(QString, id);
        QVERIFY(!ServerPictures::parseId(id));
    }

    void aPictureIsFetchedOnceAndKeptWithoutTheToken()
    {
        // The 100 ms delay keeps the first download running when the second request arrives, so
        // the two must share it rather than find a finished file.
        m_fx->server.addRoute("GET", QStringLiteral("/ai/uploads/cat.png"), picture(QSize(40, 30), 100));
        const auto first = ask(QStringLiteral("uploads/cat.png"));
        const auto second = ask(QStringLiteral("uploads/cat.png"));
        QTRY_VERIFY(first->done && second->done);
        QCOMPARE(first->error, QString());
        QCOMPARE(second->file, first->file);
        QVERIFY(first->file.startsWith(cacheFolder()));
        QCOMPARE(serverAsks(QStringLiteral("uploads/cat.png")), 1);
        // The request carried the token, encoded.
        QVERIFY(m_fx->server.requests().last().path.endsWith(QStringLiteral("token=to%2Bk%26en%2F1")));

        // Kept: answered from the disk at once, the server not asked again.
        const auto third = ask(QStringLiteral("uploads/cat.png"));
        // Checked without waiting: for a kept picture the callback has to run before request()
        // returns.
        QVERIFY(third->done);
        QCOMPARE(third->file, first->file);
        QCOMPARE(serverAsks(QStringLiteral("uploads/cat.png")), 1);

        // Another user's picture of the same path is its own entry.
        const auto other = ask(QStringLiteral("uploads/cat.png"), 8);
        QTRY_VERIFY(other->done);
        // The user id is part of what identifies an entry, so user 8 gets a separate file and
        // causes a second download.
        QVERIFY(other->file != first->file);
        QCOMPARE(serverAsks(QStringLiteral("uploads/cat.png")), 2);

        const QByteArray cached = everythingCached();
        QVERIFY(!cached.isEmpty());
        // Looks for the raw token, the start of its encoded form, the query parameter's name and
        // the picture's own name. File paths are searched as well, so a cache file named after its
        // address would fail here.
        for (const QByteArray &form : {kToken.toUtf8(), QByteArray("to%2Bk"), QByteArray("token"), QByteArray("cat")})
            QVERIFY2(!cached.contains(form), form.constData());
    }

    void signingOutWipesTheCache()
    {
        m_fx->server.addRoute("GET", QStringLiteral("/ai/uploads/cat.png"), picture(QSize(8, 8)));
        const auto before = ask(QStringLiteral("uploads/cat.png"));
        QTRY_VERIFY(before->done);
        // Makes sure the file was there, so that its absence after the logout means something.
        QVERIFY(QFile::exists(before->file));
        m_fx->route("POST", QStringLiteral("/api/auth/logout"), 200, R"({"success":true})");
        awaitTask(m_fx->api->logout());
        // No polling here: the wipe has to be finished by the time the logout task is.
        QVERIFY(!QFile::exists(before->file));
        QVERIFY(everythingCached().isEmpty());

        // Signed in again, the picture is fetched anew.
        m_fx->signIn(kToken);
        m_fx->server.addRoute("GET", QStringLiteral("/ai/uploads/cat.png"), picture(QSize(8, 8)));
        const auto after = ask(QStringLiteral("uploads/cat.png"));
        QTRY_VERIFY(after->done);
        QCOMPARE(after->error, QString());
        QCOMPARE(serverAsks(QStringLiteral("uploads/cat.png")), 1);
    }

    void aPictureArrivingAfterSignOutIsNotKept()
    {
        // The 300 ms delay leaves room for the logout to finish while the picture is still on its
        // way.
        m_fx->server.addRoute("GET", QStringLiteral("/ai/uploads/slow.png"), picture(QSize(8, 8), 300));
        const auto answer = ask(QStringLiteral("uploads/slow.png"));
        m_fx->route("POST", QStringLiteral("/api/auth/logout"), 200, R"({"success":true})");
        awaitTask(m_fx->api->logout());
        // The caller must still get an answer after the sign-out. It carries the signed-out
        // message and no file, and nothing may be written to the cache afterwards.
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->file, QString());
        QCOMPARE(answer->error, QStringLiteral("未登录"));
        QVERIFY(everythingCached().isEmpty());
    }

    void failuresNameNoAddress_data()
    {
        // With an empty body the error is built from the status code; with a JSON message in the
        // body, that message is used instead.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << 404 << "服务器返回状态 404";
        QTest::newRow("refused with a message") << 403 << "无权访问";
    }

    void failuresNameNoAddress()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        m_fx->server.addRoute("GET", QStringLiteral("/ai/uploads/gone.png"),
                              ScriptedResponse::json(status, status == 403 ? R"({"message":"无权访问"})" : ""));
        const auto answer = ask(QStringLiteral("uploads/gone.png"));
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->file, QString());
        // The comparison is exact, so an address added anywhere in the text would fail it.
        QCOMPARE(answer->error, error);
        QVERIFY(everythingCached().isEmpty());
    }

    void withoutATokenNothingIsAsked()
    {
        m_fx->route("POST", QStringLiteral("/api/auth/logout"), 200, R"({"success":true})");
        awaitTask(m_fx->api->logout());
        // Forgets the logout call, so the final check on an empty log is about the picture request
        // alone.
        m_fx->server.clearRequests();
        const auto answer = ask(QStringLiteral("uploads/cat.png"));
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->error, QStringLiteral("未登录"));
        QVERIFY(m_fx->server.requests().isEmpty());
    }

    void aViewLoadsThroughTheProviderAtItsSize()
    {
        m_fx->server.addRoute("GET", QStringLiteral("/ai/uploads/wide.png"), picture(QSize(800, 400)));
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        // The engine takes ownership of the provider. The provider works on m_pictures, which
        // outlives this local engine because cleanup() runs after the test returns.
        engine.addImageProvider(QString::fromLatin1(ServerPictures::kProviderId),
                                new ServerPictureProvider(m_pictures.get()));
        // Uncached: a cached picture's texture can outlive the window, unfreed.
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(
            engine, QStringLiteral("import QtQuick\n"
                                   "Window {\n  width: 200; height: 200; visible: true\n"
                                   "  property alias picture: picture\n"
                                   "  Image { id: picture; asynchronous: true; cache: false\n"
                                   "          sourceSize.width: 100; sourceSize.height: 100\n"
                                   "          source: \"%1\" }\n"
                                   "}\n")
                        .arg(ServerPictures::address(7, QStringLiteral("uploads/wide.png")))
                        .toUtf8());
        QVERIFY(window);
        auto *item = window->property("picture").value<QQuickItem *>();
        QTRY_COMPARE(item->property("status").toInt(), 1); // Image.Ready
        // 800 x 400 has to fit into 100 x 100, so the smaller ratio of 1/8 applies to both sides
        // and gives 100 x 50.
        QCOMPARE(item->implicitWidth(), 100.0);
        QCOMPARE(item->implicitHeight(), 50.0);
        QCOMPARE(serverAsks(QStringLiteral("uploads/wide.png")), 1);

        // An address of another form fails as a broken picture, asking no one.
        item->setProperty("source", QUrl(QStringLiteral("image://serverpictures/nobody")));
        QTRY_COMPARE(item->property("status").toInt(), 3); // Image.Error
        QmlTestSupport::releasePictures(window.get());
    }

    void decodingFitsWithoutEnlarging_data()
    {
        QTest::addColumn<QSize>("own");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("wide into a square") << QSize(800, 400) << QSize(100, 100) << QSize(100, 50);
        // The ratios are 1/3 across and 1/6 down; the smaller one keeps the whole picture inside,
        // giving 50 x 100.
        QTest::newRow("tall into a square") << QSize(300, 600) << QSize(100, 100) << QSize(50, 100);
        // Both ratios are above 1 (2.5 and about 3.3), so the picture keeps its own size.
        QTest::newRow("small stays small") << QSize(40, 30) << QSize(100, 100) << QSize(40, 30);
        // A default QSize is invalid, which stands for no limit.
        QTest::newRow("no size asked") << QSize(40, 30) << QSize() << QSize(40, 30);
    }

    void decodingFitsWithoutEnlarging()
    {
        QFETCH(QSize, own);
        QFETCH(QSize, asked);
        QFETCH(QSize, decoded);
        const QString path = m_dir->filePath(QStringLiteral("p.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(own));
        // Closing flushes the bytes to disk before decodeFitted opens the same path.
        file.close();
        QCOMPARE(decodeFitted(path, asked).size(), decoded);
    }
};

QTEST_MAIN(TestServerPictures)
#include "tst_server_pictures.moc"
