// A row of chips that scrolls sideways, on a page that scrolls down: the
// mouse's wheel over the row moves the row while it has somewhere to go,
// and the page otherwise.

#include "qml_test_support.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

// Shows a horizontal ListView with a SidewaysWheel inside a vertical Flickable, turns the wheel
// one notch over the row, and checks which of the two moved. Each data row gives the number of
// chips, where the row starts and the direction. The test builds the window from QML text, places
// the row, notes both positions, sends the event and compares. init() makes only the engine,
// because the window depends on the number of chips; cleanup() drops the window before the engine
// and fails on any QML warning.
class TestSidewaysWheel : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_page = nullptr;
    QQuickItem *m_row = nullptr;

    // Aims at the middle of the row, with the turn in the vertical angle only, as a plain mouse
    // wheel reports it. sendEvent delivers before it returns, so the row can be read right after.
    void turnWheelOverRow(int angleDelta)
    {
        const QPoint at = m_row->mapToScene(QPointF(m_row->width() / 2, m_row->height() / 2)).toPoint();
        QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window.get(), &event);
    }

    // The largest contentX the row can rest at. With 12 chips the content is 12 × 72 + 11 × 8 =
    // 952 wide, so the end is 952 + 12 - 300 = 664.
    qreal rowEnd() const
    {
        return m_row->property("originX").toReal() + m_row->property("contentWidth").toReal()
               + m_row->property("rightMargin").toReal() - m_row->width();
    }

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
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
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    // chips: how many 80-px chips the 300-px row holds; start: where the
    // row stands (0 at its start, 1 at its end); the wheel turned one notch
    // down (negative) or up.
    void theWheelMovesTheRowOrThePage_data()
    {
        QTest::addColumn<int>("chips");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("angleDelta");
        QTest::addColumn<bool>("rowMoves");
        QTest::newRow("down, the row hiding chips") << 12 << 0 << -120 << true;
        QTest::newRow("up, back from its end") << 12 << 1 << 120 << true;
        QTest::newRow("down, at its end") << 12 << 1 << -120 << false;
        QTest::newRow("up, at its start") << 12 << 0 << 120 << false;
        // Three chips take 232 px and 256 with both margins, less than the row's 300, so there is
        // nowhere to scroll.
        QTest::newRow("down, every chip in view") << 3 << 0 << -120 << false;
    }

    void theWheelMovesTheRowOrThePage()
    {
        QFETCH(int, chips);
        QFETCH(int, start);
        QFETCH(int, angleDelta);
        QFETCH(bool, rowMoves);
        // The page starts at 300 of a possible 800 (1200 - 400), so it has room both ways when the
        // wheel is left to it. The row at y 500 then stands 200 px below the window's top, well in
        // view.
        m_window = QmlTestSupport::createWindow(*m_engine, QStringLiteral(R"(
import QtQuick
import Marlow
Window {
    width: 300; height: 400; visible: true
    Flickable {
        objectName: "page"
        anchors.fill: parent
        contentHeight: 1200
        contentY: 300
        ListView {
            id: row
            objectName: "row"
            y: 500
            width: 300; height: 40
            orientation: ListView.Horizontal
            leftMargin: 12; rightMargin: 12
            spacing: 8
            model: %1
            delegate: Rectangle { width: 72; height: 32 }
            SidewaysWheel { flickable: row }
        }
    }
}
)")
                                                               .arg(chips)
                                                               .toUtf8());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_page = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("page"));
        m_row = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("row"));
        QVERIFY(m_page && m_row);
        // The list has no width until it has laid out its chips, and rowEnd() would give a wrong
        // end before that.
        QTRY_VERIFY(m_row->property("contentWidth").toReal() > 0);
        if (start == 1)
            m_row->setProperty("contentX", rowEnd());
        const qreal rowBefore = m_row->property("contentX").toReal();
        const qreal pageBefore = m_page->property("contentY").toReal();

        turnWheelOverRow(angleDelta);

        const qreal rowAfter = m_row->property("contentX").toReal();
        if (rowMoves) {
            QVERIFY2(rowAfter != rowBefore, "the row did not move");
            // Down shows what lies to the right, and never past an end.
            QCOMPARE(rowAfter > rowBefore, angleDelta < 0);
            QVERIFY(rowAfter >= -m_row->property("leftMargin").toReal() && rowAfter <= rowEnd());
            // The row took the event for itself, so the page under it has to stay exactly where it
            // was.
            QCOMPARE(m_page->property("contentY").toReal(), pageBefore);
        } else {
            QCOMPARE(rowAfter, rowBefore);
            // The page may start moving a little after the event, so its position is polled and
            // not read once.
            QTRY_VERIFY2(m_page->property("contentY").toReal() != pageBefore, "the page did not move either");
        }
    }
};

QTEST_MAIN(TestSidewaysWheel)
#include "tst_sideways_wheel.moc"
