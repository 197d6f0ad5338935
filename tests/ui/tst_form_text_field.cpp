// The form field's look with and without a check message: the style's
// underline stays a line under the text (never stretched into a filled box)
// and the message stands below it. The form's filled buttons show a ring
// while the keyboard's focus is on them, a scrolling form moves to show the
// item that takes the focus, and Tab leaves a multi-line field.

#include "qml_test_support.h"
#include "ui/desktop_keys.h"
#include "ui/focus_in_view.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using QmlTestSupport::findItem;

// Drives small QML snippets in real windows with synthesized keys, clicks and wheel turns, then
// reads focus, geometry and properties back from the items. Qt Test runs a slot once per row of
// its `_data` partner, so the rows hold the cases and the slot holds the steps. A windowed test
// makes its own engine first and its window second, then attaches DesktopKeys or FocusInView where
// the behaviour under test comes from them. Being locals, these go in reverse order: the helper,
// the window, then the engine the window's items depend on. The last test needs no window and
// checks the scroll arithmetic alone.
class TestFormTextField : public QObject
{
    Q_OBJECT

    // `content` in a window of the module's views, waited for on screen.
    static std::unique_ptr<QQuickWindow> showInWindow(QQmlEngine &engine, const QString &content)
    {
        // The import path has to be known to the engine before the source below is compiled, or
        // `import Marlow` cannot be resolved.
        QmlTestSupport::addModuleImportPath(engine);
        // The snippet takes the place of `%1` as the body of the root window, so it may be any QML
        // object declaration. A snippet with markers of its own must have them filled in before it
        // comes here, as the busy ring's test does with its size.
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(
            engine, QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Marlow\n"
                                   "ApplicationWindow { width: 480; height: 760; visible: true\n%1\n}")
                        .arg(content)
                        .toUtf8());
        // QVERIFY returns from a void function, so it cannot be used in this helper. A window that
        // never gets on screen is reported as null instead, the same as one that could not be
        // created, and the caller's QVERIFY(window) ends the test for both.
        if (window && !QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    // Plain letters typed at the window, one key each.
    static void typeKeys(QWindow *window, const char *letters)
    {
        // The loop ends at the string's closing zero, so "ab" sends a press and release of `a`,
        // then of `b`, and an empty string sends nothing.
        for (const char *letter = letters; *letter; ++letter)
            QTest::keyClick(window, *letter);
    }

    // Which of the named controls has the keys; `otherwise` when none does.
    static QString keysHolder(const QQuickWindow &window, std::initializer_list<const char *> names,
                              const QString &otherwise)
    {
        // The comparison is by item, not by name: a name counts only if the item found under it is
        // the one with active focus. The check for a null `focused` comes first, so that a name
        // which finds nothing cannot match a window without focus. Focus resting on an unnamed
        // item, such as an enclosing scope, also gives `otherwise`.
        const QQuickItem *focused = window.activeFocusItem();
        for (const char *name : names)
            if (focused && focused == findItem(window.contentItem(), QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return otherwise;
    }

private slots:
    // Qt Test calls this once, ahead of the first test, so the module is registered before any
    // snippet imports it.
    void initTestCase() { QmlTestSupport::registerModule(); }

    void underlineAndMessage_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("no message") << QString();
        QTest::newRow("a failed check") << QStringLiteral("请输入用户名");
    }

    void underlineAndMessage()
    {
        QFETCH(QString, error);
        QQmlEngine engine;
        // This test builds its window directly instead of through showInWindow: it sends no keys
        // and needs only geometry and visibility, and the timed comparison below does the waiting.
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(engine, R"(
import QtQuick
import QtQuick.Controls
import Marlow
ApplicationWindow {
    width: 400; height: 200; visible: true
    FormTextField { objectName: "field"; width: 360; label: "用户名"; iconName: "person" }
})");
        QVERIFY(window);
        QQuickItem *field = findItem(window->contentItem(), QStringLiteral("field"));
        QVERIFY(field);
        // The message is set on a finished field, so the test covers the change from no message to
        // one, as when a check fails after the form is shown. In the first row the text stays
        // empty.
        field->setProperty("errorText", error);
        QQuickItem *message = findItem(field, QStringLiteral("fieldError"));
        QVERIFY(message);
        // Item visibility also depends on the parents, so this can turn true only once the
        // window's content is shown. In the row without a message it holds as soon as the item is
        // hidden.
        QTRY_COMPARE_WITH_TIMEOUT(message->isVisible(), !error.isEmpty(), 5000);

        auto *line = field->property("background").value<QQuickItem *>();
        QVERIFY(line);
        // Two pixels leave room for the thicker line a style may draw, while a background
        // stretched to the field's own height fails at once.
        QVERIFY2(line->height() <= 2, qPrintable(QStringLiteral("underline %1 px high").arg(line->height())));
        // A message must start at or under the line's lower edge: with the line at y 50 and 2
        // high, that is 52 or more. The check after it keeps the line off the foot of the field,
        // by more than 18 while a message shows: in a field 76 high the line must then start above
        // 58, and without a message above 76.
        if (!error.isEmpty())
            QVERIFY(message->y() >= line->y() + line->height());
        // The line sits under the text, above the room kept for the message.
        QVERIFY(line->y() < field->height() - (error.isEmpty() ? 0 : 18));
    }

    void filledButtonShowsTheKeyboardFocus_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("button");
        // `from` has to be the Tab stop directly before `button`, because the test presses Tab
        // once and expects the button to have the focus.
        QTest::newRow("form button") << R"(Column {
                FormTextField { objectName: "field"; width: 360; label: "邮箱" }
                FormButton { objectName: "formButton"; width: 360; text: "确认修改" }
            })"
                                     << "field"
                                     << "formButton";
        // The start here is the eye and not the password field, since the eye is a Tab stop of its
        // own between that field and the button.
        QTest::newRow("sign-in") << "LoginPage { anchors.fill: parent }"
                                 << "password_visibility_button"
                                 << "login_button";
    }

    void filledButtonShowsTheKeyboardFocus()
    {
        QFETCH(QString, content);
        QFETCH(QString, from);
        QFETCH(QString, button);
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, content);
        QVERIFY(window);
        QQuickItem *field = findItem(window->contentItem(), from);
        QQuickItem *target = findItem(window->contentItem(), button);
        QVERIFY(field && target);
        // The search starts at the button, so a ring belonging to another control in the window
        // cannot be taken for this one.
        QQuickItem *ring = findItem(target, QStringLiteral("focusRing"));
        QVERIFY(ring);
        field->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasActiveFocus());
        // Checked before Tab is pressed, so that a ring which is shown permanently fails here
        // instead of passing the check after it.
        QVERIFY(!ring->isVisible());
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QTRY_VERIFY(target->hasActiveFocus());
        QVERIFY(ring->isVisible());
        // Going back takes the focus off the button, and the ring has to go with it.
        QTest::keyClick(window.get(), Qt::Key_Backtab);
        QTRY_VERIFY(!ring->isVisible());
    }

    // A busy form button draws its ring at the size it is given (the style
    // would draw it inside its own padding, half as large).
    void theBusyRingHasItsSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("sign-in, registration") << 24;
        QTest::newRow("password reset") << 22;
        QTest::newRow("password change") << 20;
    }

    void theBusyRingHasItsSize()
    {
        QFETCH(int, size);
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = showInWindow(
            engine,
            QStringLiteral(
                R"(FormButton { objectName: "formButton"; width: 360; text: "注册"; busy: true; ringSize: %1 })")
                .arg(size));
        QVERIFY(window);
        QQuickItem *button = findItem(window->contentItem(), QStringLiteral("formButton"));
        QVERIFY(button);
        QQuickItem *indicator = nullptr;
        // The indicator has no object name to look for, so the whole item tree under the button is
        // walked. A std::function is used because the lambda must call itself. `inherits` matches
        // the class name along the chain of base classes, so it finds a style's own type derived
        // from the indicator without needing Qt's private header.
        const std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
            if (item->inherits("QQuickBusyIndicator"))
                indicator = item;
            for (QQuickItem *child : item->childItems())
                find(child);
        };
        find(button);
        QVERIFY(indicator && indicator->isVisible());
        // The content item is measured, not the indicator, because padding lies between the two:
        // an indicator 24 wide could still draw a ring of 12. Its size is a real number, hence the
        // rounding, by which 23.6 counts as 24.
        auto *ring = indicator->property("contentItem").value<QQuickItem *>();
        QVERIFY(ring);
        QCOMPARE(qRound(ring->width()), size);
        QCOMPARE(qRound(ring->height()), size);
    }

    // The eye of a password field is a Tab stop of its own, between the
    // field and what follows, and Space on it shows the password.
    void thePasswordsEyeIsReachedByTab_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("field");
        // The field only asks for the change through `toggleRequested`; the snippet's handler
        // flips `hidden`. Without that handler Space on the eye would leave the echo mode as it
        // was.
        QTest::newRow("password field") << R"(Column {
                PasswordField {
                    id: pw; objectName: "pw"; width: 360; label: "密码"
                    onToggleRequested: hidden = !hidden
                }
                FormButton { width: 360; text: "确认修改" }
            })"
                                        << "pw";
        QTest::newRow("sign-in") << "LoginPage { anchors.fill: parent }"
                                 << "password_field";
    }

    void thePasswordsEyeIsReachedByTab()
    {
        QFETCH(QString, content);
        QFETCH(QString, field);
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, content);
        QVERIFY(window);
        QQuickItem *input = findItem(window->contentItem(), field);
        QVERIFY(input);
        input->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(input->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_Tab);
        // Whatever took the focus is accepted here and then identified by its accessible name, so
        // the test relies on what a screen reader is told and not on an object name. The check
        // against `input` catches a Tab that did not move at all.
        QQuickItem *eye = window->activeFocusItem();
        QVERIFY(eye && eye != input);
        QVERIFY2(QmlTestSupport::accessibleName(eye) == QStringLiteral("显示密码"),
                 qPrintable(QmlTestSupport::accessibleName(eye)));
        // The password must still be hidden after the eye is merely reached; only the key press
        // below may show it.
        QCOMPARE(input->property("echoMode").toInt(), 2 /* TextInput.Password */);
        QTest::keyClick(window.get(), Qt::Key_Space);
        QTRY_COMPARE(input->property("echoMode").toInt(), 0); // TextInput.Normal
    }

    // Tab in a multi-line field moves on, typing nothing, within a dialog too.
    void tabLeavesAMultiLineField_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("text area") << R"(Column {
                TextArea { objectName: "area"; width: 360 }
                Button { objectName: "next"; text: "创建" }
            })";
        // Here the text area sits inside a scrolling wrapper that is given it through `field`, so
        // Tab has to leave the wrapper as well and not stop somewhere within it.
        QTest::newRow("scrolling text area") << R"(Column {
                ScrollingTextArea { width: 360; field: area; maximumLines: 3
                    TextArea { id: area; objectName: "area" } }
                Button { objectName: "next"; text: "发送" }
            })";
        // The button outside the dialog gives Tab a wrong place to go; the test passes only if the
        // focus reaches the button inside.
        QTest::newRow("in a dialog") << R"(Item {
                Button { text: "外面" }
                Dialog { visible: true; width: 400; height: 300
                    Column {
                        TextArea { objectName: "area"; width: 360 }
                        Button { objectName: "next"; text: "提交" }
                    }
                }
            })";
    }

    void tabLeavesAMultiLineField()
    {
        QFETCH(QString, content);
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, content);
        QVERIFY(window);
        DesktopKeys keys;
        keys.setWindow(window.get());
        QQuickItem *area = findItem(window->contentItem(), QStringLiteral("area"));
        QQuickItem *next = findItem(window->contentItem(), QStringLiteral("next"));
        QVERIFY(area && next);
        area->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(area->hasActiveFocus());
        // The letters show that keys do reach the area, and give the later comparison something to
        // hold against: a Tab that was typed would leave a tab character after "ab".
        typeKeys(window.get(), "ab");
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QTRY_VERIFY(next->hasActiveFocus());
        QCOMPARE(area->property("text").toString(), QStringLiteral("ab"));
        QTest::keyClick(window.get(), Qt::Key_Backtab);
        QTRY_VERIFY(area->hasActiveFocus());
    }

    // Return and keypad Enter press a focused button or row as Space does;
    // a button holding a checked state keeps to Space.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        // The enum values are cast to int to fit the column's type, and the test casts them back
        // when it sends the key. `clicks` is the number of presses expected from that single key.
        QTest::newRow("button, Return") << QStringLiteral("Button") << false << int(Qt::Key_Return) << 1;
        QTest::newRow("button, keypad Enter") << QStringLiteral("Button") << false << int(Qt::Key_Enter) << 1;
        QTest::newRow("drawer row, Return") << QStringLiteral("ItemDelegate") << false << int(Qt::Key_Return) << 1;
        // (The style's CheckBox leaks its mark's texture when its window goes.)
        QTest::newRow("checkable button, Return") << QStringLiteral("Button") << true << int(Qt::Key_Return) << 0;
    }

    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, type);
        QFETCH(bool, checkable);
        QFETCH(int, key);
        QFETCH(int, clicks);
        QQmlEngine engine;
        // Both markers are filled by one call of `arg`: the first becomes the control's type, the
        // second its `checkable` value. Clicks are counted on the column, which the test can read
        // by name whatever type the control has.
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, QStringLiteral(R"(Column {
                objectName: "column"; property int clicks: 0
                TextField {}
                %1 { objectName: "control"; checkable: %2; text: "创建"; onClicked: parent.clicks++ }
            })")
                                                                        .arg(type, checkable ? "true" : "false"));
        QVERIFY(window);
        DesktopKeys keys;
        keys.setWindow(window.get());
        QQuickItem *column = findItem(window->contentItem(), QStringLiteral("column"));
        QQuickItem *target = findItem(window->contentItem(), QStringLiteral("control"));
        QVERIFY(column && target);
        target->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasActiveFocus());
        // A real keypad Enter arrives with the keypad modifier, so it is sent the same way here;
        // Return goes without one.
        QTest::keyClick(window.get(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(column->property("clicks").toInt(), clicks);
        // For the checkable button this shows that Return did not toggle it either, which the
        // click count alone would not tell.
        QVERIFY(!target->property("checked").toBool());
    }

    // A button pressed by keys that waits for its answer: the keys are on no
    // control meanwhile, so a second Return presses nothing, but Tab goes on
    // from the button, and the button takes them back, ringed, once it can
    // be pressed again, unless they were moved meanwhile. A click leaves
    // them as Qt does.
    void keysOfADisabledControl_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<int>("keyWhileWaiting"); // 0: none
        QTest::addColumn<bool>("movedMeanwhile");
        QTest::addColumn<QString>("keysWhileWaiting");
        QTest::addColumn<QString>("keysAfter");
        // The last two columns hold what keysHolder returns, first during the wait and then after
        // it. "scope" is no object in the snippet but the fallback, meaning that none of the four
        // buttons has the keys.
        QTest::newRow("back to it") << true << 0 << false << "scope"
                                    << "waiter";
        QTest::newRow("Return again presses nothing") << true << int(Qt::Key_Return) << false << "scope"
                                                      << "waiter";
        QTest::newRow("Tab goes on from it") << true << int(Qt::Key_Tab) << false << "next"
                                             << "next";
        QTest::newRow("Shift+Tab goes back from it") << true << int(Qt::Key_Backtab) << false << "first"
                                                     << "first";
        QTest::newRow("moved meanwhile") << true << 0 << true << "last"
                                         << "last";
        QTest::newRow("clicked") << false << 0 << false << "scope"
                                 << "waiter";
    }

    void keysOfADisabledControl()
    {
        QFETCH(bool, byKeys);
        QFETCH(int, keyWhileWaiting);
        QFETCH(bool, movedMeanwhile);
        QFETCH(QString, keysWhileWaiting);
        QFETCH(QString, keysAfter);
        QQmlEngine engine;
        // The waiter disables itself: its click sets `busy`, and `enabled` is bound to the
        // opposite. The test later clears `busy` in place of an answer arriving, which leaves the
        // binding intact. `pressedOthers` counts presses on the other three buttons, so a Return
        // that ends up on a neighbour is noticed.
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, QStringLiteral(R"(Column {
                objectName: "column"
                property int pressedOthers: 0
                Button { objectName: "first"; text: "一"; onClicked: parent.pressedOthers++ }
                Button {
                    objectName: "waiter"; text: "提交"
                    property bool busy: false
                    enabled: !busy
                    onClicked: busy = true
                }
                Button { objectName: "next"; text: "二"; onClicked: parent.pressedOthers++ }
                Button { objectName: "last"; text: "三"; onClicked: parent.pressedOthers++ }
            })"));
        QVERIFY(window);
        DesktopKeys keys;
        keys.setWindow(window.get());
        QQuickItem *waiter = findItem(window->contentItem(), QStringLiteral("waiter"));
        QVERIFY(waiter);
        const auto holder = [&] {
            return keysHolder(*window, {"first", "waiter", "next", "last"}, QStringLiteral("scope"));
        };
        if (byKeys) {
            waiter->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(waiter->hasActiveFocus());
            QTest::keyClick(window.get(), Qt::Key_Space);
        } else {
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(waiter));
        }
        // From here the waiter is disabled. The key and the focus move below must come after this
        // point, or they would act on a button that can still be pressed.
        QTRY_VERIFY(waiter->property("busy").toBool());
        if (keyWhileWaiting != 0)
            QTest::keyClick(window.get(), Qt::Key(keyWhileWaiting));
        if (movedMeanwhile)
            findItem(window->contentItem(), QStringLiteral("last"))->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(holder(), keysWhileWaiting);
        QCOMPARE(findItem(window->contentItem(), QStringLiteral("column"))->property("pressedOthers").toInt(), 0);

        waiter->setProperty("busy", false);
        // A fixed wait, not a retried comparison: in a row such as "moved meanwhile" the expected
        // holder already has the keys, so a retry would pass at once and miss a late, unwanted
        // move back to the waiter.
        QTest::qWait(20);
        QCOMPARE(holder(), keysAfter);
        // The button gets the keys back in both ways of pressing it, but shows the ring only if it
        // was pressed by key.
        if (keysAfter == QLatin1String("waiter"))
            QCOMPARE(waiter->property("visualFocus").toBool(), byKeys);
    }

    // A control hidden under the keys while its page stays (a row of buttons
    // that folds once one is tapped) leaves them, so Space or Return presses
    // nothing unseen; Tab goes on from it, and a keyboard user's control
    // shown again (a list reloaded) takes them back. Keys on a page that is
    // itself hidden (another page pushed over it) stay for its return.
    void keysOfAHiddenControl_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<bool>("pageHidden");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shownAgain");
        QTest::addColumn<QString>("keysAfter");
        // "none" is the fallback of keysHolder, for keys on none of the four named buttons. The
        // "shown again" rows below differ only in how the button was pressed: by keys it takes the
        // focus back, by a click it does not.
        QTest::newRow("clicked, then Space") << false << false << int(Qt::Key_Space) << false << "none";
        QTest::newRow("clicked, then Return") << false << false << int(Qt::Key_Return) << false << "none";
        QTest::newRow("by keys, then Return") << true << false << int(Qt::Key_Return) << false << "none";
        QTest::newRow("by keys, then Tab") << true << false << int(Qt::Key_Tab) << false << "next";
        QTest::newRow("by keys, shown again") << true << false << 0 << true << "folding";
        QTest::newRow("clicked, shown again") << false << false << 0 << true << "none";
        QTest::newRow("page hidden") << true << true << 0 << false << "folding";
    }

    void keysOfAHiddenControl()
    {
        QFETCH(bool, byKeys);
        QFETCH(bool, pageHidden);
        QFETCH(int, key);
        QFETCH(bool, shownAgain);
        QFETCH(QString, keysAfter);
        QQmlEngine engine;
        // One tap hides either the list alone or the whole page, depending on `hidePage`, and the
        // hidden button stays in existence in both cases. `taps` sits on the page and counts
        // presses of either delegate, so a key that reaches a hidden one shows up as a second tap.
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, QStringLiteral(R"(Page {
                id: page
                objectName: "page"
                anchors.fill: parent
                property int taps: 0
                property bool hidePage: false
                Column {
                    Button { objectName: "first"; text: "一" }
                    ListView {
                        id: row
                        width: 300; height: 40
                        orientation: ListView.Horizontal
                        model: 2
                        delegate: Button {
                            objectName: index === 0 ? "folding" : "other"
                            text: "工作"
                            onClicked: { page.taps++; if (page.hidePage) page.visible = false; else row.visible = false }
                        }
                    }
                    Button { objectName: "next"; text: "二" }
                }
            })"));
        QVERIFY(window);
        DesktopKeys keys;
        keys.setWindow(window.get());
        QQuickItem *page = findItem(window->contentItem(), QStringLiteral("page"));
        QQuickItem *folding = findItem(window->contentItem(), QStringLiteral("folding"));
        QVERIFY(page && folding);
        // This has to be set before the press, because the click handler reads it to choose what
        // to hide.
        page->setProperty("hidePage", pageHidden);
        if (byKeys) {
            folding->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(folding->hasActiveFocus());
            QTest::keyClick(window.get(), Qt::Key_Space);
        } else {
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(folding));
        }
        QTRY_COMPARE(page->property("taps").toInt(), 1);
        QTest::qWait(20);
        if (key != 0)
            QTest::keyClick(window.get(), Qt::Key(key));
        // A delegate's parent is the list's content item, and that item's parent is the ListView,
        // so two steps up lead to the `row` that the click hid.
        if (shownAgain)
            folding->parentItem()->parentItem()->setVisible(true);
        QTest::qWait(20);
        // Still one: neither the key sent after hiding nor showing the list again may press
        // anything.
        QCOMPARE(page->property("taps").toInt(), 1);
        QCOMPARE(keysHolder(*window, {"first", "folding", "other", "next"}, QStringLiteral("none")), keysAfter);
        if (keysAfter == QLatin1String("folding") && shownAgain)
            QCOMPARE(folding->property("visualFocus").toBool(), true);
    }

    // Keys handed back while the keyboard is in use (a popup closed by
    // Escape) show their ring on the control that takes them; after a click
    // Qt's own hand-over shows none.
    void keysHandedBackShowWhereTheyAre_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("keyboard") << true;
        QTest::newRow("mouse") << false;
    }

    void keysHandedBackShowWhereTheyAre()
    {
        QFETCH(bool, byKeys);
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, QStringLiteral(R"(Column {
                Button { objectName: "opener"; text: "打开"; onClicked: sheet.open() }
                Button { objectName: "other"; text: "别的" }
                Popup {
                    id: sheet
                    objectName: "sheet"
                    focus: true
                    Button { objectName: "inside"; text: "里面"; focus: true }
                }
            })"));
        QVERIFY(window);
        DesktopKeys keys;
        keys.setWindow(window.get());
        QQuickItem *opener = findItem(window->contentItem(), QStringLiteral("opener"));
        // A Popup is a QObject but not an item, so it is looked up among the window's child
        // objects and not in the item tree.
        QObject *sheet = window->findChild<QObject *>(QStringLiteral("sheet"));
        QVERIFY(opener && sheet);
        if (byKeys) {
            opener->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window.get(), Qt::Key_Space);
        } else {
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(opener));
        }
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The mouse row closes the popup by calling it directly, since Escape would itself be a
        // key press and bring the keyboard back into use.
        if (byKeys) {
            QTest::keyClick(window.get(), Qt::Key_Escape);
        } else {
            QMetaObject::invokeMethod(sheet, "close");
        }
        // The popup stays visible while it is closing, so the handed-back focus is looked at only
        // after it is gone.
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_VERIFY(opener->hasActiveFocus());
        QTest::qWait(20);
        QCOMPARE(opener->property("visualFocus").toBool(), byKeys);
    }

    // After typing, keys handed over (a page popped, a list made again) show
    // their ring; once the mouse is used they do not. Under X a click's press
    // can reach the items before the window's filters: its release alone
    // tells the mouse is in use.
    void theMouseEndsTheKeyboardsTurn_data()
    {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<bool>("ringed");
        QTest::newRow("still typing") << QString() << true;
        QTest::newRow("a click's release") << QStringLiteral("release") << false;
        QTest::newRow("a wheel turned") << QStringLiteral("wheel") << false;
    }

    void theMouseEndsTheKeyboardsTurn()
    {
        QFETCH(QString, pointer);
        QFETCH(bool, ringed);
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, QStringLiteral(R"(Column {
                TextField { objectName: "field" }
                Button { objectName: "handedTo"; text: "发布" }
            })"));
        QVERIFY(window);
        DesktopKeys keys;
        keys.setWindow(window.get());
        QQuickItem *field = findItem(window->contentItem(), QStringLiteral("field"));
        QQuickItem *handedTo = findItem(window->contentItem(), QStringLiteral("handedTo"));
        QVERIFY(field && handedTo);
        // The focus is given with a mouse reason, so it is the typing on the next line, and not
        // this call, that puts the keyboard in use.
        field->forceActiveFocus(Qt::MouseFocusReason);
        typeKeys(window.get(), "note");
        // A point just inside the lower left corner, at y 755 if the window is 760 high. It is far
        // below the two controls, so the pointer events touch neither of them.
        const QPoint below(5, window->height() - 5);
        if (pointer == QLatin1String("release")) {
            // A release with no press before it, to show that the release is enough by itself.
            QTest::mouseRelease(window.get(), Qt::LeftButton, {}, below);
        } else if (pointer == QLatin1String("wheel")) {
            // An angle of -120 is one notch of an ordinary wheel, turned towards the user. The
            // event is built by hand and sent straight to the window.
            QWheelEvent wheel(below, window->mapToGlobal(below), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window.get(), &wheel);
        }
        // With this reason Qt itself would not mark the focus as visual, so a ring in the "still
        // typing" row has to come from DesktopKeys.
        handedTo->forceActiveFocus(Qt::OtherFocusReason);
        QTest::qWait(20);
        QVERIFY(handedTo->hasActiveFocus());
        QCOMPARE(handedTo->property("visualFocus").toBool(), ringed);
    }

    // The page follows the focus the keyboard moves; a focus that moves
    // after a click (a row deleted under it, a dialog's focus handed back)
    // leaves the page where the user was.
    void onlyTheKeyboardsFocusScrollsThePage_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Tab") << true;
        QTest::newRow("after a click") << false;
    }

    void onlyTheKeyboardsFocusScrollsThePage()
    {
        QFETCH(bool, byKey);
        QQmlEngine engine;
        // The spacer of 400 puts the far button below a view only 300 high, so it cannot be seen
        // until `contentY` grows. The spacer takes no focus, which makes the far button the next
        // Tab stop after the near one.
        std::unique_ptr<QQuickWindow> window = showInWindow(engine, QStringLiteral(R"(Flickable {
                objectName: "scroller"; width: 300; height: 300; contentHeight: column.height
                Column {
                    id: column
                    Button { objectName: "near"; text: "近" }
                    Item { width: 10; height: 400 }
                    Button { objectName: "far"; text: "远" }
                }
            })"));
        QVERIFY(window);
        FocusInView follower;
        follower.setWindow(window.get());
        QQuickItem *scroller = findItem(window->contentItem(), QStringLiteral("scroller"));
        QQuickItem *near = findItem(window->contentItem(), QStringLiteral("near"));
        QQuickItem *far = findItem(window->contentItem(), QStringLiteral("far"));
        QVERIFY(scroller && near && far);
        if (byKey) {
            near->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window.get(), Qt::Key_Tab);
        } else {
            // The click makes the mouse the last thing used; the focus then moves by code, as it
            // would when a dialog hands it back.
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(near));
            far->forceActiveFocus(Qt::OtherFocusReason);
        }
        QTRY_VERIFY(far->hasActiveFocus());
        QCOMPARE(scroller->property("contentY").toReal() > 0, byKey);
    }

    // Along one axis: a view 100 high over content that may scroll from 0 to 400.
    void theFocusedItemIsScrolledIntoView_data()
    {
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("end");
        QTest::addColumn<qreal>("position");
        QTest::addColumn<qreal>("wanted"); // -1: nothing moves
        QTest::newRow("shown already") << 20.0 << 60.0 << 0.0 << -1.0;
        // The rows show a margin of 8 kept around the item. Its end at 190 plus 8, less the view's
        // 100, gives 98; in the next row its start at 30 less 8 gives 22.
        QTest::newRow("below the foot") << 150.0 << 190.0 << 0.0 << 98.0;
        QTest::newRow("above the top") << 30.0 << 70.0 << 200.0 << 22.0;
        // The margin gives way at the limits of the content: 500 + 8 - 100 is 408, held to 400,
        // and in the next row 2 - 8 is -6, held to 0.
        QTest::newRow("at the very end") << 460.0 << 500.0 << 0.0 << 400.0;
        QTest::newRow("at the very start") << 2.0 << 40.0 << 50.0 << 0.0;
        // An item 200 long cannot fit in a view of 100, so the position is left alone.
        QTest::newRow("larger than the view") << 100.0 << 300.0 << 0.0 << -1.0;
    }

    void theFocusedItemIsScrolledIntoView()
    {
        QFETCH(qreal, start);
        QFETCH(qreal, end);
        QFETCH(qreal, position);
        QFETCH(qreal, wanted);
        const std::optional<qreal> moved = FocusInView::positionShowing(start, end, position, 100, 0, 400);
        // No move comes back as an empty optional and is compared as -1, which cannot be mistaken
        // for a position, as those run from 0 to 400.
        QCOMPARE(moved.value_or(-1), wanted);
    }
};

// The class is declared in a .cpp file, so the output of moc for its Q_OBJECT has to be included
// at the end, after the declaration.
QTEST_MAIN(TestFormTextField)
#include "tst_form_text_field.moc"
