#include "desktop_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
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

} // namespace

void DesktopKeys::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_pressed.clear();
    if (window)
        window->installEventFilter(this);
    emit windowChanged();
}

bool DesktopKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyRelease)
        return releaseButton(key);
    QQuickItem *focused = m_window->activeFocusItem();
    if (!focused || !unmodified(key))
        return false;
    return leaveTextArea(focused, key) || pressButton(focused, key);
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
