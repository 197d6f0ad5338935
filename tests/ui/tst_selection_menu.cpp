// The selection menu: which actions it offers in which order, where it sits,
// and one real field offscreen whose "复制" reaches the clipboard.

#include "qml_test_support.h"
#include "ui/selection_menu_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Tests the menu in two layers. Data tables feed plain values to the rule functions, from field
// facts through flags to buttons and from endpoints through anchors to a top-left corner, without
// building any QML. The last test builds a window around a TextField, right-clicks it, collects
// the visible buttons from the item tree and clicks one. The structs are declared as metatypes
// because the tables store them in QVariant columns. The module is registered once before the
// first test, since the window's QML imports it.
Q_DECLARE_METATYPE(SelectionFieldFacts)
Q_DECLARE_METATYPE(SelectionMenuAnchors)

namespace {

// Reduces the buttons to their labels, so a single comparison covers both which ones are offered
// and their order.
QStringList labelsOf(const QList<SelectionMenuButton> &buttons)
{
    QStringList labels;
    for (const SelectionMenuButton &button : buttons)
        labels << button.label;
    return labels;
}

// Walks the visual tree depth first, so the buttons come out in child order, which the clipboard
// test relies on when it takes one by index. isVisible() is also false when an ancestor is hidden,
// so buttons under a hidden parent are left out.
void collectButtons(QQuickItem *item, QList<QQuickItem *> &found)
{
    if (item->objectName() == QLatin1String("selectionMenuButton") && item->isVisible())
        found << item;
    for (QQuickItem *child : item->childItems())
        collectButtons(child, found);
}

QStringList buttonTexts(const QList<QQuickItem *> &buttons)
{
    QStringList texts;
    for (QQuickItem *button : buttons)
        texts << button->property("text").toString();
    return texts;
}

} // namespace

class TestSelectionMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QmlTestSupport::registerModule(); }

    void offeredActions_data()
    {
        QTest::addColumn<SelectionFieldFacts>("facts");
        QTest::addColumn<QStringList>("labels");
        // textLength, selectionStart, selectionEnd, readOnly, password, canPaste
        QTest::newRow("everything enabled")
            << SelectionFieldFacts{10, 2, 5, false, false, true} << QStringList{"剪切", "复制", "粘贴", "全选"};
        QTest::newRow("read-only text: copy and select all")
            << SelectionFieldFacts{10, 2, 5, true, false, true} << QStringList{"复制", "全选"};
        // The start lies after the end, yet 5 to 2 still counts as a selection. Paste drops out
        // because canPaste is false.
        QTest::newRow("selection backwards")
            << SelectionFieldFacts{10, 5, 2, false, false, false} << QStringList{"剪切", "复制", "全选"};
        // Start equal to end is a bare cursor, so there is nothing to cut or copy.
        QTest::newRow("no selection") << SelectionFieldFacts{10, 3, 3, false, false, true}
                                      << QStringList{"粘贴", "全选"};
        // 0 to 10 covers the whole textLength of 10, so select all has nothing to add.
        QTest::newRow("all selected") << SelectionFieldFacts{10, 0, 10, false, false, false}
                                      << QStringList{"剪切", "复制"};
        QTest::newRow("password never cut or copied")
            << SelectionFieldFacts{10, 0, 4, false, true, true} << QStringList{"粘贴", "全选"};
        QTest::newRow("empty field, empty clipboard")
            << SelectionFieldFacts{0, 0, 0, false, false, false} << QStringList{};
        // canPaste is true here, so only the read-only flag can keep paste away.
        QTest::newRow("read-only never pastes") << SelectionFieldFacts{0, 0, 0, true, false, true} << QStringList{};
    }

    void offeredActions()
    {
        QFETCH(SelectionFieldFacts, facts);
        QFETCH(QStringList, labels);
        QCOMPARE(labelsOf(selectionMenuButtons(selectionMenuFlags(facts))), labels);
    }

    void anchors_data()
    {
        // Endpoints are relative to the region and mark the bottom of a line. In the first row the
        // upper one is at 50 + 20 = 70; less the line height of 20 and a gap of 8 that gives 42.
        // The lower one is at 50 + 60 = 110, plus 8 gives 118. Both x values are 100 + 30 = 130.
        QTest::addColumn<QList<QPointF>>("endpoints");
        QTest::addColumn<QPointF>("above");
        QTest::addColumn<QPointF>("below");
        // Region at (100, 50), line height 20, midpoint x 30.
        QTest::newRow("two endpoints") << QList<QPointF>{{10, 20}, {50, 60}} << QPointF(130, 42) << QPointF(130, 118);
        // Both anchors come from the same line: 70 - 20 - 8 = 42 and 70 + 8 = 78.
        QTest::newRow("one endpoint serves both") << QList<QPointF>{{10, 20}} << QPointF(130, 42) << QPointF(130, 78);
    }

    void anchors()
    {
        QFETCH(QList<QPointF>, endpoints);
        QFETCH(QPointF, above);
        QFETCH(QPointF, below);
        const SelectionMenuAnchors got = selectionMenuAnchors(QRectF(100, 50, 300, 100), 20, QPointF(30, 0), endpoints);
        QCOMPARE(got.above, above);
        QCOMPARE(got.below, below);
    }

    void position_data()
    {
        // The menu is centred on the anchor's x and its bottom edge rests on the upper anchor: 200
        // - 50 = 150 and 100 - 40 = 60 in the first row.
        QTest::addColumn<SelectionMenuAnchors>("anchors");
        QTest::addColumn<QPointF>("topLeft");
        // Menu 100 x 40 in a 400 x 300 window.
        QTest::newRow("above when it fits") << SelectionMenuAnchors{{200, 100}, {200, 160}} << QPointF(150, 60);
        // Above would start at 30 - 40 = -10, outside the window, so the top edge goes to the
        // lower anchor at 90.
        QTest::newRow("below when it does not") << SelectionMenuAnchors{{200, 30}, {200, 90}} << QPointF(150, 90);
        QTest::newRow("kept inside on the left") << SelectionMenuAnchors{{10, 100}, {10, 160}} << QPointF(0, 60);
        // Centring gives 395 - 50 = 345, but a menu 100 wide can start no further right than 400 -
        // 100 = 300.
        QTest::newRow("kept inside on the right") << SelectionMenuAnchors{{395, 100}, {395, 160}} << QPointF(300, 60);
    }

    void position()
    {
        QFETCH(SelectionMenuAnchors, anchors);
        QFETCH(QPointF, topLeft);
        QCOMPARE(selectionMenuPosition(anchors, QSizeF(100, 40), QRectF(0, 0, 400, 300)), topLeft);
    }

    void copyReachesTheClipboard_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("text field") << false << QStringList{"剪切", "复制", "粘贴", "全选"};
        QTest::newRow("password field") << true << QStringList{"粘贴", "全选"};
    }

    void copyReachesTheClipboard()
    {
        QFETCH(bool, password);
        QFETCH(QStringList, offered);
        // Known text to start from: it gives both rows something to paste, and a later "hello" can
        // only have come from the copy.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        QQmlComponent component(&engine);
        // The replacement is case-sensitive, so it changes PASSWORD and leaves TextInput.Password
        // alone.
        component.setData(QByteArray(R"(
            import QtQuick
            import QtQuick.Controls
            import Marlow
            ApplicationWindow {
                width: 400; height: 300; visible: true
                property alias field: field
                property alias menu: menu
                TextField {
                    id: field
                    x: 20; y: 150; width: 300
                    text: "hello world"
                    echoMode: PASSWORD ? TextInput.Password : TextInput.Normal
                    SelectionMenu { id: menu }
                }
            })")
                              .replace("PASSWORD", password ? "true" : "false"),
                          QUrl(QStringLiteral("qrc:/test/SelectionMenuTest.qml")));
        // Declared after the engine, so the window is destroyed before the engine it depends on.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto *field = root->property("field").value<QQuickItem *>();
        auto *menu = root->property("menu").value<QQuickItem *>();
        field->forceActiveFocus();
        // Selects "hello" out of "hello world". Leaving the rest unselected keeps select all on
        // offer.
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, 5));

        // A field whose menu was never asked for has made none of it.
        QVERIFY(!root->findChild<QObject *>(QStringLiteral("selectionMenuPopup")));
        const QPoint inField = field->mapToScene(QPointF(40, field->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, inField);
        QTRY_VERIFY(menu->property("opened").toBool());

        QList<QQuickItem *> buttons;
        // The search starts at the topmost visual item, because a popup's buttons need not sit
        // beneath the field.
        QQuickItem *top = window->contentItem();
        while (top->parentItem())
            top = top->parentItem();
        collectButtons(top, buttons);
        QCOMPARE(buttonTexts(buttons), offered);
        // The password row ends here: it has no copy button, and index 1 would be 全选.
        if (password)
            return;

        QQuickItem *copy = buttons.at(1);
        QCOMPARE(copy->property("text").toString(), QStringLiteral("复制"));
        const QPoint onCopy = copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onCopy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
        QTRY_VERIFY(!menu->property("opened").toBool());
        // Copying must leave the field's selection as it was, even after the menu has closed.
        QCOMPARE(field->property("selectedText").toString(), QStringLiteral("hello"));
    }
};

QTEST_MAIN(TestSelectionMenu)
#include "tst_selection_menu.moc"
