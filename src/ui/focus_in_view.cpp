/*
 * Scrolls the Flickables around a newly focused item when the last input was a key. The event
 * filter notes the kind of each input and lets the event pass, and each change of the window's
 * focus item then runs follow(). For both axes of each Flickable, positionShowing() works out the
 * new position, or none when nothing should move.
 */
#include "focus_in_view.h"

#include "input_kind.h"

#include <QQuickItem>
#include <algorithm>

void FocusInView::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    QObject::disconnect(m_connection);
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // What was used last in the old window says nothing about the new one.
    m_keyboardLast = false;
    if (window) {
        m_connection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusInView::follow);
        window->installEventFilter(this);
    }
    emit windowChanged();
}

bool FocusInView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        const InputKind kind = inputKindOf(event->type());
        if (kind != InputKind::Other)
            m_keyboardLast = kind == InputKind::Keys;
    }
    return false;
}

std::optional<qreal> FocusInView::positionShowing(qreal start, qreal end, qreal position, qreal extent, qreal lowest,
                                                  qreal highest)
{
    // The margin is needed on both sides: an item 390 long in a view of 400 needs 406, so it moves
    // nothing.
    if (extent <= 0 || end - start + 2 * kMargin > extent)
        return std::nullopt;
    qreal wanted = position;
    // An item from 500 to 540 in a view of 400 at position 0 ends past 392, so the view moves to
    // 540 - 400 + 8 = 148.
    if (start < position + kMargin)
        wanted = start - kMargin;
    else if (end > position + extent - kMargin)
        wanted = end - extent + kMargin;
    // Content shorter than the view puts highest below lowest, and std::clamp needs its bounds in
    // order.
    wanted = std::clamp(wanted, lowest, std::max(lowest, highest));
    if (qAbs(wanted - position) < 0.5) // already there, to the pixel
        return std::nullopt;
    return wanted;
}

void FocusInView::follow()
{
    // Only the keyboard's walk is followed: a focus that moves after a
    // click (its row deleted, handed back by a closing dialog) would scroll
    // the page away from where the user is reading.
    if (!m_keyboardLast)
        return;
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    if (!focused || focused == m_window->contentItem())
        return;
    // Goes from the inside out, so an outer Flickable measures the item where the inner scroll has
    // just put it.
    for (QQuickItem *around = focused->parentItem(); around; around = around->parentItem()) {
        if (!around->inherits("QQuickFlickable"))
            continue;
        auto *content = around->property("contentItem").value<QQuickItem *>();
        // An item beside the content, such as an attached scroll bar, does not move with it, so
        // scrolling could not bring it into view.
        if (!content || !content->isAncestorOf(focused))
            continue;
        const QRectF shown = focused->mapRectToItem(content, focused->boundingRect());
        const qreal originY = around->property("originY").toReal();
        const qreal originX = around->property("originX").toReal();
        const qreal topMargin = around->property("topMargin").toReal();
        const qreal bottomMargin = around->property("bottomMargin").toReal();
        const qreal leftMargin = around->property("leftMargin").toReal();
        const qreal rightMargin = around->property("rightMargin").toReal();
        const qreal contentHeight = around->property("contentHeight").toReal();
        const qreal contentWidth = around->property("contentWidth").toReal();
        // Each axis scrolls within [origin - margin, origin + size + margin - view].
        if (const auto y =
                positionShowing(shown.top(), shown.bottom(), around->property("contentY").toReal(), around->height(),
                                originY - topMargin, originY + contentHeight + bottomMargin - around->height()))
            around->setProperty("contentY", *y);
        if (const auto x =
                positionShowing(shown.left(), shown.right(), around->property("contentX").toReal(), around->width(),
                                originX - leftMargin, originX + contentWidth + rightMargin - around->width()))
            around->setProperty("contentX", *x);
    }
}
