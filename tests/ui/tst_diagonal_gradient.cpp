// The diagonal gradient behind the sign-in, main and social pages: drawn in
// the window, every point shows the colour of its place between the top-left
// and bottom-right corners, in wide, tall and square shapes, and only inside
// its own bounds.

#include "qml_test_support.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>

namespace {

// The colour a linear gradient from (0, 0) to (w, h) gives at `p`: the point's
// share of the diagonal, measured along it, clamped to the ends.
QColor expectedAt(QPointF p, QSizeF size, QColor start, QColor end)
{
    const double w = size.width();
    const double h = size.height();
    const double t = std::clamp((p.x() * w + p.y() * h) / (w * w + h * h), 0.0, 1.0);
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(start.red(), end.red()), mix(start.green(), end.green()), mix(start.blue(), end.blue()));
}

} // namespace

class TestDiagonalGradient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QmlTestSupport::registerModule(); }

    void colourFollowsTheDiagonal_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide window") << QSize(600, 200);
        QTest::newRow("tall window") << QSize(180, 500);
        QTest::newRow("square") << QSize(300, 300);
    }

    void colourFollowsTheDiagonal()
    {
        QFETCH(QSize, size);
        const QColor start(0x66, 0x7E, 0xEA);
        const QColor end(0x76, 0x4B, 0xA2);
        const QColor outside(0x10, 0xC0, 0x20);
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        // The gradient stands 20 px in from the window's edges, on a plain colour.
        const QByteArray qml = QStringLiteral("import QtQuick\n"
                                              "import Marlow\n"
                                              "Window {\n"
                                              "    width: %1; height: %2; visible: true; color: '%3'\n"
                                              "    DiagonalGradient {\n"
                                              "        x: 20; y: 20; width: %4; height: %5\n"
                                              "        startColor: '%6'; endColor: '%7'\n"
                                              "    }\n"
                                              "}\n")
                                   .arg(size.width() + 40)
                                   .arg(size.height() + 40)
                                   .arg(outside.name())
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(start.name(), end.name())
                                   .toUtf8();
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(engine, qml);
        QVERIFY(window);
        const QImage image = window->grabWindow();
        QCOMPARE(image.size(), QSize(size.width() + 40, size.height() + 40) * window->devicePixelRatio());

        int checked = 0;
        for (int gy = 0; gy <= 10; ++gy) {
            for (int gx = 0; gx <= 10; ++gx) {
                // Pixel centres on an 11 by 11 grid, the corners' pixels included.
                const QPointF local(std::min(size.width() - 0.5, gx * size.width() / 10.0 + 0.5),
                                    std::min(size.height() - 0.5, gy * size.height() / 10.0 + 0.5));
                const QColor want = expectedAt(local, size, start, end);
                const QColor got = image.pixelColor(int(local.x()) + 20, int(local.y()) + 20);
                const int off = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                                          std::abs(got.blue() - want.blue())});
                QVERIFY2(off <= 3, qPrintable(QStringLiteral("at %1,%2: %3, wanted %4")
                                                  .arg(local.x())
                                                  .arg(local.y())
                                                  .arg(got.name(), want.name())));
                ++checked;
            }
        }
        QCOMPARE(checked, 121);
        // Nothing of it outside its bounds.
        for (const QPoint at : {QPoint(10, 10), QPoint(size.width() + 30, 10), QPoint(10, size.height() + 30),
                                QPoint(size.width() + 30, size.height() + 30), QPoint(size.width() / 2 + 20, 10)})
            QCOMPARE(image.pixelColor(at), outside);
    }
};

QTEST_MAIN(TestDiagonalGradient)
#include "tst_diagonal_gradient.moc"
