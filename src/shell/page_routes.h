#pragma once

#include "core/user.h"
#include "ui/navigator.h"

#include <QString>

// The pages of the client as routes. A page whose view is not built yet
// gives a route that the navigator refuses (RouteError).
namespace PageRoutes {

Route loginPage();
Route mainPage(const User &user);
Route registerPage();
Route resetPasswordPage();
Route fileManagerPage();
Route socialCenterPage();
Route userGuidePage();
Route chatPage(qint64 friendId, const QString &friendName);
// The pages the settings open.
Route profilePage(const User &user);
Route assistantLookPage();
// `currentTheme`: the key the profile holds, marked until a save.
Route themeSelectionPage(const QString &currentTheme = QString());
Route chatBackgroundPage();
Route changePasswordPage();

// The view of a page of the module, e.g. "shell/MainPage.qml".
QUrl viewUrl(const QString &file);

} // namespace PageRoutes
