// The one bottom sheet: where it rests, its header, what closes it (Escape,
// a click outside only where allowed, a drag below its lowest height) and
// the drag rules behind it.

#include "qml_test_support.h"
#include "ui/bottom_sheet_rules.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 800;
constexpr int kContentHeight = 200;

} // namespace

using QmlTestSupport::accessibleName;
using QmlTestSupport::centreOf;
using QmlTestSupport::findItem;

// Each test gets a new engine and window from init(), opens a sheet in it and sends real mouse and
// key events, then reads the result back through the sheet's properties. Only dragRules and
// pulledHeightStaysInRange call the rule functions directly, with plain numbers and no sheet.
class TestBottomSheet : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, so that it is destroyed after it even if cleanup() has not reset
    // them: the window's QML objects must not outlive their engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Not owned: it belongs to the window's QML. The helpers below all work on whichever sheet
    // this points to, so a test switches sheets by setting it.
    QObject *m_sheet = nullptr;

    QQuickItem *sheetItem(const QString &name) const
    {
        return findItem(m_sheet->property("contentItem").value<QQuickItem *>(), name);
    }

    // `open` is called by name because the test knows the sheet only as a QObject. Waiting for
    // `opened` lets the opening slide end before a test measures or clicks. A failed check here
    // leaves this helper but not the calling test, which goes on.
    void openSheet()
    {
        QVERIFY(QMetaObject::invokeMethod(m_sheet, "open"));
        QTRY_VERIFY(m_sheet->property("opened").toBool());
    }

    qreal top() const { return m_sheet->property("y").toReal(); }
    qreal height() const { return m_sheet->property("height").toReal(); }

    // Slow steps, so the drag is no fling.
    void drag(QQuickItem *from, int down)
    {
        // Worked out once, before the press: the item moves along with the sheet, so asking for
        // its centre again during the drag would count the movement twice.
        const QPoint start = centreOf(from);
        constexpr int kSteps = 10;
        // The path is ten moves, 60 ms apart: a drag of 150 goes 15, 30, up to 150 in about 600
        // ms, near 250 px/s. Multiplying before dividing matters, as step / kSteps alone is 0 in
        // integers until the last step.
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= kSteps; ++step)
            QTest::mouseMove(m_window.get(), start + QPoint(0, down * step / kSteps), 60);
        // Released where the last move ended, after another 60 ms, so the pointer has come to
        // rest.
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, start + QPoint(0, down), 60);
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
        // Emptied before anything loads, so that cleanup() judges this test's warnings and not
        // those of the one before.
        QmlTestSupport::warnings().clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        // The window's root has aliases for both sheets and a click counter because the tests
        // reach them with property(). The %3 stands twice, yet one arg() fills both: arg()
        // replaces every occurrence of the lowest marker left.
        m_window = QmlTestSupport::createWindow(
            *m_engine,
            QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Marlow\n"
                           "Window {\n"
                           "  width: %1; height: %2; visible: true\n"
                           "  property alias sheet: sheet\n"
                           "  property alias buttonSheet: buttonSheet\n"
                           "  property int clicks: 0\n"
                           "  BottomSheet {\n"
                           "    id: sheet\n"
                           "    title: \"编辑类别\"\n"
                           "    Rectangle { objectName: \"sheetContent\"; anchors.left: parent.left;\n"
                           "                anchors.right: parent.right; implicitHeight: %3 }\n"
                           "  }\n"
                           "  BottomSheet {\n"
                           "    id: buttonSheet\n"
                           "    handleVisible: false\n"
                           "    dragAnywhere: true\n"
                           "    Button { objectName: \"sheetButton\"; anchors.fill: parent; implicitHeight: %3;\n"
                           "             text: \"知道了\"; onClicked: clicks++ }\n"
                           "  }\n"
                           "}\n")
                .arg(kWindowWidth)
                .arg(kWindowHeight)
                .arg(kContentHeight)
                .toUtf8());
        QVERIFY(m_window);
        m_sheet = m_window->property("sheet").value<QObject *>();
        QVERIFY(m_sheet);
    }

    void cleanup()
    {
        // The order counts: first the plain pointer, then the window it points into, then the
        // engine. The warnings are checked last, so those raised while the QML is torn down fail
        // the test too.
        m_sheet = nullptr;
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    void restsOnTheWindowsBottom_data()
    {
        QTest::addColumn<qreal>("openFraction");
        QTest::addColumn<qreal>("expectedHeight"); // 0: taller than the content alone
        QTest::newRow("follows its content") << 0.0 << 0.0;
        QTest::newRow("80 % of the window") << 0.8 << 0.8 * kWindowHeight;
    }

    void restsOnTheWindowsBottom()
    {
        QFETCH(qreal, openFraction);
        QFETCH(qreal, expectedHeight);
        // Set before opening. With these limits a sheet may stand between 400 and 760, so the 0.8
        // row's 640 is within its range.
        m_sheet->setProperty("openFraction", openFraction);
        m_sheet->setProperty("lowestFraction", 0.5);
        m_sheet->setProperty("highestFraction", 0.95);
        openSheet();
        // A sheet that follows its content has no exact height here: more than 200 shows that the
        // header adds to it, less than 400 that the lowest fraction does not stretch it.
        if (expectedHeight > 0)
            QCOMPARE(height(), expectedHeight);
        else
            QVERIFY(height() > kContentHeight && height() < kWindowHeight / 2);
        QCOMPARE(top() + height(), qreal(kWindowHeight));
        QCOMPARE(m_sheet->property("width").toReal(), qreal(kWindowWidth));
        // Keys go to whatever has the focus, so without it Escape would not reach the sheet.
        QVERIFY(m_sheet->property("activeFocus").toBool());
    }

    void headerAndCloseButton()
    {
        openSheet();
        QCOMPARE(sheetItem(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("编辑类别"));
        QVERIFY(sheetItem(QStringLiteral("sheetHandle"))->isVisible());
        QVERIFY(sheetItem(QStringLiteral("sheetContent")));
        QQuickItem *close = sheetItem(QStringLiteral("sheetCloseButton"));
        QVERIFY(close && close->isVisible());
        QCOMPARE(accessibleName(close), QStringLiteral("关闭"));
        // The spy is made before the click, or it could miss the signal; the count is polled since
        // closed() comes after the closing slide.
        QSignalSpy closed(m_sheet, SIGNAL(closed()));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(close));
        QTRY_COMPARE(closed.size(), 1);
    }

    // Two of the rows differ from another only in outsideCloses: turning it off stops the click
    // outside but leaves Escape working.
    void whatCloses_data()
    {
        QTest::addColumn<bool>("outsideCloses");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << true << "escape" << true;
        QTest::newRow("Escape with unsaved edits") << false << "escape" << true;
        QTest::newRow("a click outside") << true << "outside" << true;
        QTest::newRow("a click outside with unsaved edits") << false << "outside" << false;
        QTest::newRow("a click inside") << true << "inside" << false;
    }

    void whatCloses()
    {
        QFETCH(bool, outsideCloses);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        m_sheet->setProperty("closeOnOutsideClick", outsideCloses);
        openSheet();
        QSignalSpy closed(m_sheet, SIGNAL(closed()));
        // The point 40 px from the top lies outside the sheet: following its content, it is less
        // than 400 high and so starts below the middle of the window.
        if (action == QLatin1String("escape"))
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else if (action == QLatin1String("outside"))
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(kWindowWidth / 2, 40));
        else
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(sheetItem(QStringLiteral("sheetContent"))));
        if (closes) {
            QTRY_COMPARE(closed.size(), 1);
        } else {
            QTest::qWait(300); // longer than the closing slide
            QCOMPARE(closed.size(), 0);
            // closed() comes at the end of the slide, so a count of 0 alone could also mean a
            // sheet still on its way out; `opened` rules that out.
            QVERIFY(m_sheet->property("opened").toBool());
        }
    }

    // While busy (its state's call runs) nothing but its state closes it;
    // once the call is over the same gesture closes it again.
    void aBusySheetStaysOpen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("a click outside") << "outside";
        QTest::newRow("its close button") << "button";
        QTest::newRow("dragged well below its lowest") << "drag";
    }

    void aBusySheetStaysOpen()
    {
        QFETCH(QString, action);
        openSheet();
        QSignalSpy closed(m_sheet, SIGNAL(closed()));
        // Run twice, once busy and once not. Items are looked up on each call, so the second
        // gesture aims at where they are then. The 150 px drag is the one that closes a content
        // sheet in draggingTheHandle.
        const auto act = [&] {
            if (action == QLatin1String("escape"))
                QTest::keyClick(m_window.get(), Qt::Key_Escape);
            else if (action == QLatin1String("outside"))
                QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(kWindowWidth / 2, 40));
            else if (action == QLatin1String("button"))
                QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                                  centreOf(sheetItem(QStringLiteral("sheetCloseButton"))));
            else
                drag(sheetItem(QStringLiteral("sheetHandle")), 150);
        };
        const qreal openedHeight = height();
        m_sheet->setProperty("busy", true);
        act();
        QTest::qWait(300); // longer than the closing slide
        QCOMPARE(closed.size(), 0);
        QVERIFY(m_sheet->property("opened").toBool());
        // A refused drag must also be undone in full: the same height as before, and still resting
        // on the window's bottom.
        QCOMPARE(height(), openedHeight);
        QCOMPARE(top() + height(), qreal(kWindowHeight));
        m_sheet->setProperty("busy", false);
        // The same gesture now has to close the sheet. This proves that it reached its target the
        // first time and was refused, not missed.
        act();
        QTRY_COMPARE(closed.size(), 1);
    }

    void draggingTheHandle_data()
    {
        QTest::addColumn<qreal>("openFraction"); // 0: follows its content
        QTest::addColumn<int>("down");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<qreal>("restingHeight"); // when it stays; 0: as it opened
        // Sheets opened at 0.6 are 480 high, with limits 400 and 720. Up 600 would make 1080 and
        // stops at 720; down 80 gives exactly 400; down 150 gives 330, less than a quarter below
        // 400, and returns there; down 260 gives 220, far enough below to close.
        QTest::newRow("up to its highest") << 0.6 << -600 << false << 0.9 * kWindowHeight;
        QTest::newRow("down to its lowest") << 0.6 << 80 << false << 0.5 * kWindowHeight;
        QTest::newRow("a little below its lowest springs back") << 0.6 << 150 << false << 0.5 * kWindowHeight;
        QTest::newRow("well below its lowest closes") << 0.6 << 260 << true << 0.0;
        QTest::newRow("content sheet: up changes nothing") << 0.0 << -200 << false << 0.0;
        QTest::newRow("content sheet: well down closes") << 0.0 << 150 << true << 0.0;
    }

    void draggingTheHandle()
    {
        QFETCH(qreal, openFraction);
        QFETCH(int, down);
        QFETCH(bool, closes);
        QFETCH(qreal, restingHeight);
        m_sheet->setProperty("openFraction", openFraction);
        m_sheet->setProperty("lowestFraction", 0.5);
        m_sheet->setProperty("highestFraction", 0.9);
        openSheet();
        const qreal openedHeight = height();
        QSignalSpy closed(m_sheet, SIGNAL(closed()));
        drag(sheetItem(QStringLiteral("sheetHandle")), down);
        if (closes) {
            QTRY_COMPARE(closed.size(), 1);
            // A closed sheet has no resting height to compare.
            return;
        }
        // Gives the sheet time to settle after the release, since the heights below are compared
        // once and not polled.
        QTest::qWait(300);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(height(), restingHeight > 0 ? restingHeight : openedHeight);
        QCOMPARE(top() + height(), qreal(kWindowHeight));
    }

    // A sheet of buttons drags from anywhere, and its buttons still click.
    void buttonSheetDragsFromItsButtons()
    {
        // Points the helpers at the second sheet; init() sets the first one again for the next
        // test.
        m_sheet = m_window->property("buttonSheet").value<QObject *>();
        openSheet();
        // With the grip hidden the sheet has no handle to pull, so the drag below must work from
        // the button itself.
        QVERIFY(!sheetItem(QStringLiteral("sheetGrip"))->isVisible());
        QQuickItem *button = sheetItem(QStringLiteral("sheetButton"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(button));
        QCOMPARE(m_window->property("clicks").toInt(), 1);

        QSignalSpy closed(m_sheet, SIGNAL(closed()));
        drag(button, 80);
        QTRY_COMPARE(closed.size(), 1);
        // Still 1: the press began on the button, but once it became a drag its release must not
        // count as a click, or pulling the sheet away would also trigger the button.
        QCOMPARE(m_window->property("clicks").toInt(), 1);
    }

    // `pulled` is the height at the release, and a positive velocity points down. A quarter of 400
    // is 100, so the limit is 300: 301 returns to 400 and 299 closes. Speed closes only from below
    // the lowest height: 900 closes at 390 but not at 450, while 200 at 390 springs back.
    void dragRules_data()
    {
        QTest::addColumn<qreal>("pulled");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<qreal>("rests"); // lowest 400, highest 720
        QTest::newRow("inside its range") << 500.0 << 0.0 << false << 500.0;
        QTest::newRow("above its highest") << 760.0 << 0.0 << false << 720.0;
        QTest::newRow("a quarter below, less a pixel") << 301.0 << 0.0 << false << 400.0;
        QTest::newRow("more than a quarter below") << 299.0 << 0.0 << true << 0.0;
        QTest::newRow("flung down from below its lowest") << 390.0 << 900.0 << true << 0.0;
        QTest::newRow("flung down inside its range") << 450.0 << 900.0 << false << 450.0;
        QTest::newRow("slow from below its lowest") << 390.0 << 200.0 << false << 400.0;
    }

    void dragRules()
    {
        QFETCH(qreal, pulled);
        QFETCH(qreal, velocity);
        QFETCH(bool, closes);
        QFETCH(qreal, rests);
        const SheetRelease release = sheetRelease(pulled, 400, 720, velocity);
        QCOMPARE(release.close, closes);
        // In closing rows the height is not checked, so their 0.0 says nothing about the rule.
        if (!closes)
            QCOMPARE(release.height, rests);
    }

    void pulledHeightStaysInRange()
    {
        // The start height less the way down, kept between 0 and the highest: 400 - 150 = 250, 400
        // + 500 stops at 720, 400 - 500 stops at 0. The lowest height is no limit while pulling;
        // sheetRelease deals with it at the release.
        QCOMPARE(sheetPulledHeight(400, 150, 720), 250.0);
        QCOMPARE(sheetPulledHeight(400, -500, 720), 720.0);
        QCOMPARE(sheetPulledHeight(400, 500, 720), 0.0);
    }
};

QTEST_MAIN(TestBottomSheet)
#include "tst_bottom_sheet.moc"
