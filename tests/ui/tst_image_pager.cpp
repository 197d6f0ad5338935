// The image pager: which pages decode their picture and where a step lands,
// and the view offscreen (keys and drags change page only while the picture
// is fitted, only the shown picture and its neighbours are decoded, the
// counter, Escape and "关闭", a tap hiding the bars).

#include "qml_test_support.h"
#include "ui/image_pager_rules.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

using QmlTestSupport::centreOf;
using QmlTestSupport::findItem;

namespace {

constexpr int kPages = 5;

} // namespace

// Each test function, and each data row of rules(), runs between a fresh init() and cleanup():
// init() makes an engine, the test builds its window through makePager(), and cleanup() tears both
// down. Only the picture files and their addresses are shared by the whole run. cleanup() also
// fails a test that left QML warnings behind, even when its own checks passed.
class TestImagePager : public QObject
{
    Q_OBJECT

private:
    // Removed from disk together with this object, so the pictures outlive every window that shows
    // them.
    QTemporaryDir m_dir;
    QStringList m_pictures;
    // Declared before the window, so that default destruction, which runs in reverse, also takes
    // the window down before its engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Not owned: it points into the window's QML objects and is valid only until m_window is
    // reset.
    QObject *m_pager = nullptr;

    // Returns once the page at initialIndex has active focus, so that keys sent next go to the
    // picture. The tests' pointer positions count on the 400 by 300 size set here: (200, 150) is
    // its centre.
    void makePager(int initialIndex)
    {
        QStringList sources;
        // Each address gets its own quotes, so that joining them with commas below gives the body
        // of a QML array.
        for (const QString &picture : m_pictures)
            sources << QLatin1Char('"') + picture + QLatin1Char('"');
        m_window = QmlTestSupport::createWindow(
            *m_engine,
            QStringLiteral("import QtQuick\nimport Marlow\n"
                           "Window {\n  width: 400; height: 300; visible: true\n"
                           "  property alias pager: pager\n"
                           "  ImagePager { id: pager; anchors.fill: parent; sources: [%1]; currentIndex: %2 }\n"
                           "}\n")
                .arg(sources.join(QLatin1Char(',')))
                .arg(initialIndex)
                .toUtf8());
        QVERIFY(m_window);
        m_pager = m_window->property("pager").value<QObject *>();
        QVERIFY(m_pager);
        m_window->requestActivate();
        // The page may not be made yet and focus arrives through the event loop, so both are
        // polled; the null check has to come first.
        QTRY_VERIFY(page(initialIndex) && page(initialIndex)->hasActiveFocus());
    }

    // Looks the item up again on each call instead of keeping it. The result can be null while a
    // page is not made, so callers test it where that may happen.
    QQuickItem *page(int index) const
    {
        return findItem(m_window->contentItem(), QStringLiteral("pagerImage%1").arg(index));
    }

    int currentIndex() const { return m_pager->property("currentIndex").toInt(); }

    // The pages whose picture is asked for; a page not made yet asks for none.
    QList<int> decodedPages() const
    {
        QList<int> decoded;
        // Goes upwards, so the result is sorted and can be compared directly with a literal list.
        for (int index = 0; index < kPages; ++index) {
            QQuickItem *item = page(index);
            if (item && !item->property("source").toUrl().isEmpty())
                decoded << index;
        }
        return decoded;
    }

    // The list's pages sit where the shown one fills the view.
    bool settledAt(int index) const
    {
        // The position is checked as well as the index, so that waiting on this also waits for the
        // list to stop moving. qFuzzyCompare is no use against zero, hence the 1 added to both
        // sides: x = 0 compares 1 with 1, while a page one width away compares 401 with 1.
        QQuickItem *item = page(index);
        return currentIndex() == index && item && qFuzzyCompare(item->mapToScene(QPointF(0, 0)).x() + 1, 1.0);
    }

    // Moves in eight small steps with 16 ms before each, so that the view sees a drag in progress
    // and not one jump. Multiplying before dividing makes the last step land exactly on the end
    // point: from x = 350 to 50, step 2 is at 275 and step 8 at 50.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
        constexpr int steps = 8;
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(m_window.get(), from + (to - from) * step / steps, 16);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, to, 16);
    }

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
        QVERIFY(m_dir.isValid());
        // One colour for each page; at(index) below needs at least kPages entries.
        const QList<Qt::GlobalColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        for (int index = 0; index < kPages; ++index) {
            QImage picture(800, 600, QImage::Format_RGB32);
            picture.fill(colours.at(index));
            const QString path = m_dir.filePath(QStringLiteral("page%1.png").arg(index));
            QVERIFY(picture.save(path));
            // Kept as file URLs, which use forward slashes on every platform and so can stand
            // inside a QML string.
            m_pictures << QUrl::fromLocalFile(path).toString();
        }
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
        // rules() makes no window, so there may be nothing to release.
        if (m_window)
            QmlTestSupport::releasePictures(m_window.get());
        // The window goes before the engine that its QML objects depend on, and the pager pointer
        // is cleared because it died with the window.
        m_window.reset();
        m_pager = nullptr;
        m_engine.reset();
        // Checked last, so that warnings raised while the window and engine are torn down count
        // too.
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    void rules_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("decoded");
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("forward");
        QTest::addColumn<QString>("counter");
        QTest::newRow("in the middle") << 2 << 5 << QList<int>{1, 2, 3} << 1 << 3 << QStringLiteral("3 / 5");
        QTest::newRow("first page: no wrap") << 0 << 5 << QList<int>{0, 1} << 0 << 1 << QStringLiteral("1 / 5");
        QTest::newRow("last page: no wrap") << 4 << 5 << QList<int>{3, 4} << 3 << 4 << QStringLiteral("5 / 5");
        QTest::newRow("one picture") << 0 << 1 << QList<int>{0} << 0 << 0 << QStringLiteral("1 / 1");
        // With no pictures a step still gives index 0, and the counter is empty instead of "0 / 0"
        // or "1 / 0".
        QTest::newRow("none") << 0 << 0 << QList<int>{} << 0 << 0 << QString();
    }

    void rules()
    {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(QList<int>, decoded);
        QFETCH(int, back);
        QFETCH(int, forward);
        QFETCH(QString, counter);
        QList<int> decodes;
        // Asks one index beyond each end as well. On the first page of five, -1 is next to the
        // shown page but must be refused, and so must 5 on the last page.
        for (int index = -1; index <= count; ++index)
            if (pagerDecodesPage(index, current, count))
                decodes << index;
        QCOMPARE(decodes, decoded);
        QCOMPARE(pagerSteppedIndex(current, -1, count), back);
        QCOMPARE(pagerSteppedIndex(current, 1, count), forward);
        QCOMPARE(pagerCounterText(current, count), counter);
    }

    void keysPageAndOnlyNeighboursDecode()
    {
        makePager(2);
        QTRY_VERIFY(settledAt(2));
        QCOMPARE(m_pager->property("title").toString(), QStringLiteral("3 / 5"));
        // The list is in parentheses because its commas would otherwise split the macro's
        // arguments.
        QCOMPARE(decodedPages(), (QList<int>{1, 2, 3}));
        QTRY_COMPARE(page(2)->property("status").toInt(), 1); // Image.Ready

        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTRY_VERIFY(settledAt(3));
        // Page 4 has been given its picture and page 1 has given its own up.
        QCOMPARE(decodedPages(), (QList<int>{2, 3, 4}));
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTRY_VERIFY(settledAt(4));
        QCOMPARE(m_pager->property("title").toString(), QStringLiteral("5 / 5"));
        QTest::keyClick(m_window.get(), Qt::Key_Right); // the last page stays
        QCOMPARE(currentIndex(), 4);
        QCOMPARE(decodedPages(), (QList<int>{3, 4}));

        QTest::keyClick(m_window.get(), Qt::Key_Left);
        QTRY_VERIFY(settledAt(3));
        // Focus has to follow the shown page, or later keys would go to a page off screen.
        QVERIFY(page(3)->hasActiveFocus());
    }

    // Tab goes round the bar's buttons and the shown picture alone: the
    // neighbours made beside it are off screen.
    void tabReachesOnlyTheShownPicture()
    {
        makePager(2);
        QTRY_VERIFY(settledAt(2));
        // Both neighbours must exist here, or the checks that Tab missed them would pass without
        // proving anything.
        QVERIFY(page(1) && page(3));
        QList<QQuickItem *> reached;
        for (int step = 0; step < 6; ++step) {
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            reached << m_window->activeFocusItem();
        }
        QVERIFY(!reached.contains(page(1)));
        QVERIFY(!reached.contains(page(3)));
        // Focus started on this page, so finding it together with the close button shows that Tab
        // left the picture and came round to it again.
        QVERIFY(reached.contains(page(2)));
        QVERIFY(reached.contains(findItem(m_window->contentItem(), QStringLiteral("imagePagerCloseButton"))));
    }

    void dragsPageOnlyWhileFitted()
    {
        makePager(0);
        QTRY_VERIFY(settledAt(0));
        // 300 of the 400 pixels of width, leftwards, which brings in the next page.
        drag(QPoint(350, 150), QPoint(50, 150));
        QTRY_VERIFY(settledAt(1));
        QCOMPARE(decodedPages(), (QList<int>{0, 1, 2}));

        // Zoomed, a drag pans the picture and the keys pan too: the page stays.
        QQuickItem *shown = page(1);
        // An image knows its own size only once it is loaded, so zooming waits for Image.Ready.
        QTRY_COMPARE(shown->property("status").toInt(), 1);
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, QPoint(200, 150));
        QTRY_VERIFY(m_pager->property("zoomed").toBool());
        drag(QPoint(300, 150), QPoint(100, 150));
        QTRY_VERIFY(shown->property("panOffset").toPointF().x() < 0);
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        // Gives an unwanted page change time to happen. Polling for page 1 would succeed at once,
        // since it is already the shown page.
        QTest::qWait(300);
        QVERIFY(settledAt(1));

        // Fitted again, the keys page.
        QTest::keyClick(m_window.get(), Qt::Key_0);
        // Checked without waiting: the key must clear the zoomed state by the time keyClick
        // returns.
        QVERIFY(!m_pager->property("zoomed").toBool());
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTRY_VERIFY(settledAt(2));
    }

    // A bar's button has the keys after a click on it: + and - still zoom
    // the shown picture, and the arrows go on paging.
    void theZoomKeysWorkWhileAButtonHasTheKeys()
    {
        makePager(1);
        QTRY_VERIFY(settledAt(1));
        QTRY_COMPARE(page(1)->property("status").toInt(), 1);
        QQuickItem *close = findItem(m_window->contentItem(), QStringLiteral("imagePagerCloseButton"));
        QVERIFY(close);
        // Focus is set directly because a real click on this button would also ask to close.
        close->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Plus);
        QTRY_VERIFY(m_pager->property("zoomed").toBool());
        // Shows that the zoom key worked from the button and did not move focus to the picture.
        QVERIFY(close->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Minus);
        QTRY_VERIFY(!m_pager->property("zoomed").toBool());
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTRY_VERIFY(settledAt(2));
    }

    void escapeAndCloseAskToClose()
    {
        makePager(1);
        // The pager is known only as a QObject, so the signal is looked up by its text at run
        // time.
        QSignalSpy closing(m_pager, SIGNAL(closeRequested()));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // The pager only emits a request and nothing here acts on it, so it stays open and the
        // button can ask a second time.
        QCOMPARE(closing.size(), 1);
        QQuickItem *close = findItem(m_window->contentItem(), QStringLiteral("imagePagerCloseButton"));
        QVERIFY(close);
        QCOMPARE(QmlTestSupport::accessibleName(close), QStringLiteral("关闭"));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(close));
        QCOMPARE(closing.size(), 2);
    }

    void aTapHidesAndShowsTheBars()
    {
        makePager(1);
        QQuickItem *bar = findItem(m_window->contentItem(), QStringLiteral("imagePagerTopBar"));
        QVERIFY(bar && bar->isVisible());
        // A tap may be held back until it can no longer become a double click, so the time limits
        // below include this interval: at 400 ms they are 2400 ms.
        const int doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), doubleClick + 2000);
        QVERIFY(!m_pager->property("controlsVisible").toBool());
        QTest::qWait(doubleClick + 50); // not a double click with the first
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(200, 200));
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), doubleClick + 2000);
        // The two taps must neither turn the page nor count as the double click that zooms.
        QCOMPARE(currentIndex(), 1);
        QVERIFY(!m_pager->property("zoomed").toBool());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestImagePager)
#include "tst_image_pager.moc"
