#pragma once

#include "ui/navigator.h"

#include <QString>

// The social pages as routes: the private chat with one friend, and the social centre.
namespace SocialRoutes {

Route chatPage(qint64 friendId, const QString &friendName);
Route socialCenterPage();

} // namespace SocialRoutes
