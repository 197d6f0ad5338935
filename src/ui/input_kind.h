#pragma once

#include <QEvent>

// Which hand a window's event comes from, for the habits that differ
// between keyboard and mouse users (rings, following the focus).
enum class InputKind { Other, Keys, Pointer };

// Under X a click's press can reach the window's items before its filters,
// so the release of each click counts as the pointer's too.
constexpr InputKind inputKindOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress: return InputKind::Keys;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Wheel: return InputKind::Pointer;
    default: return InputKind::Other;
    }
}
