// Every view of the QML module loads offscreen without a QML warning, shows
// no text from data as rich text, and names every control a user can act on.
// Views are found by walking the module's resources, so new ones are covered too.

#include "chat/add_record_dialog.h"
#include "chat/category_edit_sheet.h"
#include "files/file_manager_dialogs.h"
#include "offline_app_state.h"
#include "qml_test_support.h"
#include "shell/color_picker_dialog.h"
#include "shell/picture_pages.h"
#include "shell/user_guide_page_state.h"
#include "social/friend_reminder_dialog.h"
#include "social/friend_requests_sheet.h"
#include "social/guestbook_dialogs.h"
#include "social/social_dialogs.h"
#include "social/sticky_note_composer.h"
#include "ui/attachment_sheet.h"
#include "ui/confirm_dialog.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kModuleRoot = QStringLiteral(":/qt/qml/Marlow/");

// Handed to a view's string properties of these names, where it has them:
// the inputs through which views take a message's or a page's words. Markup,
// so that it would show as such wherever it is not plain text.
const QString kSampleText = QStringLiteral("<b>样例</b> & <i>text</i>");
const QStringList kTextInputs = {QStringLiteral("text"), QStringLiteral("previewText"), QStringLiteral("title"),
                                 QStringLiteral("message"), QStringLiteral("label")};

// The QML files of the module, by their resource path.
QStringList moduleFiles()
{
    QStringList files;
    QDirIterator it(kModuleRoot, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Every string a view of the module spells out as the whole value of a
// property (`text: "关闭"`, `title: "设置"`): the module's own words. An empty
// one is left out: an item that shows nothing may be waiting for its data.
QSet<QString> literalTexts()
{
    static const QRegularExpression binding(
        QStringLiteral("(?:^|[{;])\\s*[\\w.]+\\s*:\\s*\"((?:[^\"\\\\\\n]|\\\\.)*)\"\\s*(?=[;}\\n]|//|$)"),
        QRegularExpression::MultilineOption);
    QSet<QString> literals;
    for (const QString &path : moduleFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto it = binding.globalMatch(source); it.hasNext();) {
            QString text = it.next().captured(1);
            text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            if (!text.isEmpty())
                literals << text;
        }
    }
    return literals;
}

// What a view's object is called in a message: its id or object name, its class and its file.
QString describe(const QObject *object)
{
    const QQmlContext *context = qmlContext(object);
    QString name = context ? context->nameForObject(object) : QString();
    if (name.isEmpty())
        name = object->objectName();
    const QString file =
        context ? context->baseUrl().toString().remove(QStringLiteral("qrc:/qt/qml/Marlow/")) : QString();
    return QStringLiteral("%1 %2 (%3)").arg(QString::fromLatin1(object->metaObject()->className()), name, file);
}

// Whether the object is declared in one of the module's files. The items a
// control's style makes for it (a button's label, a field's placeholder, a
// dialog's title) are not: they show the control's own text, mostly our
// views' own words; where it holds a name, styleTextsShowNamesAsTyped looks.
bool declaredByModule(const QObject *object)
{
    const QQmlContext *context = qmlContext(object);
    return context && context->baseUrl().toString().startsWith(QStringLiteral("qrc:/qt/qml/Marlow/"));
}

// The objects a view made: its items, those of its popups (a popup is no
// item; its own item is its child), and the pointer handlers among them.
QList<QObject *> madeObjects(QObject *root)
{
    QList<QObject *> found{root};
    QSet<QObject *> seen{root};
    for (qsizetype i = 0; i < found.size(); ++i) {
        QObjectList next = found[i]->children();
        if (auto *item = qobject_cast<QQuickItem *>(found[i])) {
            for (QQuickItem *child : item->childItems())
                next << child;
        }
        for (QObject *object : next) {
            if (!seen.contains(object)) {
                seen << object;
                found << object;
            }
        }
    }
    return found;
}

// Whether the object is a control Tab stops on.
bool takesTab(const QObject *object)
{
    return object->property("focusPolicy").toInt() & Qt::TabFocus;
}

// The objects a view made that are declared by the module and `offend`, as
// a message names them.
QStringList describeMade(QObject *view, const std::function<bool(QObject *)> &offends)
{
    QStringList found;
    for (QObject *object : madeObjects(view)) {
        if (declaredByModule(object) && offends(object))
            found << describe(object);
    }
    return found;
}

bool inheritsAny(const QObject *object, std::initializer_list<const char *> classNames)
{
    return std::any_of(classNames.begin(), classNames.end(),
                       [object](const char *name) { return object->inherits(name); });
}

// Whether the object is text a user types in.
bool editableText(const QObject *object)
{
    return inheritsAny(object, {"QQuickTextInput", "QQuickTextEdit"}) && !object->property("readOnly").toBool();
}

// Whether the object is a text field or text area a user cannot type in.
bool readOnlyText(const QObject *object)
{
    return inheritsAny(object, {"QQuickTextInput", "QQuickTextEdit"}) && object->property("readOnly").toBool();
}

// The Flickable whose content item `item` is, or `item` itself.
QQuickItem *flickableOf(QQuickItem *item)
{
    QQuickItem *parent = item->parentItem();
    if (parent && parent->inherits("QQuickFlickable") && parent->property("contentItem").value<QQuickItem *>() == item)
        return parent;
    return item;
}

// The Flickable whose content `field` is (a TextArea in a ScrollView, or one
// attached to a Flickable), or the field itself.
QQuickItem *frameOf(QQuickItem *field)
{
    QQuickItem *content = field->parentItem();
    QQuickItem *flickable = content ? content->parentItem() : nullptr;
    if (flickable && flickable->inherits("QQuickFlickable")
        && flickable->property("contentItem").value<QQuickItem *>() == content)
        return flickable;
    return field;
}

// The caret of `field`, in the coordinates of `frame`.
QRectF caretIn(QQuickItem *field, QQuickItem *frame)
{
    return field->mapRectToItem(frame, field->property("cursorRectangle").toRectF());
}

bool inside(const QRectF &caret, const QQuickItem *frame)
{
    return caret.top() >= -0.5 && caret.bottom() <= frame->height() + 0.5;
}

// The first item a view made of the given class, or named `name`.
QQuickItem *madeItem(QObject *view, const char *className, const QString &name = QString())
{
    for (QObject *object : madeObjects(view)) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && declaredByModule(item) && object->inherits(className)
            && (name.isEmpty() || object->objectName() == name))
            return item;
    }
    return nullptr;
}

// The text item that draws what `item` shows: itself, or the first text
// among its descendants (a style's icon label keeps its text in one).
QQuickItem *textIn(QQuickItem *item)
{
    if (!item || item->inherits("QQuickText"))
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *text = textIn(child))
            return text;
    }
    return nullptr;
}

// The state a view shows, made holding `name` where the user or the server gives one.
using NamedState = std::function<std::unique_ptr<QObject>(const QString &name)>;

// Where a view shows a name through its control's style: the dialog's title,
// the placeholder of its text area, or a row of its list (a delegate's label).
enum class StyleText { Title, Placeholder, Row };

// A window showing the user guide page, the way a keyboard user meets it.
struct ShownGuide
{
    QQmlEngine engine;
    std::unique_ptr<QObject> view;
    QQuickWindow window;
    QQuickItem *backArrow = nullptr;
    QQuickItem *scroller = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(NamedState)
Q_DECLARE_METATYPE(StyleText)

class TestQmlViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OfflineAppState> m_offline;
    std::unique_ptr<ConfirmDialogState> m_confirm;
    QSet<QString> m_literals;

    // Waits for a frame drawn after now: every polish asked for before it,
    // the layouts' among them, has run by then.
    static bool drawnAgain(QQuickWindow *window)
    {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        return swapped.wait(10000);
    }

    // Objects handed to a view's properties of the same name, where it has them.
    QVariantMap fixtures() const
    {
        return {{QStringLiteral("appState"), QVariant::fromValue(&m_offline->state)},
                {QStringLiteral("environment"), QVariant::fromValue<PageEnvironment *>(&m_offline->state)},
                {QStringLiteral("dialog"), QVariant::fromValue<QObject *>(m_confirm.get())}};
    }

    // The view at `url`, made in `engine` with the fixtures (and, with
    // `sampleTexts`, the sample text in its text inputs), bindings and first
    // layouts run; none, with the reason in the test log, when it fails.
    // The module's dialog `view` opened in `window`, shown first, with the
    // properties `given` set; none when it could not be.
    std::unique_ptr<QObject> openDialogIn(QQmlEngine &engine, QQuickWindow &window, const QString &view,
                                          const QVariantMap &given = {})
    {
        window.resize(500, 760);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        std::unique_ptr<QObject> dialog = create(engine, QStringLiteral("qrc:/qt/qml/Marlow/") + view, false);
        if (!dialog)
            return nullptr;
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            dialog->setProperty(qPrintable(it.key()), it.value());
        dialog->setProperty("parent", QVariant::fromValue(window.contentItem()));
        if (!QMetaObject::invokeMethod(dialog.get(), "open")
            || !QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }))
            return nullptr;
        return dialog;
    }

    // Where the keys are, for a failure's message.
    static QString keysAt(const QQuickWindow &window)
    {
        const QQuickItem *focused = window.activeFocusItem();
        return QStringLiteral("the focus is on %1").arg(focused ? describe(focused) : QStringLiteral("nothing"));
    }

    std::unique_ptr<QObject> create(QQmlEngine &engine, const QString &url, bool sampleTexts)
    {
        QmlTestSupport::addModuleImportPath(engine);
        QQmlComponent component(&engine, QUrl(url));
        if (!component.isReady()) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
        if (!object) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        QVariantMap given = fixtures();
        if (sampleTexts) {
            for (const QString &name : kTextInputs)
                given.insert(name, kSampleText);
        }
        QVariantMap wanted;
        const QMetaObject *meta = object->metaObject();
        for (auto it = given.begin(); it != given.end(); ++it) {
            const int index = meta->indexOfProperty(it.key().toUtf8().constData());
            if (index < 0)
                continue;
            const QMetaProperty property = meta->property(index);
            if (it.value().typeId() == QMetaType::QString && property.metaType().id() != QMetaType::QString)
                continue;
            // An object goes only where its type fits ("dialog" is the state of many views).
            const QMetaObject *wantedType = property.metaType().metaObject();
            if (auto *given = it.value().value<QObject *>();
                given && wantedType && !given->metaObject()->inherits(wantedType))
                continue;
            wanted.insert(it.key(), it.value());
        }
        component.setInitialProperties(object.get(), wanted);
        component.completeCreate();
        if (component.isError()) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        QTest::qWait(50); // let bindings and first layouts run
        return object;
    }

    // Shows the user guide page in `guide.window`, the focus on its back arrow.
    void showGuide(ShownGuide &guide)
    {
        guide.view = create(guide.engine, QStringLiteral("qrc:/qt/qml/Marlow/shell/UserGuidePage.qml"), false);
        auto *page = qobject_cast<QQuickItem *>(guide.view.get());
        QVERIFY(page);
        guide.window.resize(420, 760);
        page->setParentItem(guide.window.contentItem());
        page->setSize(guide.window.size());
        guide.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&guide.window));
        QVERIFY2(drawnAgain(&guide.window), "the view was never drawn");
        guide.backArrow = madeItem(page, "QQuickToolButton", QStringLiteral("backButton"));
        guide.scroller = madeItem(page, "QQuickFlickable");
        QVERIFY(guide.backArrow && guide.scroller);
        guide.backArrow->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(guide.backArrow->hasActiveFocus());
    }

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        m_offline = std::make_unique<OfflineAppState>();
        m_confirm = std::make_unique<ConfirmDialogState>(ConfirmRequest{kSampleText, kSampleText, kSampleText});
        m_literals = literalTexts();
        QVERIFY2(m_literals.contains(QStringLiteral("登录")), "the module's literal texts are read");
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase()
    {
        QmlTestSupport::removeWarningCollector();
        // Views that load at once leave calls to the closed port in flight:
        // let them fail, then let the service's network manager go, which
        // it hands to the event loop to delete.
        QTest::qWait(200);
        m_offline.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void init() { QmlTestSupport::warnings().clear(); }

    void views_data()
    {
        QTest::addColumn<QString>("url");
        const QStringList files = moduleFiles();
        for (const QString &path : files)
            QTest::newRow(qPrintable(path.mid(kModuleRoot.size()))) << QStringLiteral("qrc") + path;
        QVERIFY2(files.size() >= 3, "the module's views are in the resources");
    }

    // Every multi-line field of bounded height scrolls inside itself: shown
    // in a window with more lines than it has room for, its content moves so
    // the caret stays where the field shows it, at the end and back at the
    // start. A field that grows to show every line is not bounded; one that
    // is not on screen when its view opens cannot be checked here.
    void boundedFieldsScroll_data() { views_data(); }
    void boundedFieldsScroll()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> view = create(engine, url, false);
        QVERIFY(view);
        QQuickWindow window;
        window.resize(420, 760);
        QQuickWindow *shown = qobject_cast<QQuickWindow *>(view.get());
        if (!shown) {
            shown = &window;
            if (auto *item = qobject_cast<QQuickItem *>(view.get())) {
                item->setParentItem(window.contentItem());
                item->setSize(window.size());
            } else if (view->inherits("QQuickPopup")) {
                view->setProperty("parent", QVariant::fromValue(window.contentItem()));
                QMetaObject::invokeMethod(view.get(), "open");
            } else {
                return; // not a view that shows anything by itself
            }
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QVERIFY2(drawnAgain(shown), "the view was never drawn");

        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QString::number(i);
        const QString text = lines.join(QLatin1Char('\n'));
        // Found first: a field's new text replaces objects of its document.
        QList<QPointer<QQuickItem>> fields;
        for (QObject *object : madeObjects(view.get())) {
            auto *field = qobject_cast<QQuickItem *>(object);
            if (field && object->inherits("QQuickTextEdit") && editableText(object) && declaredByModule(object)
                && field->isVisible())
                fields << field;
        }
        QStringList faults;
        for (QQuickItem *field : std::as_const(fields)) {
            if (!field)
                continue;
            field->setProperty("text", text);
            field->setProperty("cursorPosition", text.size());
            // Layouts and the flickable follow on the next polish.
            QVERIFY2(drawnAgain(shown), "the view was never drawn again");
            QQuickItem *frame = frameOf(field);
            const qreal contentHeight = field->property("contentHeight").toReal()
                                        + field->property("topPadding").toReal()
                                        + field->property("bottomPadding").toReal();
            if (contentHeight <= frame->height() + 1)
                continue; // it grew to show every line
            if (frame == field) {
                faults << QStringLiteral("%1 shows %2 of %3 px and does not scroll")
                              .arg(describe(field))
                              .arg(field->height())
                              .arg(contentHeight);
                continue;
            }
            if (!frame->clip())
                faults << describe(field) + QStringLiteral(" draws its lines outside its frame");
            if (!QTest::qWaitFor([&] { return inside(caretIn(field, frame), frame); }, 1000)
                || frame->property("contentY").toReal() <= 0) {
                faults << QStringLiteral("%1: the caret at the end is not shown").arg(describe(field));
                continue;
            }
            field->setProperty("cursorPosition", 0);
            if (!QTest::qWaitFor([&] { return frame->property("contentY").toReal() <= 0.5; }, 1000)
                || !inside(caretIn(field, frame), frame))
                faults << QStringLiteral("%1: the caret at the start is not shown").arg(describe(field));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void viewLoads_data() { views_data(); }
    void viewLoads()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> object = create(engine, url, false);
        QVERIFY(object);
        object.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    // Server and user text never renders as rich text: every text item that
    // can (Text, Label, TextEdit, TextArea; a TextInput or TextField never
    // does) is plain text unless it shows one of the module's own literal
    // texts. Whether a text is bound cannot be read through Qt's public API,
    // so it is judged by what the item shows: a text the views spell out as
    // a literal is ours, anything else (the sample text handed in, a state's
    // text, a computed or an empty one) counts as data.
    void textFromDataIsPlain_data() { views_data(); }
    void textFromDataIsPlain()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> view = create(engine, url, true);
        QVERIFY(view);
        QStringList rich;
        for (QObject *object : madeObjects(view.get())) {
            if (!inheritsAny(object, {"QQuickText", "QQuickTextEdit"}) || !declaredByModule(object))
                continue;
            const QString text = object->property("text").toString();
            if (object->property("textFormat").toInt() == Qt::PlainText || m_literals.contains(text))
                continue;
            rich << QStringLiteral("%1 shows \"%2\" in text format %3")
                        .arg(describe(object), text)
                        .arg(object->property("textFormat").toInt());
        }
        QVERIFY2(rich.isEmpty(), qPrintable(QStringLiteral("not plain text:\n") + rich.join(QLatin1Char('\n'))));
    }

    // Every control a user can act on has an accessible name: buttons of
    // every kind, text a user types in (TextField, TextArea, TextEdit),
    // choosers (combo and spin boxes, sliders, dials, tumblers), and items
    // made clickable by a TapHandler or a MouseArea. A tap handler acts on its
    // parent item, which carries the name (a text's own text names it); one
    // declared in a Flickable (a list) sits on its content item and acts on
    // the Flickable. A mouse area carries the name itself or leaves it to the
    // item it fills. A read-only text field or area is read, not operated
    // (assistive technology reads its text), and so are the handlers on it
    // (its copy menu); gestures (drag, pinch, wheel, a mouse area that takes
    // no button) act on an item reached otherwise.
    void controlsHaveNames_data() { views_data(); }
    void controlsHaveNames()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> view = create(engine, url, true);
        QVERIFY(view);
        QStringList unnamed;
        for (QObject *object : madeObjects(view.get())) {
            if (!declaredByModule(object))
                continue;
            QList<QQuickItem *> named; // the control, or the items one of which names it
            if (inheritsAny(object, {"QQuickAbstractButton", "QQuickComboBox", "QQuickSpinBox", "QQuickSlider",
                                     "QQuickRangeSlider", "QQuickDial", "QQuickTumbler"})) {
                named << qobject_cast<QQuickItem *>(object);
            } else if (editableText(object)) {
                named << qobject_cast<QQuickItem *>(object);
            } else if (object->inherits("QQuickTapHandler")) {
                QQuickItem *target = object->property("parent").value<QQuickItem *>();
                if (target && !readOnlyText(target))
                    named << flickableOf(target);
            } else if (object->inherits("QQuickMouseArea")
                       && object->property("acceptedButtons").toInt() != Qt::NoButton) {
                auto *area = qobject_cast<QQuickItem *>(object);
                named << area << area->parentItem();
            }
            if (named.isEmpty())
                continue;
            const bool hasName = std::any_of(named.begin(), named.end(), [](QQuickItem *item) {
                return item && !QmlTestSupport::accessibleName(item).trimmed().isEmpty();
            });
            if (!hasName)
                unnamed << describe(object);
        }
        QVERIFY2(unnamed.isEmpty(),
                 qPrintable(QStringLiteral("no accessible name:\n") + unnamed.join(QLatin1Char('\n'))));
    }

    // Every row a user picks (an ItemDelegate: drawer entries, settings
    // rows, sheet and dialog choices) is reached by Tab: the style's
    // delegate takes no focus at all, which leaves a keyboard user stranded.
    void delegatesAreReachedByTab_data() { views_data(); }
    void delegatesAreReachedByTab()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> view = create(engine, url, true);
        QVERIFY(view);
        const QStringList unreached = describeMade(
            view.get(), [](QObject *object) { return object->inherits("QQuickItemDelegate") && !takesTab(object); });
        QVERIFY2(unreached.isEmpty(),
                 qPrintable(QStringLiteral("not reached by Tab:\n") + unreached.join(QLatin1Char('\n'))));
    }

    // A control the keyboard reaches whose background is the module's own
    // (not the style's, which shows the focus itself) draws a FocusRing in
    // it: without one, Tab lands where nobody can see. A tool, round or
    // highlighted button with the style's background holds a ring of its
    // own that follows it: the style shows a tool button's focus only as the
    // grey of a hover, lost on the bars.
    void ownBackgroundsShowTheFocus_data() { views_data(); }
    void ownBackgroundsShowTheFocus()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> view = create(engine, url, true);
        QVERIFY(view);
        const QStringList unseen = describeMade(view.get(), [](QObject *object) {
            if (!object->inherits("QQuickAbstractButton") || !takesTab(object))
                return false;
            auto *background = object->property("background").value<QQuickItem *>();
            if (background && declaredByModule(background))
                return !background->findChild<QQuickItem *>(QStringLiteral("focusRing"));
            // A round or highlighted button of the style's shows its focus
            // no better: the round one as a faint disc, the filled one not at all.
            if (!object->inherits("QQuickToolButton") && !object->inherits("QQuickRoundButton")
                && !(object->inherits("QQuickButton") && object->property("highlighted").toBool()))
                return false;
            auto *ring = object->findChild<QQuickItem *>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
            return !ring || ring->property("control").value<QObject *>() != object;
        });
        QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("no focus ring:\n") + unseen.join(QLatin1Char('\n'))));
    }

    // A ring on a page's bar stands out from the bar: the brand's ring on a
    // brand-coloured bar is as good as none.
    void ringsOnBarsStandOut_data() { views_data(); }
    void ringsOnBarsStandOut()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> view = create(engine, url, true);
        QVERIFY(view);
        const auto apart = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        const QStringList lost = describeMade(view.get(), [&](QObject *object) {
            if (!object->inherits("QQuickToolBar"))
                return false;
            auto *background = object->property("background").value<QQuickItem *>();
            const QColor bar = background ? background->property("color").value<QColor>() : QColor();
            if (!bar.isValid() || bar.alpha() == 0)
                return false;
            for (QQuickItem *ring : object->findChildren<QQuickItem *>(QStringLiteral("focusRing"))) {
                auto *border = ring->property("border").value<QObject *>();
                if (border && apart(border->property("color").value<QColor>(), bar) < 90)
                    return true;
            }
            return false;
        });
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("a ring the bar hides:\n") + lost.join(QLatin1Char('\n'))));
    }

    // A row that scrolls sideways (a pager aside, which turns a picture at
    // a time) holds the shared piece that lets the mouse's vertical wheel
    // move it: a mouse has no other wheel to reach its hidden end with.
    void sidewaysRowsTakeTheWheel_data() { views_data(); }
    void sidewaysRowsTakeTheWheel()
    {
        QFETCH(QString, url);
        QQmlEngine engine;
        std::unique_ptr<QObject> view = create(engine, url, false);
        QVERIFY(view);
        const QStringList unmoved = describeMade(view.get(), [](QObject *object) {
            if (!object->inherits("QQuickListView") || object->property("orientation").toInt() != Qt::Horizontal
                || object->property("snapMode").toInt() != 0)
                return false;
            const auto wheels = object->findChildren<QObject *>(QStringLiteral("sidewaysWheel"));
            return std::none_of(wheels.begin(), wheels.end(), [object](const QObject *wheel) {
                return wheel->property("flickable").value<QObject *>() == object;
            });
        });
        QVERIFY2(unmoved.isEmpty(),
                 qPrintable(QStringLiteral("no wheel for the row:\n") + unmoved.join(QLatin1Char('\n'))));
    }

    // The user guide holds nothing but text, so its scrolling area itself
    // takes the keyboard: Tab goes there from the back arrow and shows the
    // focus, and the keys scroll a step, a page or to an end, never past one.
    // Opened on a stack, as the window opens its pages, the guide has the
    // keys at once: End reaches its foot with no Tab first.
    // A dialog that asks for typing first hands its first field the
    // keyboard when it opens: what is typed at once is not lost.
    void dialogsFocusTheirFirstField_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("field");
        QTest::newRow("delete account") << QStringLiteral("shell/DeleteAccountDialog.qml")
                                        << QStringLiteral("delete_password_field");
        QTest::newRow("add record") << QStringLiteral("chat/AddRecordDialog.qml") << QStringLiteral("addRecordField");
    }

    void dialogsFocusTheirFirstField()
    {
        QFETCH(QString, view);
        QFETCH(QString, field);
        QQmlEngine engine;
        QQuickWindow window;
        const std::unique_ptr<QObject> dialog = openDialogIn(engine, window, view);
        QVERIFY(dialog);
        const QQuickItem *focused = window.activeFocusItem();
        QVERIFY2(focused && focused->objectName() == field, qPrintable(keysAt(window)));
    }

    // A name the user or the server gave shows as typed where a dialog puts it
    // in a text its control's style draws, markup and all: the header that
    // shows the title, a placeholder, a delegate's label. The style reads
    // these as rich text, so a view draws its own plain text instead or
    // hands the text over escaped. What is drawn is judged by its text where
    // the item is plain text, and otherwise by the room it takes: markup read
    // as such draws other letters (or bold ones, or loses some).
    void styleTextsShowNamesAsTyped_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("stateProperty");
        QTest::addColumn<NamedState>("state");
        QTest::addColumn<StyleText>("where");
        // The state's text the view shows; empty: the name itself.
        QTest::addColumn<QString>("words");

        const NamedState addRecord = [](const QString &name) -> std::unique_ptr<QObject> {
            return std::make_unique<AddRecordDialogState>(name, nullptr, nullptr);
        };
        const NamedState friendReminder = [](const QString &name) -> std::unique_ptr<QObject> {
            return std::make_unique<FriendReminderDialogState>(7, name, FriendReminderSetup{});
        };
        const NamedState friendSelector = [](const QString &name) -> std::unique_ptr<QObject> {
            return std::make_unique<FriendSelectorState>(QList<FriendChoice>{{7, name}}, QList<qint64>{},
                                                         [](qint64, bool) {});
        };
        QTest::newRow("add record, title")
            << QStringLiteral("chat/AddRecordDialog.qml") << QStringLiteral("dialogState") << addRecord
            << StyleText::Title << QStringLiteral("title");
        QTest::newRow("add record, hint") << QStringLiteral("chat/AddRecordDialog.qml") << QStringLiteral("dialogState")
                                          << addRecord << StyleText::Placeholder << QStringLiteral("hint");
        QTest::newRow("friend reminder, title")
            << QStringLiteral("social/FriendReminderDialog.qml") << QStringLiteral("dialogState") << friendReminder
            << StyleText::Title << QStringLiteral("title");
        QTest::newRow("friend selector, a friend")
            << QStringLiteral("social/FriendSelectorDialog.qml") << QStringLiteral("dialog") << friendSelector
            << StyleText::Row << QString();
    }

    void styleTextsShowNamesAsTyped()
    {
        QFETCH(QString, view);
        QFETCH(QString, stateProperty);
        QFETCH(NamedState, state);
        QFETCH(StyleText, where);
        QFETCH(QString, words);
        // Tags, entities, a lone "&" and two blanks: each reads otherwise as markup.
        const QString name = QStringLiteral("<b>x</b>&lt;&  y");
        const std::unique_ptr<QObject> shownState = state(name);
        const QString typed = words.isEmpty() ? name : shownState->property(qPrintable(words)).toString();
        QVERIFY2(typed.contains(name), qPrintable(typed));

        QQmlEngine engine;
        QQuickWindow window;
        const std::unique_ptr<QObject> dialog =
            openDialogIn(engine, window, view, {{stateProperty, QVariant::fromValue(shownState.get())}});
        QVERIFY(dialog);
        QVERIFY2(drawnAgain(&window), "the dialog was never drawn");

        QQuickItem *drawn = nullptr;
        switch (where) {
        case StyleText::Title: drawn = textIn(dialog->property("header").value<QQuickItem *>()); break;
        case StyleText::Placeholder:
            if (QQuickItem *field = madeItem(dialog.get(), "QQuickTextEdit")) {
                const QList<QQuickItem *> children = field->childItems();
                const auto placeholder = std::find_if(children.begin(), children.end(), [](QQuickItem *child) {
                    return child->inherits("QQuickPlaceholderText");
                });
                drawn = placeholder != children.end() ? *placeholder : nullptr;
            }
            break;
        case StyleText::Row:
            for (QObject *object : madeObjects(dialog.get())) {
                if (object->inherits("QQuickAbstractButton") && object->property("text").toString() == name)
                    drawn = textIn(object->property("contentItem").value<QQuickItem *>());
            }
            break;
        }
        QVERIFY2(drawn, "the text is drawn");
        QVERIFY2(!drawn->property("truncated").toBool(), "the text has room");

        // The words in plain text of the same font, for the room they take.
        QQmlComponent plainText(&engine);
        plainText.setData("import QtQuick\nText { textFormat: Text.PlainText }", QUrl());
        std::unique_ptr<QObject> plain(plainText.create());
        QVERIFY2(plain, qPrintable(plainText.errorString()));
        plain->setProperty("font", drawn->property("font"));
        plain->setProperty("text", typed);

        const QString shown = drawn->property("text").toString();
        if (drawn->property("textFormat").toInt() == Qt::PlainText)
            QCOMPARE(shown, typed);
        QVERIFY2(qAbs(drawn->property("contentWidth").toReal() - plain->property("contentWidth").toReal()) < 0.5,
                 qPrintable(QStringLiteral("\"%1\" in text format %2 takes %3 px, \"%4\" in plain text %5 px")
                                .arg(shown)
                                .arg(drawn->property("textFormat").toInt())
                                .arg(drawn->property("contentWidth").toReal())
                                .arg(typed)
                                .arg(plain->property("contentWidth").toReal())));
    }

    // A dialog of choices starts with the keys on its first one, ringed when
    // a keyboard user asked for it, so Return or Space answers at once; the
    // search results start on the first "添加", past the footer's "关闭".
    void choiceDialogsStartOnTheirFirstChoice_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("byKeys");
        for (const bool byKeys : {true, false}) {
            const char *how = byKeys ? ", by keys" : ", by a click";
            QTest::addRow("avatar source%s", how)
                << QStringLiteral("shell/AvatarSourceDialog.qml") << QStringLiteral("cameraChoice") << byKeys;
            QTest::addRow("search results%s", how)
                << QStringLiteral("social/UserSearchResultsDialog.qml") << QStringLiteral("requestButton") << byKeys;
        }
    }

    void choiceDialogsStartOnTheirFirstChoice()
    {
        QFETCH(QString, view);
        QFETCH(QString, choice);
        QFETCH(bool, byKeys);
        QQmlEngine engine;
        QQuickWindow window;
        UserSearchResultsState results({QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("username"), "小明"}},
                                        QJsonObject{{QStringLiteral("id"), 10}, {QStringLiteral("username"), "小刚"}}},
                                       nullptr, [](qint64) -> QCoro::Task<bool> { co_return false; });
        QVariantMap given{{QStringLiteral("askedByKeys"), byKeys}};
        if (view.contains(QLatin1String("UserSearchResults")))
            given.insert(QStringLiteral("dialog"), QVariant::fromValue<QObject *>(&results));
        const std::unique_ptr<QObject> dialog = openDialogIn(engine, window, view, given);
        QVERIFY(dialog);
        QQuickItem *focused = window.activeFocusItem();
        QVERIFY2(focused && focused->objectName() == choice, qPrintable(keysAt(window)));
        QCOMPARE(focused->property("visualFocus").toBool(), byKeys);
        if (choice == QLatin1String("requestButton"))
            QCOMPARE(QmlTestSupport::accessibleName(focused), QStringLiteral("添加 小明"));
    }

    // Each sheet's words read on it in a light and in a dark look: a sheet
    // the style colours takes the look's texts, one that is white whatever
    // the look keeps dark ones, its title and close button too.
    void sheetTextsReadOnTheirSheet_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("stateProperty");
        QTest::addColumn<bool>("dark");
        const QList<QPair<QString, QString>> sheets{
            {QStringLiteral("ui/AttachmentSheet.qml"), QStringLiteral("dialog")},
            {QStringLiteral("files/UploadSourceSheet.qml"), QStringLiteral("dialog")},
            {QStringLiteral("social/FriendRequestsSheet.qml"), QStringLiteral("dialog")},
            {QStringLiteral("social/ReactionPickerSheet.qml"), QStringLiteral("dialog")},
            {QStringLiteral("social/MessageActionSheet.qml"), QStringLiteral("dialog")},
            {QStringLiteral("chat/CategoryEditSheet.qml"), QStringLiteral("sheet")},
        };
        for (const bool dark : {false, true}) {
            for (const auto &[view, property] : sheets)
                QTest::addRow("%s, %s", qPrintable(view), dark ? "dark" : "light") << view << property << dark;
        }
    }

    void sheetTextsReadOnTheirSheet()
    {
        QFETCH(QString, view);
        QFETCH(QString, stateProperty);
        QFETCH(bool, dark);
        std::unique_ptr<QObject> state;
        if (view.contains(QLatin1String("Attachment")))
            state = std::make_unique<AttachmentSheetState>();
        else if (view.contains(QLatin1String("UploadSource")))
            state = std::make_unique<UploadSourceSheetState>();
        else if (view.contains(QLatin1String("FriendRequests")))
            state = std::make_unique<FriendRequestsSheetState>(
                QList<QJsonObject>{{{QStringLiteral("id"), 4},
                                    {QStringLiteral("username"), QStringLiteral("小明")},
                                    {QStringLiteral("requested_at"), QStringLiteral("2026-12-01 10:00")}}},
                nullptr, [](qint64, bool) -> QCoro::Task<bool> { co_return false; });
        else if (view.contains(QLatin1String("ReactionPicker")))
            state = std::make_unique<ReactionPickerState>(
                QList<QPair<QString, QString>>{{QStringLiteral("like"), QStringLiteral("👍")}});
        else if (view.contains(QLatin1String("MessageAction")))
            state = std::make_unique<MessageSheetState>(QStringList{QStringLiteral("copy"), QStringLiteral("report"),
                                                                    QStringLiteral("block"), QStringLiteral("cancel")});
        else
            state = std::make_unique<CategoryEditSheetState>(QStringLiteral("读书"), QStringLiteral("ocean"),
                                                             CategoryEditSheetSetup{});

        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        // The window's look as the client sets it.
        QQmlComponent windowComponent(&engine);
        windowComponent.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls.Material\n"
                                               "Window { Material.theme: %1; Material.foreground: \"%2\" }")
                                    .arg(dark ? QStringLiteral("Material.Dark") : QStringLiteral("Material.Light"),
                                         dark ? QStringLiteral("#E3E2E6") : QStringLiteral("#1A1C1E"))
                                    .toUtf8(),
                                QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(windowComponent.create()));
        QVERIFY2(window, qPrintable(windowComponent.errorString()));
        const std::unique_ptr<QObject> sheet =
            openDialogIn(engine, *window, view, {{stateProperty, QVariant::fromValue<QObject *>(state.get())}});
        QVERIFY(sheet);
        QTest::qWait(300); // opened and drawn

        QList<QQuickItem *> items;
        for (QObject *object : madeObjects(sheet.get())) {
            if (auto *item = qobject_cast<QQuickItem *>(object))
                items << item;
        }
        const QList<QmlTestSupport::TextOnGround> texts = QmlTestSupport::textsOnTheirGround(items);
        for (const QmlTestSupport::TextOnGround &text : texts)
            QVERIFY2(text.ratio >= QmlTestSupport::kReadableContrast, qPrintable(text.describe()));
        QVERIFY(!texts.isEmpty()); // the title at least
    }

    // The theme cards' words and icons read on their cards: the marked
    // "浅色主题" wrote white on pale yellow, and "自动主题" pale blue on a
    // card tinted with it.
    void theThemeCardsWordsRead()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> view =
            create(engine, QStringLiteral("qrc:/qt/qml/Marlow/shell/ThemeSelectionPage.qml"), false);
        QVERIFY(view);
        const auto over = [](const QColor &top, const QColor &under) {
            const auto mix = [&](float a, float b) { return a * top.alphaF() + b * (1 - top.alphaF()); };
            return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()),
                                    mix(top.blueF(), under.blueF()));
        };
        int cards = 0;
        QStringList unreadable;
        for (QObject *object : madeObjects(view.get())) {
            auto *card = qobject_cast<QQuickItem *>(object);
            if (!card || object->property("marked").isNull() || object->property("second").isNull())
                continue;
            ++cards;
            const bool marked = card->property("marked").toBool();
            QColor first = card->property("first").value<QColor>();
            QColor second = card->property("second").value<QColor>();
            if (!marked) {
                first.setAlphaF(0.2);
                second.setAlphaF(0.15);
            }
            // The card's gradient at either end, on the white page.
            const QList<QColor> grounds{over(first, Qt::white), over(second, Qt::white)};
            auto *content = card->property("contentItem").value<QQuickItem *>();
            QVERIFY(content);
            for (QQuickItem *item : QmlTestSupport::itemsUnder(content)) {
                if (!item->inherits("QQuickText") || !item->isVisible())
                    continue;
                // An icon in its box or circle lies on that first.
                QQuickItem *box = item->parentItem();
                const bool boxed = box && box->inherits("QQuickRectangle");
                for (const QColor &ground : grounds) {
                    const QColor under = boxed ? over(box->property("color").value<QColor>(), ground) : ground;
                    const double ratio = QmlTestSupport::contrast(item->property("color").value<QColor>(), under);
                    if (ratio < QmlTestSupport::kReadableContrast)
                        unreadable << QStringLiteral("%1 \"%2\" on %3: %4")
                                          .arg(card->property("text").toString(), item->property("text").toString(),
                                               under.name())
                                          .arg(ratio, 0, 'f', 2);
                }
            }
        }
        QCOMPARE(cards, 7);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    }

    // The page opens on the theme in use, not on "浅色主题" whatever it is.
    void theThemeInUseIsMarked()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> view =
            create(engine, QStringLiteral("qrc:/qt/qml/Marlow/shell/ThemeSelectionPage.qml"), false);
        QVERIFY(view);
        const auto markedCards = [&view] {
            QStringList marked;
            for (QObject *object : madeObjects(view.get())) {
                if (!object->property("second").isNull() && object->property("marked").toBool())
                    marked << object->property("text").toString();
            }
            return marked;
        };
        QCOMPARE(markedCards(), QStringList{QStringLiteral("浅色主题")});
        view->setProperty("currentTheme", QStringLiteral("ocean"));
        QCOMPARE(markedCards(), QStringList{QStringLiteral("深海蓝")});
    }

    // The word that confirms an account's deletion is sent upper-cased, so
    // it shows upper-cased as it is typed: a desktop keyboard takes no hint.
    void theDeletionWordShowsAsItIsSent()
    {
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(500, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<QObject> dialog =
            create(engine, QStringLiteral("qrc:/qt/qml/Marlow/shell/DeleteAccountDialog.qml"), false);
        QVERIFY(dialog);
        dialog->setProperty("parent", QVariant::fromValue(window.contentItem()));
        QVERIFY(QMetaObject::invokeMethod(dialog.get(), "open"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem *word = QmlTestSupport::findItem(window.contentItem(), QStringLiteral("delete_confirm_field"));
        QVERIFY(word);
        word->setProperty("text", QStringLiteral("DELETE"));
        const qreal upper = word->property("contentWidth").toReal();
        word->setProperty("text", QStringLiteral("delete"));
        QCOMPARE(word->property("contentWidth").toReal(), upper);
    }

    // The guestbook's picture viewer closes from the top right; the file
    // manager's gallery, which shares its pager, from the top left.
    void thePictureViewersCloseFromTheirSide_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("right");
        QTest::newRow("guestbook") << QStringLiteral("social/GuestbookImageViewer.qml") << true;
        QTest::newRow("file manager") << QStringLiteral("files/ImageViewerPage.qml") << false;
    }

    void thePictureViewersCloseFromTheirSide()
    {
        QFETCH(QString, view);
        QFETCH(bool, right);
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        QQuickWindow window;
        window.resize(420, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GuestbookImageViewerState viewer(QStringList{}, 0, [] {});
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Marlow/") + view));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(window.contentItem())},
             {QStringLiteral("dialog"), QVariant::fromValue<QObject *>(&viewer)},
             {QStringLiteral("appState"), QVariant::fromValue(&m_offline->state)}}));
        QVERIFY2(made, qPrintable(component.errorString()));
        if (auto *page = qobject_cast<QQuickItem *>(made.get())) {
            page->setParentItem(window.contentItem());
            page->setSize(window.size());
        } else {
            QVERIFY(QMetaObject::invokeMethod(made.get(), "open"));
            QTRY_VERIFY(made->property("opened").toBool());
        }
        QQuickItem *close = nullptr;
        QTRY_VERIFY((close = QmlTestSupport::findItem(window.contentItem(), QStringLiteral("imagePagerCloseButton"))));
        QTRY_VERIFY(close->width() > 0);
        const qreal centre = close->mapToScene(QPointF(close->width() / 2, 0)).x();
        QVERIFY2(right ? centre > window.width() * 0.75 : centre < window.width() * 0.25,
                 qPrintable(QStringLiteral("the close button stands at x %1 of %2").arg(centre).arg(window.width())));
    }

    // The file manager's gallery, paged on to another picture and then given
    // another size (the window resized): it lays itself out again. The rows
    // of its closed "信息" sheet, made anew for each picture, crashed Qt 6.4's
    // layout at the next change of width.
    void theGalleryTakesANewSizeAfterPaging()
    {
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        QQuickWindow window;
        window.resize(420, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QVariantList images{QVariantMap{{QStringLiteral("id"), 1},
                                              {QStringLiteral("original_name"), QStringLiteral("日落.png")},
                                              {QStringLiteral("file_path"), QStringLiteral("uploads/a.png")},
                                              {QStringLiteral("description"), QStringLiteral("海边")}},
                                  QVariantMap{{QStringLiteral("id"), 2},
                                              {QStringLiteral("original_name"), QStringLiteral("b.png")},
                                              {QStringLiteral("file_path"), QStringLiteral("uploads/b.png")}}};
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Marlow/files/ImageViewerPage.qml")));
        std::unique_ptr<QObject> made(
            component.createWithInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&m_offline->state)},
                                                   {QStringLiteral("images"), images}}));
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *page = qobject_cast<QQuickItem *>(made.get());
        QVERIFY(page);
        page->setParentItem(window.contentItem());
        page->setSize(window.size());
        QObject *state = nullptr;
        for (QObject *object : madeObjects(made.get()))
            if (object->inherits("ImageViewerPageState"))
                state = object;
        QVERIFY(state);
        QTRY_COMPARE(state->property("counterText").toString(), QStringLiteral("1 / 2"));
        for (const QSize size : {QSize(500, 900), QSize(420, 560)}) {
            QVERIFY(state->setProperty("currentIndex", state->property("currentIndex").toInt() == 0 ? 1 : 0));
            QTest::qWait(400); // the pager's move to it
            window.resize(size);
            page->setSize(size);
            QTRY_COMPARE(window.contentItem()->size(), QSizeF(size));
            QVERIFY(drawnAgain(&window));
        }
        // The picture shown stays through the resizes.
        QCOMPARE(state->property("counterText").toString(), QStringLiteral("1 / 2"));
    }

    // The chat background's tiles: the one whose colour is the stored one,
    // and only that one, is marked.
    void theChosenBackgroundTileIsMarked()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> view =
            create(engine, QStringLiteral("qrc:/qt/qml/Marlow/shell/ChatBackgroundPage.qml"), false);
        QVERIFY(view);
        auto *state = view->findChild<ChatBackgroundPageState *>();
        QVERIFY(state);
        const QVariantList presets = state->presets();
        QVERIFY(presets.size() > 2);
        state->choosePreset(2);
        QCOMPARE(state->valueText(), presets.at(2).toMap().value(QStringLiteral("hex")).toString());
        QStringList marked;
        int tiles = 0;
        for (QObject *object : madeObjects(view.get())) {
            if (!object->inherits("QQuickAbstractButton") || object->property("marked").isNull())
                continue;
            ++tiles;
            if (object->property("marked").toBool())
                marked << QmlTestSupport::accessibleName(qobject_cast<QQuickItem *>(object));
        }
        QCOMPARE(tiles, presets.size());
        QCOMPARE(marked, QStringList{presets.at(2).toMap().value(QStringLiteral("name")).toString()});
    }

    // The colour dialog in a narrow window: each kind's name is shown whole
    // on its tab, and the scroll bar stands beside the swatches, not over
    // the last of each row.
    void theColourDialogFitsANarrowWindow()
    {
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(420, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ColorPickerDialogState state(QColor::fromRgba(0xFF1E88E5));
        state.pickSwatch(0); // a shade row too: the content scrolls
        std::unique_ptr<QObject> dialog =
            create(engine, QStringLiteral("qrc:/qt/qml/Marlow/shell/ColorPickerDialog.qml"), false);
        QVERIFY(dialog);
        dialog->setProperty("dialog", QVariant::fromValue<QObject *>(&state));
        dialog->setProperty("parent", QVariant::fromValue(window.contentItem()));
        QVERIFY(QMetaObject::invokeMethod(dialog.get(), "open"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(drawnAgain(&window));
        int tabs = 0;
        QQuickItem *scrollBar = nullptr;
        QQuickItem *swatches = nullptr;
        const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (item->inherits("QQuickTabButton")) {
                auto *label = item->property("contentItem").value<QQuickItem *>();
                QVERIFY(label);
                ++tabs;
                QVERIFY2(label->property("contentWidth").toReal() <= label->width() + 0.5,
                         qPrintable(QStringLiteral("\"%1\" takes %2 of %3 px")
                                        .arg(label->property("text").toString())
                                        .arg(label->property("contentWidth").toReal())
                                        .arg(label->width())));
            }
            if (item->inherits("QQuickScrollBar") && item->isVisible())
                scrollBar = item;
            if (item->inherits("QQuickFlow") && !swatches)
                swatches = item;
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(window.contentItem());
        QCOMPARE(tabs, 3);
        QVERIFY(scrollBar && swatches);
        const QRectF bar = scrollBar->mapRectToScene(QRectF(0, 0, scrollBar->width(), scrollBar->height()));
        const QRectF flow = swatches->mapRectToScene(QRectF(0, 0, swatches->width(), swatches->height()));
        QVERIFY2(flow.right() <= bar.left() + 0.5,
                 qPrintable(QStringLiteral("swatches to %1, the bar from %2").arg(flow.right()).arg(bar.left())));
    }

    // The user's own bubble runs its gradient into the nearly square corner:
    // the corner is the colour of the bubble just above it, not a block of
    // the gradient's end (on a short bubble that was a patch of its own).
    void theOwnBubblesCornerContinuesItsGradient()
    {
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(engine, R"(
import QtQuick
import Marlow
Window {
    width: 420; height: 200; visible: true; color: "white"
    PrivateMessageBubble {
        width: parent.width; mine: true; messageText: "收到～"; time: "12:00"
        gradientStart: "red"; gradientEnd: "blue"
    }
}
)");
        QVERIFY(window);
        QVERIFY2(drawnAgain(window.get()), "the bubble was never drawn");
        QQuickItem *bubble = QmlTestSupport::findItem(window->contentItem(), QStringLiteral("messageBubble"));
        QVERIFY(bubble);
        const QImage shot = window->grabWindow();
        const qreal scale = shot.width() / qreal(window->width());
        const QRectF area = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
        // Inside the corner's square, and straight above it, 12 px in from the right.
        const int x = int((area.right() - 12) * scale);
        const QColor corner = shot.pixelColor(x, int((area.bottom() - 3) * scale));
        const QColor above = shot.pixelColor(x, int((area.bottom() - 24) * scale));
        QVERIFY2(qAbs(corner.red() - above.red()) <= 12 && qAbs(corner.blue() - above.blue()) <= 12,
                 qPrintable(QStringLiteral("corner %1, above it %2").arg(corner.name(), above.name())));
    }

    // A reaction chip draws its emoji from the colour face, as the picker
    // does: the heart (U+2764 U+FE0F) beside its count is red, not the
    // CJK face's black text heart.
    void reactionChipsDrawTheirEmojiInColour()
    {
        const QFont before = QGuiApplication::font();
        QFont font = before;
        font.setFamilies(
            {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
        QGuiApplication::setFont(font);
        const auto restore = qScopeGuard([&] { QGuiApplication::setFont(before); });
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(engine, R"(
import QtQuick
import Marlow
Window {
    width: 420; height: 360; visible: true; color: "white"
    StickyNoteCard {
        width: parent.width; tilt: 0; author: "小红"; content: "周末"
        reactions: [{ type: "love", emoji: "\u2764\uFE0F", count: 12 }]
    }
}
)");
        QVERIFY(window);
        QVERIFY2(drawnAgain(window.get()), "the card was never drawn");
        QQuickItem *chip = QmlTestSupport::findItem(window->contentItem(), QStringLiteral("reactionChip_love"));
        QVERIFY(chip);
        const QRectF area = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
        const QImage shot = window->grabWindow();
        const qreal scale = shot.width() / qreal(window->width());
        int red = 0;
        for (int y = int(area.top() * scale); y < int(area.bottom() * scale); ++y) {
            for (int x = int(area.left() * scale); x < int(area.right() * scale); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                red += pixel.red() > 170 && pixel.green() < 100 && pixel.blue() < 110;
            }
        }
        QVERIFY2(red >= 10, qPrintable(QStringLiteral("%1 red pixels in the chip").arg(red)));
    }

    // A reply under a note has its actions (delete one's own, report
    // another's) by press and hold or a right click, and by the keys: Tab
    // reaches the reply, Enter or the menu key opens them; a plain click
    // opens nothing.
    void aNotesReplyOpensItsActionsByKeys()
    {
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(engine, R"(
import QtQuick
import Marlow
Window {
    property var pressed: []
    width: 420; height: 420; visible: true; color: "white"
    StickyNoteCard {
        width: parent.width; tilt: 0; author: "小红"; content: "周末"
        replies: [{ author: "阿强", time: "10:00", content: "好啊" }, { author: "我", time: "10:05", content: "几点？" }]
        onReplyPressed: (replyIndex) => parent.Window.window.pressed = parent.Window.window.pressed.concat([replyIndex])
    }
}
)");
        QVERIFY(window);
        QVERIFY2(drawnAgain(window.get()), "the card was never drawn");
        QStringList reached;
        for (int step = 0; step < 6 && !reached.contains(QStringLiteral("我: 几点？")); ++step) {
            QTest::keyClick(window.get(), Qt::Key_Tab);
            reached << QmlTestSupport::accessibleName(window->activeFocusItem());
        }
        QVERIFY2(reached.contains(QStringLiteral("阿强: 好啊")), qPrintable(reached.join(QLatin1Char('|'))));
        QCOMPARE(reached.constLast(), QStringLiteral("我: 几点？"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTest::keyClick(window.get(), Qt::Key_Menu);
        QCOMPARE(window->property("pressed").toList(), (QVariantList{1, 1}));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(window->activeFocusItem()));
        QCOMPARE(window->property("pressed").toList().size(), 2);
    }

    // A message too long for its bubble offers its whole text to the keys
    // as to a tap: Tab reaches its preview, Enter opens the text. A short
    // one is no Tab stop.
    void aLongMessagesFullTextOpensByKeys()
    {
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(engine, R"(
import QtQuick
import QtQuick.Controls
import Marlow
Window {
    property var opened: []
    width: 480; height: 400; visible: true; color: "white"
    Column {
        width: parent.width
        Button { text: "前"; Accessible.name: text }
        MessageBubble {
            width: parent.width; showsText: true; text: "短消息"; previewText: text
        }
        MessageBubble {
            width: parent.width; showsText: true; offersFullText: true
            text: "第一行\n第二行\n第三行\n第四行"; previewText: text
            onFullTextRequested: (text) => parent.Window.window.opened = parent.Window.window.opened.concat([text])
        }
        Button { text: "后"; Accessible.name: text }
    }
}
)");
        QVERIFY(window);
        QVERIFY2(drawnAgain(window.get()), "the bubbles were never drawn");
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QCOMPARE(QmlTestSupport::accessibleName(window->activeFocusItem()), QStringLiteral("前"));
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QCOMPARE(QmlTestSupport::accessibleName(window->activeFocusItem()),
                 QStringLiteral("第一行\n第二行\n第三行\n第四行"));
        auto *ring = window->activeFocusItem()->findChild<QQuickItem *>(QStringLiteral("focusRing"));
        QVERIFY2(ring && ring->isVisible(), "the preview with the keys shows no ring");
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(window->property("opened").toStringList(),
                 QStringList{QStringLiteral("第一行\n第二行\n第三行\n第四行")});
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QCOMPARE(QmlTestSupport::accessibleName(window->activeFocusItem()), QStringLiteral("后"));
    }

    // A stack in a shown window of 420 by 760 with the view pushed on it, as
    // the window opens its pages; none, with the reason logged, when it fails.
    std::unique_ptr<QObject> openOnStack(QQmlEngine &engine, QQuickWindow &window, const QString &view)
    {
        QmlTestSupport::addModuleImportPath(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "StackView { function open(url, state) { push(url, { appState: state }) } }\n",
                          QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto *stack = qobject_cast<QQuickItem *>(made.get());
        if (!stack) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        window.resize(420, 760);
        stack->setParentItem(window.contentItem());
        stack->setSize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)
            || !QMetaObject::invokeMethod(stack, "open", Q_ARG(QVariant, QStringLiteral("qrc:/qt/qml/Marlow/") + view),
                                          Q_ARG(QVariant, QVariant::fromValue<QObject *>(&m_offline->state))))
            return nullptr;
        return made;
    }

    // A page that asks for typing first has the keys in its first field as
    // soon as it is opened: a keyboard user types with no click first.
    // The main page's is the chat's input.
    void formPagesTakeTheKeysWhenTheyOpen_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("field");
        QTest::newRow("sign-in") << QStringLiteral("shell/LoginPage.qml") << QStringLiteral("username_field");
        QTest::newRow("registration") << QStringLiteral("shell/RegisterPage.qml") << QStringLiteral("username_field");
        QTest::newRow("password reset") << QStringLiteral("shell/ResetPasswordPage.qml")
                                        << QStringLiteral("email_field");
        QTest::newRow("password change") << QStringLiteral("shell/ChangePasswordPage.qml")
                                         << QStringLiteral("old_password_field");
        // Signed in, the user types a message.
        QTest::newRow("main page") << QStringLiteral("shell/MainPage.qml") << QStringLiteral("chatInput");
        QTest::newRow("private chat") << QStringLiteral("social/ChatPage.qml") << QStringLiteral("chatInput");
    }

    void formPagesTakeTheKeysWhenTheyOpen()
    {
        QFETCH(QString, view);
        QFETCH(QString, field);
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QObject> stack = openOnStack(engine, window, view);
        QVERIFY(stack);
        QTRY_VERIFY(stack->property("currentItem").value<QObject *>());
        QTRY_VERIFY2(window.activeFocusItem() && window.activeFocusItem()->objectName() == field,
                     qPrintable(QStringLiteral("the focus is on %1")
                                    .arg(window.activeFocusItem() ? describe(window.activeFocusItem())
                                                                  : QStringLiteral("nothing"))));
    }

    // The picture pages' buttons: all as high as a form's button, each with
    // its icon, the reset ones outlined.
    void picturePagesButtonsShowTheirIcons_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("icon");
        const QString background = QStringLiteral("shell/ChatBackgroundPage.qml");
        const QString look = QStringLiteral("shell/AIAvatarPage.qml");
        QTest::newRow("own colour") << background << "customColorButton"
                                    << "palette";
        QTest::newRow("background picture") << background << "pickImageButton"
                                            << "add_photo_alternate";
        QTest::newRow("default background") << background << "resetBackgroundButton"
                                            << "refresh";
        QTest::newRow("own look") << look << "pickLookImageButton"
                                  << "add_photo_alternate";
        QTest::newRow("default look") << look << "resetLookButton"
                                      << "refresh";
    }

    void picturePagesButtonsShowTheirIcons()
    {
        QFETCH(QString, view);
        QFETCH(QString, button);
        QFETCH(QString, icon);
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QObject> stack = openOnStack(engine, window, view);
        QVERIFY(stack);
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = stack->property("currentItem").value<QQuickItem *>()) != nullptr);
        QQuickItem *control = nullptr;
        QTRY_VERIFY((control = QmlTestSupport::findItem(page, button)) != nullptr);
        QVERIFY2(drawnAgain(&window), "the page was never drawn");
        QCOMPARE(control->height(), 50.0);
        // Drawn in full: the style's buttons draw theirs inset.
        QCOMPARE(control->property("background").value<QQuickItem *>()->height(), 50.0);
        QStringList shown;
        const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
            if (QByteArray(item->metaObject()->className()).startsWith("MaterialIcon") && item->isVisible())
                shown << item->property("name").toString();
            for (QQuickItem *child : item->childItems())
                look(child);
        };
        look(control);
        QCOMPARE(shown, QStringList{icon});
    }

    void guideTakesTheKeysWhenItOpens()
    {
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QObject> made = openOnStack(engine, window, QStringLiteral("shell/UserGuidePage.qml"));
        QVERIFY(made);
        QQuickItem *stack = qobject_cast<QQuickItem *>(made.get());
        QQuickItem *scroller = nullptr;
        QTRY_VERIFY((scroller = madeItem(stack->property("currentItem").value<QObject *>(), "QQuickFlickable")));
        QVERIFY2(drawnAgain(&window), "the page was never drawn");
        const qreal end = scroller->property("contentHeight").toReal() - scroller->height();
        QVERIFY2(end > 0, "the guide is longer than its view");

        QTest::keyClick(&window, Qt::Key_End);
        QCOMPARE(scroller->property("contentY").toReal(), end);
    }

    void guideScrollsByKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("End") << QStringLiteral("top") << int(Qt::Key_End) << QStringLiteral("end");
        QTest::newRow("End at the end") << QStringLiteral("end") << int(Qt::Key_End) << QStringLiteral("end");
        QTest::newRow("Home") << QStringLiteral("end") << int(Qt::Key_Home) << QStringLiteral("top");
        QTest::newRow("Home at the top") << QStringLiteral("top") << int(Qt::Key_Home) << QStringLiteral("top");
        QTest::newRow("Page Down") << QStringLiteral("top") << int(Qt::Key_PageDown) << QStringLiteral("page");
        QTest::newRow("Page Down near the end")
            << QStringLiteral("end-step") << int(Qt::Key_PageDown) << QStringLiteral("end");
        QTest::newRow("Page Down at the end")
            << QStringLiteral("end") << int(Qt::Key_PageDown) << QStringLiteral("end");
        QTest::newRow("Page Up") << QStringLiteral("end") << int(Qt::Key_PageUp) << QStringLiteral("end-page");
        QTest::newRow("Page Up near the top") << QStringLiteral("step") << int(Qt::Key_PageUp) << QStringLiteral("top");
        QTest::newRow("Down") << QStringLiteral("top") << int(Qt::Key_Down) << QStringLiteral("step");
        QTest::newRow("Down at the end") << QStringLiteral("end") << int(Qt::Key_Down) << QStringLiteral("end");
        QTest::newRow("Up") << QStringLiteral("end") << int(Qt::Key_Up) << QStringLiteral("end-step");
        QTest::newRow("Up at the top") << QStringLiteral("top") << int(Qt::Key_Up) << QStringLiteral("top");
        QTest::newRow("another key") << QStringLiteral("step") << int(Qt::Key_A) << QStringLiteral("step");
    }

    void guideScrollsByKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        ShownGuide guide;
        showGuide(guide);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *scroller = guide.scroller;
        const qreal page = scroller->height();
        const qreal step = UserGuidePageState::kScrollStep;
        const qreal end = scroller->property("contentHeight").toReal() - page;
        QVERIFY2(end > page + step, "the guide is longer than a page and a step");
        const QHash<QString, qreal> at{{QStringLiteral("top"), 0},
                                       {QStringLiteral("step"), step},
                                       {QStringLiteral("page"), page},
                                       {QStringLiteral("end"), end},
                                       {QStringLiteral("end-step"), end - step},
                                       {QStringLiteral("end-page"), end - page}};

        QTest::keyClick(&guide.window, Qt::Key_Tab);
        QQuickItem *focused = guide.window.activeFocusItem();
        QVERIFY2(focused && focused->isAncestorOf(scroller) && !focused->isAncestorOf(guide.backArrow),
                 qPrintable(QStringLiteral("Tab from the back arrow went to %1")
                                .arg(focused ? describe(focused) : QStringLiteral("nothing"))));
        auto *ring = focused->findChild<QQuickItem *>(QStringLiteral("focusRing"));
        QVERIFY2(ring && ring->isVisible(), "the scrolling area shows no focus ring");

        scroller->setProperty("contentY", at.value(from));
        QTest::keyClick(&guide.window, Qt::Key(key));
        const qreal shown = scroller->property("contentY").toReal();
        QVERIFY2(qAbs(shown - at.value(to)) < 0.5,
                 qPrintable(QStringLiteral("at %1, %2 px; %3 is %4 px (end %5, page %6)")
                                .arg(to)
                                .arg(shown)
                                .arg(to)
                                .arg(at.value(to))
                                .arg(end)
                                .arg(page)));
    }
};

QTEST_MAIN(TestQmlViews)
#include "tst_qml_views.moc"
