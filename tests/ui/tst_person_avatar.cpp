// The person avatar as drawn: a picture covers the circle, fully opaque and
// clipped round, whatever its backing colour (the profile page's transparent
// one, the settings header's and the drawer's translucent white, an opaque
// one), and the drawer of the main page draws the user's picture so. Drawn with
// OpenGL on a display of the test's own: the circle's clip is a shader effect,
// which the software renderer the offscreen platform defaults to leaves out.

#include "drawing_suite.h"
#include "fake_timer_factory.h"
#include "offline_app_state.h"
#include "qml_test_support.h"
#include "shell/main_page_state.h"
#include "test_http_server.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The picture is one flat colour far from the window's, so a sampled pixel shows clearly which of
// the two was drawn there.
const QColor kPicture(0xE0, 0x20, 0x20);
const QColor kWindow(0x10, 0xC0, 0x20);
// main() hands this to the suite's runner, and initTestCase() stops the run while it is false.
bool s_ownDisplay = false;

// Off by at most a rounding step in every channel.
bool near(QColor got, QColor want)
{
    // Takes the largest difference over red, green and blue: 0xE0 against 0xDD is 3 and passes,
    // 0xDC is 4 and fails. Alpha is not compared.
    return std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                     std::abs(got.blue() - want.blue())})
           <= 3;
}

} // namespace

class TestPersonAvatar : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, because m_picture points to a file inside it that the
    // tests load.
    QTemporaryDir m_dir;
    QUrl m_picture;
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine, so it is destroyed first; the window's items and bindings need
    // their engine while they exist. cleanup() keeps the same order.
    std::unique_ptr<QQuickWindow> m_window;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps Qt Test from running the test functions, so without
        // such a display there is one clear message instead of a wrong pixel in every row.
        QVERIFY2(s_ownDisplay, "no display of our own (Xvfb) to draw with OpenGL on");
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
        QVERIFY(m_dir.isValid());
        // Wider than high, so only a covering crop reaches the circle's top and bottom.
        QImage picture(240, 120, QImage::Format_RGB32);
        // With a single colour the expected pixel does not depend on which part of the picture the
        // crop keeps.
        picture.fill(kPicture);
        const QString path = m_dir.filePath(QStringLiteral("face.png"));
        QVERIFY(picture.save(path));
        m_picture = QUrl::fromLocalFile(path);
    }

    void cleanupTestCase()
    {
        keepGlDriversLoaded();
        QmlTestSupport::removeWarningCollector();
    }

    void init()
    {
        // The list is shared by the whole run. Emptied here, what cleanup() finds in it belongs to
        // this test.
        QmlTestSupport::warnings().clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
    }

    // Pictures are released while the window still exists, then the window goes, then the engine.
    // The warnings are checked last, so that those raised while taking things down fail the test
    // too.
    void cleanup()
    {
        // A test that failed before making its window leaves this null.
        if (m_window)
            QmlTestSupport::releasePictures(m_window.get());
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    // Each value is pasted into the QML source as an expression. Colour names therefore bring
    // their own quotes, while the Qt.rgba() call has none.
    void pictureCoversTheCircleOpaque_data()
    {
        QTest::addColumn<QString>("backing");
        QTest::newRow("transparent backing (profile)") << QStringLiteral("'transparent'");
        QTest::newRow("translucent white backing (settings)") << QStringLiteral("Qt.rgba(1, 1, 1, 0.3)");
        QTest::newRow("opaque backing") << QStringLiteral("'#2060c0'");
    }

    void pictureCoversTheCircleOpaque()
    {
        QFETCH(QString, backing);
        // A 100 px circle standing 30 px in from the window's edges.
        const QByteArray qml = QStringLiteral("import QtQuick\n"
                                              "import Marlow\n"
                                              "Window {\n"
                                              "    width: 160; height: 160; visible: true; color: '%1'\n"
                                              "    property alias avatar: avatar\n"
                                              "    PersonAvatar {\n"
                                              "        id: avatar\n"
                                              "        x: 30; y: 30; size: 100\n"
                                              "        initial: 'A'\n"
                                              "        color: %2\n"
                                              "        source: '%3'\n"
                                              "    }\n"
                                              "}\n")
                                   .arg(kWindow.name(), backing, m_picture.toString())
                                   .toUtf8();
        m_window = QmlTestSupport::createWindow(*m_engine, qml);
        QVERIFY(m_window);
        // The clip is a shader effect, so with another renderer the corner checks below would fail
        // for a reason that has nothing to do with the avatar.
        QCOMPARE(m_window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        // The root object's alias makes the avatar reachable from here, as a QML id alone is not
        // visible to C++.
        auto *avatar = m_window->property("avatar").value<QQuickItem *>();
        QVERIFY(avatar);
        // The picture may load after the window is up; a grab taken too early would show the
        // initial on its backing.
        QTRY_VERIFY(avatar->property("showsImage").toBool());

        const QImage image = m_window->grabWindow();
        const qreal ratio = m_window->devicePixelRatio();
        // The points are given in window units, but the grabbed image is in device pixels: at a
        // ratio of 2, the point (80, 34) is read at (160, 68).
        const auto colourAt = [&](QPoint at) { return image.pixelColor((QPointF(at) * ratio).toPoint()); };
        // The centre and points just inside the circle's top, bottom, left and right.
        for (const QPoint at : {QPoint(80, 80), QPoint(80, 34), QPoint(80, 126), QPoint(34, 80), QPoint(126, 80)}) {
            // The circle has its centre at (80, 80) and a radius of 50, so (80, 34) lies 4 px
            // inside its top. The 240 by 120 picture merely fitted into the square would be 100 by
            // 50 and reach from y 55 to 105, leaving the backing visible there. The corner (32,
            // 32) checked afterwards is about 68 px from the centre, inside the square but outside
            // the circle.
            const QColor got = colourAt(at);
            QVERIFY2(near(got, kPicture), qPrintable(QStringLiteral("at %1,%2: %3, wanted the picture's %4")
                                                         .arg(at.x())
                                                         .arg(at.y())
                                                         .arg(got.name(), kPicture.name())));
        }
        // The square's corners lie outside the circle, and nothing is drawn beyond the square.
        for (const QPoint at : {QPoint(32, 32), QPoint(127, 32), QPoint(32, 127), QPoint(127, 127), QPoint(5, 5)})
            QCOMPARE(colourAt(at), kWindow);
    }

    void theDrawerDrawsTheUsersPictureOpaque()
    {
        // The user's picture is known by a URL, so it is served over HTTP here instead of being
        // read from a file as in the other test.
        TestHttpServer server;
        QVERIFY(server.listen());
        QImage picture(140, 140, QImage::Format_RGB32);
        picture.fill(kPicture);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        // The json() helper is used for its status and body; the content type it sets is replaced
        // on the next line, as the body is a PNG.
        ScriptedResponse served = ScriptedResponse::json(200, png);
        served.contentType = "image/png";
        server.addRoute("GET", QStringLiteral("/face.png"), served);

        OfflineAppState offline;
        auto timers = std::make_shared<FakeTimerFactory>();
        // Set before the page is made, so that the page's warm-up pause counts on the fake timers
        // and ends when the test says so.
        offline.state.setTimers(timers);
        User user;
        user.id = 5;
        user.username = QStringLiteral("小明");
        user.avatarUrl = server.baseUrl().toString() + QStringLiteral("/face.png");
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Marlow\n"
                          "ApplicationWindow {\n"
                          "    width: 600; height: 500; visible: true\n"
                          "    required property TesselAppState appState\n"
                          "    required property var user\n"
                          "    MainPage { anchors.fill: parent; appState: parent.Window.window.appState;\n"
                          "               user: parent.Window.window.user }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/test/DrawerAvatarTest.qml")));
        // Both properties are declared required, so they have to be handed over at creation;
        // setting them afterwards would be too late and creation would fail. If creation fails,
        // the cast gives null and the component's error text is reported.
        m_window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&offline.state)},
                                                   {QStringLiteral("user"), QVariant::fromValue(user)}})));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QObject *drawer = m_window->findChild<QObject *>(QStringLiteral("mainDrawer"));
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        // A position of 1.0 means fully open. Grabbed while still sliding in, the avatar would not
        // yet be at its final place.
        QTRY_COMPARE(drawer->property("position").toReal(), 1.0);
        QQuickItem *avatar = m_window->findChild<QQuickItem *>(QStringLiteral("drawerAvatar"));
        QVERIFY(avatar);
        QTRY_VERIFY(avatar->property("showsImage").toBool());

        const QImage image = m_window->grabWindow();
        // The avatar sits deep inside the drawer, so its centre is mapped to the window's
        // coordinates first and then scaled to device pixels.
        const QPointF centre = avatar->mapToScene(QPointF(avatar->width() / 2, avatar->height() / 2));
        const QColor got = image.pixelColor((centre * m_window->devicePixelRatio()).toPoint());
        QVERIFY2(near(got, kPicture),
                 qPrintable(QStringLiteral("%1, wanted the picture's %2").arg(got.name(), kPicture.name())));
        // The page's warm-up waits in its pause; it ends once the page is gone.
        QTRY_COMPARE(timers->singleShotCount(), 1);
        // The page works on offline.state, a local of this test, so the window is destroyed here
        // and not left to cleanup(), which runs after that local is gone.
        m_window.reset();
        // Moves past the whole pause so that the waiting timer fires with its page already
        // destroyed. The count of 0 afterwards shows that no further step was scheduled.
        timers->advance(MainPageState::kWarmupPauseMs);
        QCOMPARE(timers->singleShotCount(), 0);
    }
};

// Replaces QTEST_MAIN because the display has to be arranged before the application object
// connects to one.
int main(int argc, char **argv)
{
    return runDrawingSuite<TestPersonAvatar>(argc, argv, s_ownDisplay);
}

#include "tst_person_avatar.moc"
