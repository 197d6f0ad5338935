#include "desktop_keys.h"

#include "input_kind.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

bool unmodified(const QKeyEvent &key)
{
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isEnter(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Tab or Shift+Tab alone: which way it goes; none for any other key.
std::optional<bool> tabForward(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers others = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (others != Qt::NoModifier)
        return std::nullopt;
    if (key.key() == Qt::Key_Backtab)
        return false;
    if (key.key() == Qt::Key_Tab)
        return !(key.modifiers() & Qt::ShiftModifier);
    return std::nullopt;
}

bool takesTab(const QQuickItem *item)
{
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled();
}

// The first (or last) control Tab stops at in `item`, itself included, in
// the order of its children.
QQuickItem *tabStopIn(QQuickItem *item, bool first)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    if (first && takesTab(item))
        return item;
    QList<QQuickItem *> children = item->childItems();
    if (!first)
        std::reverse(children.begin(), children.end());
    for (QQuickItem *child : std::as_const(children)) {
        if (QQuickItem *stop = tabStopIn(child, first))
            return stop;
    }
    return !first && takesTab(item) ? item : nullptr;
}

// A row of a list view holding `item`, with its view; none outside one.
std::pair<QQuickItem *, QQuickItem *> listRowOf(QQuickItem *item)
{
    for (QQuickItem *up = item; up && up->parentItem(); up = up->parentItem()) {
        QQuickItem *content = up->parentItem();
        QQuickItem *view = content->parentItem();
        if (view && view->inherits("QQuickItemView") && view->property("contentItem").value<QQuickItem *>() == content)
            return {up, view};
    }
    return {nullptr, nullptr};
}

int rowIndexOf(QQuickItem *view, QQuickItem *row)
{
    int index = -1;
    const QPointF middle(row->x() + row->width() / 2, row->y() + row->height() / 2);
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, middle.x()),
                              Q_ARG(qreal, middle.y()));
    return index;
}

QQuickItem *rowAt(QQuickItem *view, int index)
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

} // namespace

void DesktopKeys::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    m_pressed.clear();
    forgetDropped();
    m_focused = window ? window->activeFocusItem() : nullptr;
    if (window) {
        window->installEventFilter(this);
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &DesktopKeys::focusMoved);
    }
    emit windowChanged();
}

bool DesktopKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    const InputKind kind = inputKindOf(event->type());
    if (kind != InputKind::Other)
        m_keysUsedLast = kind == InputKind::Keys;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyRelease)
        return releaseButton(key);
    if (tabOnFromDropped(key))
        return true;
    QQuickItem *focused = m_window->activeFocusItem();
    if (focused && tabAlongList(focused, key))
        return true;
    if (!focused || !unmodified(key))
        return false;
    return leaveTextArea(focused, key) || pressButton(focused, key);
}

bool DesktopKeys::tabAlongList(QQuickItem *focused, const QKeyEvent &key)
{
    const std::optional<bool> forward = tabForward(key);
    if (!forward)
        return false;
    const auto [row, view] = listRowOf(focused);
    if (!row)
        return false;
    // Within the row the chain's order holds.
    QQuickItem *next = focused->nextItemInFocusChain(*forward);
    if (next && (next == row || row->isAncestorOf(next)))
        return false;
    // A list makes only the rows in view and near it, in the order they
    // come into view, which the chain follows: the row next by index is
    // brought into view, which makes it, and takes the keys.
    const int index = rowIndexOf(view, row);
    const int target = index + (*forward ? 1 : -1);
    if (index < 0 || target < 0 || target >= view->property("count").toInt())
        return leaveList(focused, view, *forward);
    constexpr int kContain = 4; // ItemView.Contain
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, kContain));
    QQuickItem *targetRow = rowAt(view, target);
    QQuickItem *stop = targetRow ? tabStopIn(targetRow, *forward) : nullptr;
    if (!stop)
        return false;
    stop->forceActiveFocus(*forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool DesktopKeys::leaveList(QQuickItem *focused, QQuickItem *view, bool forward)
{
    // Past the first or the last row the chain goes on outside the rows,
    // over any row it would meet out of its order.
    QQuickItem *next = focused;
    for (int guard = 0; guard < 10'000; ++guard) {
        next = next->nextItemInFocusChain(forward);
        if (!next || next == focused)
            return false;
        const auto [row, rowView] = listRowOf(next);
        if (rowView != view || rowIndexOf(view, row) < 0) {
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool DesktopKeys::leaveTextArea(QQuickItem *focused, const QKeyEvent &key)
{
    // A read-only text leaves Tab to the window already.
    if (key.key() != Qt::Key_Tab || !focused->inherits("QQuickTextEdit") || focused->property("readOnly").toBool())
        return false;
    // The chain stays inside an open dialog: the style's popups fence it.
    QQuickItem *next = focused->nextItemInFocusChain(true);
    if (next && next != focused)
        next->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

bool DesktopKeys::pressButton(QQuickItem *focused, const QKeyEvent &key)
{
    if (!isEnter(key) || !focused->inherits("QQuickAbstractButton") || focused->property("checkable").toBool()
        || !focused->isEnabled())
        return false;
    // The button is pressed and let go as by Space, so it looks pressed while
    // the key is held and clicks once, on the release.
    if (!key.isAutoRepeat() && !m_pressed) {
        m_pressed = focused;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_window, &space);
    }
    return true;
}

void DesktopKeys::focusMoved()
{
    QQuickItem *now = m_window ? m_window->activeFocusItem() : nullptr;
    const QPointer<QQuickItem> was = std::exchange(m_focused, now);
    disconnect(m_hidden);
    if (now)
        m_hidden = connect(now, &QQuickItem::visibleChanged, this, [this, item = QPointer<QQuickItem>(now)] {
            if (item && !item->isVisible())
                QMetaObject::invokeMethod(
                    this, [this, item] { dropKeysOfHidden(item); }, Qt::QueuedConnection);
        });
    if (m_dropped && !keysAreWhereDropped())
        forgetDropped();
    // Keys handed to a control while the keyboard is in use (by a drawer or
    // page closed by keys, by a control enabled again) show where they are,
    // as Tab's do: Qt hands them over as from no key, so no ring showed.
    if (now && now != was && m_keysUsedLast)
        QMetaObject::invokeMethod(
            this, [this, shown = QPointer<QQuickItem>(now)] { showKeysOn(shown); }, Qt::QueuedConnection);
    // Qt hands the keys of a control disabled under them to its focus scope.
    const bool droppedByDisabling =
        was && was != now && !was->isEnabled() && was->isVisible() && (!now || now->isAncestorOf(was));
    if (!droppedByDisabling || !m_keysUsedLast)
        return;
    forgetDropped();
    m_dropped = was;
    m_droppedTo = now;
    m_enabledAgain = connect(was, &QQuickItem::enabledChanged, this, &DesktopKeys::takeKeysBack);
}

void DesktopKeys::dropKeysOfHidden(QQuickItem *hidden)
{
    if (!hidden || !m_window || m_window->activeFocusItem() != hidden || hidden->isVisible())
        return;
    // A page pushed over, a dialog or drawer closed: its keys wait for its
    // return, or the dialog host hands them back.
    QQuickItem *holder = hidden->parentItem();
    while (holder && !holder->inherits("QQuickPage") && !holder->inherits("QQuickPopupItem")
           && holder != m_window->contentItem())
        holder = holder->parentItem();
    if (!holder || !holder->isVisible())
        return;
    // Qt 6.4 leaves the keys on a hidden control, where Space still presses
    // it. They go up to the nearest shown focus scope, as a disabled
    // control's do.
    for (QQuickItem *item = hidden; item && !item->isVisible(); item = item->parentItem())
        if (item->hasFocus())
            item->setFocus(false);
    if (!m_keysUsedLast)
        return;
    forgetDropped();
    m_dropped = hidden;
    m_droppedTo = m_window->activeFocusItem();
    m_enabledAgain = connect(hidden, &QQuickItem::visibleChanged, this, &DesktopKeys::takeKeysBack);
}

bool DesktopKeys::keysAreWhereDropped() const
{
    return m_window && m_window->activeFocusItem() == m_droppedTo.data();
}

bool DesktopKeys::tabOnFromDropped(const QKeyEvent &key)
{
    const bool forward = key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier);
    const bool backward = key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && !forward);
    if ((!forward && !backward) || !m_dropped || !keysAreWhereDropped())
        return false;
    QQuickItem *next = m_dropped->nextItemInFocusChain(forward);
    forgetDropped();
    if (!next)
        return false;
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DesktopKeys::showKeysOn(QQuickItem *control)
{
    if (!control || !m_window || m_window->activeFocusItem() != control || !m_keysUsedLast)
        return;
    const QVariant reason = control->property("focusReason");
    if (!reason.isValid())
        return;
    switch (Qt::FocusReason(reason.toInt())) {
    case Qt::OtherFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason: control->setProperty("focusReason", int(Qt::TabFocusReason)); break;
    default: break;
    }
}

void DesktopKeys::takeKeysBack()
{
    if (!m_dropped || !m_dropped->isEnabled() || !m_dropped->isVisible())
        return;
    const QPointer<QQuickItem> disabled = m_dropped;
    const bool nowhere = keysAreWhereDropped();
    forgetDropped();
    if (nowhere && disabled->isVisible())
        disabled->forceActiveFocus(Qt::TabFocusReason);
}

void DesktopKeys::forgetDropped()
{
    disconnect(m_enabledAgain);
    m_dropped.clear();
    m_droppedTo.clear();
}

bool DesktopKeys::releaseButton(const QKeyEvent &key)
{
    if (!isEnter(key) || !m_pressed)
        return false;
    if (key.isAutoRepeat())
        return true;
    const QPointer<QQuickItem> pressed = std::exchange(m_pressed, nullptr);
    // Let go only where it was pressed: a focus moved meanwhile cancels.
    if (pressed && pressed == m_window->activeFocusItem()) {
        QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_window, &space);
    }
    return true;
}
