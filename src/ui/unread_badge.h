#pragma once

#include <QString>
#include <QtGlobal>

// The text of an unread badge (UnreadBadge.qml hides an empty one), one rule
// for the drawer, the chat page's menu and the friend cards.
namespace UnreadBadge {

// Nothing at 0 (or below), the count up to 99, "99+" above.
QString text(qint64 count);

} // namespace UnreadBadge
