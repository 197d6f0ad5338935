/*
 * Builds routes as plain values made of a page name, a view address and the properties the view
 * starts with. Nothing is opened here; the caller hands the route to a navigator. The social
 * centre and chat routes come from SocialRoutes.
 */
#include "page_routes.h"

#include "social/social_routes.h"

namespace PageRoutes {

// The prefix already ends in a slash, so `file` is relative to the module and has no leading one.
QUrl viewUrl(const QString &file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Marlow/") + file);
}

Route loginPage()
{
    return {QStringLiteral("LoginPage"), viewUrl(QStringLiteral("shell/LoginPage.qml")), {}};
}

// The user travels in a QVariant under "user", the name of the property that MainPageState
// exposes; the two names have to stay the same.
Route mainPage(const User &user)
{
    return {QStringLiteral("MainPage"),
            viewUrl(QStringLiteral("shell/MainPage.qml")),
            {{QStringLiteral("user"), QVariant::fromValue(user)}}};
}

Route registerPage()
{
    return {QStringLiteral("RegisterPage"), viewUrl(QStringLiteral("shell/RegisterPage.qml")), {}};
}

Route resetPasswordPage()
{
    return {QStringLiteral("ResetPasswordPage"), viewUrl(QStringLiteral("shell/ResetPasswordPage.qml")), {}};
}

Route fileManagerPage()
{
    return {QStringLiteral("FileManagerPage"), viewUrl(QStringLiteral("files/FileManagerPage.qml")), {}};
}

Route socialCenterPage()
{
    return SocialRoutes::socialCenterPage();
}

Route userGuidePage()
{
    return {QStringLiteral("UserGuidePage"), viewUrl(QStringLiteral("shell/UserGuidePage.qml")), {}};
}

Route chatPage(qint64 friendId, const QString &friendName)
{
    return SocialRoutes::chatPage(friendId, friendName);
}

Route profilePage(const User &user)
{
    return {QStringLiteral("ProfilePage"),
            viewUrl(QStringLiteral("shell/ProfilePage.qml")),
            {{QStringLiteral("user"), QVariant::fromValue(user)}}};
}

Route assistantLookPage()
{
    return {QStringLiteral("AIAvatarPage"), viewUrl(QStringLiteral("shell/AIAvatarPage.qml")), {}};
}

// The key is passed on even when it is empty, as with the default argument.
Route themeSelectionPage(const QString &currentTheme)
{
    return {QStringLiteral("ThemeSelectionPage"),
            viewUrl(QStringLiteral("shell/ThemeSelectionPage.qml")),
            {{QStringLiteral("currentTheme"), currentTheme}}};
}

Route chatBackgroundPage()
{
    return {QStringLiteral("ChatBackgroundPage"), viewUrl(QStringLiteral("shell/ChatBackgroundPage.qml")), {}};
}

Route changePasswordPage()
{
    return {QStringLiteral("ChangePasswordPage"), viewUrl(QStringLiteral("shell/ChangePasswordPage.qml")), {}};
}

} // namespace PageRoutes
