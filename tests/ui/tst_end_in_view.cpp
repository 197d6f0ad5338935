// A chat's list given another height (the window made smaller or larger):
// at its newest message it stays there; scrolled back, it stays put.

#include "qml_test_support.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Builds a fresh window for each case, holding a 40-row list with EndInView attached, then scrolls
// the list, resizes the window and compares the list's contentY with what is expected. The end
// position comes from one helper that reads the list's live properties, so the same call serves
// before and after a resize. Each case relies on init() having found the list, and cleanup() fails
// it if QML warned meanwhile.
class TestEndInView : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Belongs to the window's item tree, so it dangles once cleanup() drops the window, until
    // init() finds the next list.
    QQuickItem *m_list = nullptr;

    // The contentY that shows the last row with its bottom margin. With originY 0, contentHeight
    // 2000, margins of 16 and height 600 it is 2000 + 16 - 600 = 1416; content shorter than the
    // view gives the top, -16, instead.
    qreal endY() const
    {
        return std::max(m_list->property("originY").toReal() - m_list->property("topMargin").toReal(),
                        m_list->property("originY").toReal() + m_list->property("contentHeight").toReal()
                            + m_list->property("bottomMargin").toReal() - m_list->height());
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
        m_window = QmlTestSupport::createWindow(*m_engine, R"(
import QtQuick
import Marlow
Window {
    width: 400; height: 600; visible: true
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        topMargin: 16; bottomMargin: 16
        model: 40
        // Rows that wrap their text, as messages do: narrower, they grow.
        delegate: Text {
            width: ListView.view.width
            wrapMode: Text.Wrap
            font.pixelSize: 16
            text: "这是一条会换行的消息 " + index + " 这是一条会换行的消息 这是一条会换行的消息"
        }
        EndInView { list: list }
    }
}
)");
        QVERIFY(m_window);
        m_list = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("list"));
        QVERIFY(m_list);
    }

    void cleanup()
    {
        // The window goes before the engine its QML objects run on.
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    void theNewestMessageStaysInView_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("lower") << 400 << 300;
        QTest::newRow("higher") << 400 << 800;
        QTest::newRow("narrower: the rows wrap again and grow") << 200 << 600;
        QTest::newRow("wider") << 700 << 600;
    }

    void theNewestMessageStaysInView()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // Where the chats scroll to for a new message.
        QTRY_VERIFY(m_list->property("contentHeight").toReal() > 1000);
        m_list->setProperty("contentY", endY());
        m_window->resize(width, height);
        QTRY_COMPARE(m_list->height(), qreal(height));
        QTRY_COMPARE(m_list->width(), qreal(width));
        QTest::qWait(50);
        // Both sides are read again at each retry, since rows that wrap anew change contentHeight
        // and with it the end.
        QTRY_COMPARE(m_list->property("contentY").toReal(), endY());
        QVERIFY(m_list->property("atYEnd").toBool());
    }

    void aListScrolledBackStaysPut()
    {
        // Where the chats scroll to for a new message.
        QTRY_VERIFY(m_list->property("contentHeight").toReal() > 1000);
        m_list->setProperty("contentY", endY());
        // Far enough from the end not to count as being at it.
        const qreal back = endY() - 400;
        m_list->setProperty("contentY", back);
        m_window->resize(400, 300);
        QTRY_COMPARE(m_list->height(), 300.0);
        QCOMPARE(m_list->property("contentY").toReal(), back);
    }
};

QTEST_MAIN(TestEndInView)
#include "tst_end_in_view.moc"
