/*
 * Decides from the window's active focus item whether a page may take the keyboard focus.
 */
#include "page_keys.h"

#include <QQuickItem>
#include <QQuickWindow>

bool PageKeys::areNowhere(const QQuickItem *page)
{
    const QQuickWindow *window = page ? page->window() : nullptr;
    // Without a window the focus cannot be known, so the page takes nothing.
    if (!window)
        return false;
    const QQuickItem *focused = window->activeFocusItem();
    return !focused || !focused->isVisible() || focused == page || focused->isAncestorOf(page);
}
