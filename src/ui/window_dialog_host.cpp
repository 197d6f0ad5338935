#include "window_dialog_host.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStyleHints>
#include <QTimer>
#include <utility>

void WindowDialogHost::setWindow(QQuickWindow *window)
{
    m_window = window;
    // Made now, it has seen the press that asks for the first dialog.
    if (window)
        DialogStack::of(window);
}

bool WindowDialogHost::canOpen() const
{
    return m_window && m_window->contentItem() && qmlEngine(m_window);
}

QCoro::Task<std::optional<QVariant>> WindowDialogHost::open(QUrl view, QString stateProperty,
                                                            std::unique_ptr<DialogState> state, QVariantMap properties)
{
    if (!state)
        throw DialogError("a dialog needs its state");
    if (!canOpen())
        throw DialogError("no window for the dialog " + view.toString().toStdString());
    const std::shared_ptr<DialogAnswer> answer = state->answer();
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    properties.insert(stateProperty, QVariant::fromValue<QObject *>(state.get()));
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(m_window->contentItem()));

    QQmlComponent component(qmlEngine(m_window), view);
    const std::string name = view.toString().toStdString();
    // Qt 6.4 crashes making an object of a component that did not load.
    if (!component.isReady())
        throw DialogError("dialog " + name + ": " + component.errorString().toStdString());
    QObject *dialog = component.createWithInitialProperties(properties);
    if (!dialog || component.isError()) {
        // An initial property the view lacks still gives an object.
        delete dialog;
        throw DialogError("dialog " + name + ": " + component.errorString().toStdString());
    }
    const QMetaObject *meta = dialog->metaObject();
    if (meta->indexOfSignal("closed()") < 0 || meta->indexOfMethod("open()") < 0) {
        delete dialog;
        throw DialogError("dialog " + name + " has no open() and closed()");
    }
    // From here the dialog owns the state; the window owns the dialog, so a
    // closing window ends both, and the state's end answers for it.
    DialogState *owned = state.release();
    owned->setParent(dialog);
    dialog->setParent(m_window);
    auto *closing = new ClosingDialog(dialog, owned, m_window);
    // A view that starts the keys on one of its controls rings it for a keyboard user.
    if (meta->indexOfProperty("askedByKeys") >= 0)
        dialog->setProperty("askedByKeys", closing->openerRinged());
    QObject::connect(dialog, SIGNAL(closed()), closing, SLOT(viewClosed()));
    if (meta->indexOfSignal("opened()") >= 0)
        QObject::connect(dialog, SIGNAL(opened()), closing, SLOT(viewOpened()));
    if (m_observer)
        m_observer(dialog);
    DialogStack::of(m_window)->push(dialog);
    // Opened once the press, tap or key that asked for it is delivered: a
    // popup opened in the middle of that delivery misses Escape, or leaves
    // a grab that eats the next click once it is closed. A state answered
    // meanwhile (a newer sheet took its place) never shows.
    QTimer::singleShot(0, dialog, [dialog, closing, asked = QPointer<DialogState>(owned)] {
        if (!asked || asked->answered())
            closing->viewClosed();
        else
            QMetaObject::invokeMethod(dialog, "open");
    });
    // Nothing of the host is touched after this wait.
    co_return co_await awaitDialogAnswer(answer);
}

DialogStack *DialogStack::of(QQuickWindow *window)
{
    auto *stack = window->findChild<DialogStack *>(QString(), Qt::FindDirectChildrenOnly);
    return stack ? stack : new DialogStack(window);
}

DialogStack::DialogStack(QQuickWindow *window)
    : QObject(window)
{
    // The application's filter: an open popup's own filter on the window
    // takes the presses before any installed earlier.
    QCoreApplication::instance()->installEventFilter(this);
}

bool DialogStack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (dropsPress(static_cast<QMouseEvent *>(event)->timestamp())) {
            m_dropRelease = true;
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease: return std::exchange(m_dropRelease, false);
    default: return false;
    }
}

bool DialogStack::dropsPress(quint64 timestamp)
{
    const std::optional<quint64> previous = std::exchange(m_lastPress, timestamp);
    m_entries.removeIf([](const Entry &entry) { return !entry.dialog; });
    if (m_entries.isEmpty() || !m_askingPress || !previous)
        return false;
    const auto interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (timestamp < *m_askingPress || timestamp - *previous >= interval) {
        m_askingPress.reset();
        return false;
    }
    return true;
}

void DialogStack::push(QObject *dialog)
{
    m_askingPress = m_lastPress;
    const bool modal = dialog->property("modal").toBool();
    // Written once, the dimming no longer follows the modality.
    if (modal && dialog->metaObject()->indexOfProperty("dim") >= 0)
        dialog->setProperty("dim", dialog->property("dim"));
    m_entries.append({dialog, modal});
    restack();
}

void DialogStack::remove(QObject *dialog)
{
    m_entries.removeIf([dialog](const Entry &entry) { return entry.dialog == dialog; });
    restack();
}

void DialogStack::restack()
{
    m_entries.removeIf([](const Entry &entry) { return !entry.dialog; });
    for (qsizetype at = 0; at < m_entries.size(); ++at) {
        const Entry &entry = m_entries.at(at);
        if (entry.modal)
            entry.dialog->setProperty("modal", at == m_entries.size() - 1);
    }
}

namespace {

// The controls of the tree that show the pointer over them.
void collectHovered(QQuickItem *item, QList<QPointer<QQuickItem>> &hovered)
{
    if (item->inherits("QQuickControl") && item->property("hovered").toBool())
        hovered.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectHovered(child, hovered);
}

} // namespace

ClosingDialog::ClosingDialog(QObject *dialog, DialogState *state, QQuickWindow *window)
    : QObject(dialog)
    , m_state(state)
    , m_window(window)
    , m_opener(window ? window->activeFocusItem() : nullptr)
    , m_openerRinged(m_opener && m_opener->property("visualFocus").toBool())
{
    if (window && window->contentItem())
        collectHovered(window->contentItem(), m_hovered);
}

void ClosingDialog::unhoverOpeners()
{
    // The window tells a control the pointer is on it again at its next move.
    for (const QPointer<QQuickItem> &control : std::as_const(m_hovered)) {
        if (!control || !control->property("hovered").toBool())
            continue;
        QHoverEvent left(QEvent::HoverLeave, QPointF(), QPointF(), QPointF());
        QCoreApplication::sendEvent(control, &left);
    }
    m_hovered.clear();
}

void ClosingDialog::giveFocusBack()
{
    if (!m_window || !m_opener || m_opener->window() != m_window || !m_opener->isVisible() || !m_opener->isEnabled())
        return;
    // Only where nothing else took the keys meanwhile (a page opened by the
    // answer, a dialog still open above): Qt leaves them on no item, on the
    // window's content (an ApplicationWindow's own), or on a scope the
    // opener lies in.
    QQuickItem *focused = m_window->activeFocusItem();
    bool nowhere = !focused || focused == m_opener || focused == m_window->contentItem()
                   || focused == m_window->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *scope = m_opener->parentItem(); scope && !nowhere; scope = scope->parentItem())
        nowhere = scope == focused;
    if (!nowhere)
        return;
    const Qt::FocusReason reason = m_openerRinged ? Qt::TabFocusReason : Qt::OtherFocusReason;
    if (focused != m_opener)
        m_opener->forceActiveFocus(reason);
    else if (m_openerRinged && m_opener->metaObject()->indexOfProperty("focusReason") >= 0)
        m_opener->setProperty("focusReason", int(reason));
}

void ClosingDialog::viewOpened()
{
    auto *content = parent()->property("contentItem").value<QQuickItem *>();
    QQuickItem *popup = content;
    while (popup && !popup->inherits("QQuickPopupItem"))
        popup = popup->parentItem();
    if (!m_window || !popup)
        return;
    // A view that starts the keys on a control of its own keeps it, and one
    // that takes none (a banner) leaves them in the page; one that leaves
    // them on itself, where Space and Return do nothing, starts them on its
    // first choice.
    QQuickItem *focused = m_window->activeFocusItem();
    if (!focused || (focused != popup && focused != content))
        return;
    QQuickItem *first = popup->nextItemInFocusChain(true);
    // A sheet's own "关闭" comes before its choices, but is not one.
    if (first && first->objectName() == QLatin1String("sheetCloseButton")) {
        QQuickItem *next = first->nextItemInFocusChain(true);
        if (next && next != first && next != popup && popup->isAncestorOf(next))
            first = next;
    }
    if (first && first != popup && popup->isAncestorOf(first))
        first->forceActiveFocus(m_openerRinged ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void ClosingDialog::viewClosed()
{
    if (m_window)
        DialogStack::of(m_window)->remove(parent());
    giveFocusBack();
    unhoverOpeners();
    // The view's own handler has already dismissed it: a busy state holds
    // that dismissal until its call ends, and its answer ends the state.
    DialogState *state = m_state.data();
    if (state && state->busy() && !state->answered() && m_window) {
        state->setParent(m_window);
        QObject::connect(state, &DialogState::answeredChanged, state, &QObject::deleteLater);
    }
    parent()->deleteLater();
}
