#pragma once

#include "ui/navigator.h"

#include <QString>

// The social pages as routes: the private chat with one friend, the social
// centre, and the sticky-note composer.
namespace SocialRoutes {

Route chatPage(qint64 friendId, const QString &friendName);
Route socialCenterPage();
// The sticky-note composer for the wall of `ownerId`; it closes with true after a post.
Route postStickyNotePage(qint64 ownerId);

} // namespace SocialRoutes
