// The zoomable picture: the zoom arithmetic (the point under the cursor
// stays, limits, pan within the edges, keys), and the view and its
// full-window dialog offscreen (decoded at display size, wheel, keys, double
// click, drag, the dialog's buttons and Escape).

#include "qml_test_support.h"
#include "ui/zoom_controller.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtMath>

namespace {

// A wide picture in a square view: fitted, it fills the width and half the height.
void fitWidePicture(ZoomController &zoom)
{
    zoom.setViewSize(QSizeF(400, 400));
    zoom.setContentSize(QSizeF(400, 200));
}

// Where the picture point shown at `at` lies, relative to the picture's centre at zoom 1.
QPointF pictureAt(const ZoomController &zoom, QPointF at)
{
    return (at - QPointF(200, 200) - zoom.offset()) / zoom.zoom();
}

void sendWheel(QWindow *window, QPoint at, int angleDelta)
{
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}

} // namespace

using QmlTestSupport::accessibleName;
using QmlTestSupport::centreOf;
using QmlTestSupport::findItem;

class TestZoomableImage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QUrl m_picture;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    void makeWindow(const QString &body)
    {
        m_window = QmlTestSupport::createWindow(
            *m_engine, QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Marlow\n"
                                      "Window {\n  width: 400; height: 400; visible: true\n%1\n}\n")
                           .arg(body)
                           .toUtf8());
        QVERIFY(m_window);
    }

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
        QVERIFY(m_dir.isValid());
        QImage picture(1600, 800, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(picture.save(path));
        m_picture = QUrl::fromLocalFile(path);
    }

    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    void init()
    {
        QmlTestSupport::warnings().clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
    }

    void cleanup()
    {
        if (m_window)
            QmlTestSupport::releasePictures(m_window.get());
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    void zoomKeepsThePointUnderTheCursor_data()
    {
        QTest::addColumn<qreal>("zoomTo");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<bool>("pointStays");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("about the centre") << 2.0 << QPointF(200, 200) << 2.0 << true << QPointF(0, 0);
        QTest::newRow("about a point right of it") << 2.0 << QPointF(300, 200) << 2.0 << true << QPointF(-100, 0);
        // Vertically the doubled picture just fills the view, so it cannot move up or down.
        QTest::newRow("about a corner: held inside its edges")
            << 2.0 << QPointF(0, 0) << 2.0 << false << QPointF(200, 0);
        QTest::newRow("no further than the largest zoom") << 9.0 << QPointF(200, 200) << 5.0 << true << QPointF(0, 0);
        QTest::newRow("no smaller than fitted") << 0.2 << QPointF(300, 250) << 1.0 << false << QPointF(0, 0);
    }

    void zoomKeepsThePointUnderTheCursor()
    {
        QFETCH(qreal, zoomTo);
        QFETCH(QPointF, at);
        QFETCH(qreal, zoom);
        QFETCH(bool, pointStays);
        QFETCH(QPointF, offset);
        ZoomController controller;
        fitWidePicture(controller);
        const QPointF before = pictureAt(controller, at);
        QSignalSpy changes(&controller, &ZoomController::transformChanged);
        controller.zoomTo(zoomTo, at);
        QCOMPARE(controller.zoom(), zoom);
        QCOMPARE(controller.offset(), offset);
        if (pointStays)
            QCOMPARE(pictureAt(controller, at), before);
        QCOMPARE(controller.zoomed(), zoom > 1);
        QCOMPARE(changes.size(), zoom > 1 ? 1 : 0);
    }

    void panStaysWithinTheEdges()
    {
        ZoomController controller;
        fitWidePicture(controller);
        controller.panBy(QPointF(50, 50)); // a fitted picture does not move
        QCOMPARE(controller.offset(), QPointF(0, 0));
        controller.zoomTo(3, QPointF(200, 200)); // 1200 × 600 in 400 × 400
        controller.beginGesture();
        controller.dragTo(QPointF(-150, 40));
        QCOMPARE(controller.offset(), QPointF(-150, 40));
        controller.dragTo(QPointF(-1000, 1000));
        QCOMPARE(controller.offset(), QPointF(-400, 100));
        // Smaller limits pull zoom and offset back in.
        controller.setMaximumZoom(2);
        QCOMPARE(controller.zoom(), 2.0);
        QCOMPARE(controller.offset(), QPointF(-200, 0));
        controller.setViewSize(QSizeF(800, 400));
        QCOMPARE(controller.offset(), QPointF(0, 0));
    }

    void keysAndDoubleTap()
    {
        ZoomController controller;
        fitWidePicture(controller);
        QCOMPARE(controller.coverZoom(), 2.0);
        QVERIFY(!controller.handleKey(Qt::Key_Left)); // left to a pager while fitted
        QVERIFY(controller.handleKey(Qt::Key_Minus));
        QCOMPARE(controller.zoom(), 1.0);
        QVERIFY(controller.handleKey(Qt::Key_Plus));
        QCOMPARE(controller.zoom(), ZoomController::kStep);
        QVERIFY(controller.handleKey(Qt::Key_Equal));
        QCOMPARE(controller.zoom(), ZoomController::kStep * ZoomController::kStep);
        QVERIFY(controller.handleKey(Qt::Key_Left));
        QCOMPARE(controller.offset(), QPointF(40, 0));
        QVERIFY(!controller.handleKey(Qt::Key_A));
        QVERIFY(controller.handleKey(Qt::Key_0));
        QCOMPARE(controller.zoom(), 1.0);
        QCOMPARE(controller.offset(), QPointF(0, 0));

        controller.toggleZoom(QPointF(200, 200));
        QCOMPARE(controller.zoom(), controller.doubleTapZoom());
        controller.toggleZoom(QPointF(10, 10));
        QCOMPARE(controller.zoom(), 1.0);
        controller.zoomByWheel(-ZoomController::kWheelNotch, QPointF(200, 200));
        QCOMPARE(controller.zoom(), 1.0);
        controller.zoomByWheel(ZoomController::kWheelNotch * ZoomController::kNotchesPerDoubling, QPointF(200, 200));
        QCOMPARE(controller.zoom(), 2.0);
    }

    void viewZoomsAndPans()
    {
        makeWindow(QStringLiteral("  property alias view: view\n"
                                  "  ZoomableImage { id: view; anchors.fill: parent; source: \"%1\" }\n")
                       .arg(m_picture.toString()));
        auto *view = m_window->property("view").value<QQuickItem *>();
        QQuickItem *picture = findItem(view, QStringLiteral("zoomablePicture"));
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        // Decoded at the size that covers the view, not at its own 1600 × 800.
        const qreal ratio = m_window->devicePixelRatio();
        QCOMPARE(picture->property("sourceSize").toSize(), QSize(qCeil(400 * ratio), qCeil(400 * ratio)));
        QCOMPARE(picture->property("implicitHeight").toReal(), 400.0);
        QCOMPARE(accessibleName(view), QStringLiteral("图片"));

        sendWheel(m_window.get(), QPoint(300, 200), 120);
        const qreal wheeled = view->property("zoom").toReal();
        QVERIFY(wheeled > 1);
        sendWheel(m_window.get(), QPoint(300, 200), -240);
        QCOMPARE(view->property("zoom").toReal(), 1.0);

        view->forceActiveFocus();
        QTest::keyClick(m_window.get(), Qt::Key_Plus);
        QVERIFY(view->property("zoom").toReal() > 1);
        QTest::keyClick(m_window.get(), Qt::Key_0);
        QCOMPARE(view->property("zoom").toReal(), 1.0);

        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_VERIFY(view->property("zoomed").toBool());
        // Zoomed, a drag pans it.
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(200, 200), 500);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(m_window.get(), QPoint(200 - step * 20, 200), 30);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(100, 200), 30);
        QTRY_VERIFY(view->property("panOffset").toPointF().x() < 0);
    }

    void brokenPictureShowsSo()
    {
        makeWindow(QStringLiteral("  property alias view: view\n"
                                  "  ZoomableImage { id: view; anchors.fill: parent; source: \"%1\" }\n")
                       .arg(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.png"))).toString()));
        auto *view = m_window->property("view").value<QQuickItem *>();
        QTRY_COMPARE(view->property("status").toInt(), 3); // Image.Error
        QmlTestSupport::warnings().clear();                // the image's own complaint about the missing file
    }

    void dialogFillsTheWindow()
    {
        makeWindow(
            QStringLiteral("  property alias dialog: dialog\n"
                           "  ZoomableImageDialog { id: dialog; source: \"%1\"; accessibleName: \"聊天图片\" }\n")
                .arg(m_picture.toString()));
        auto *dialog = m_window->property("dialog").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("width").toReal(), 400.0);
        QCOMPARE(dialog->property("height").toReal(), 400.0);
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        const QList<QPair<QString, QString>> buttons{{QStringLiteral("imageCloseButton"), QStringLiteral("关闭")},
                                                     {QStringLiteral("zoomInButton"), QStringLiteral("放大")},
                                                     {QStringLiteral("zoomOutButton"), QStringLiteral("缩小")}};
        for (const auto &[name, text] : buttons) {
            QQuickItem *button = findItem(content, name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(accessibleName(button), text);
        }
        QQuickItem *image = findItem(content, QStringLiteral("dialogImage"));
        QCOMPARE(accessibleName(image), QStringLiteral("聊天图片"));
        QTRY_COMPARE(image->property("status").toInt(), 1);
        QVERIFY(image->hasActiveFocus());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          centreOf(findItem(content, QStringLiteral("zoomInButton"))));
        QTRY_VERIFY(image->property("zoom").toReal() > 1);

        QSignalSpy closed(dialog, SIGNAL(closed()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
    }
};

QTEST_MAIN(TestZoomableImage)
#include "tst_zoomable_image.moc"
