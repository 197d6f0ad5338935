/*
 * Builds the routes to the chat, social centre and sticky-note composer pages, each pairing a page
 * name with its view's resource URL and, where the page needs them, named values such as the
 * friend's id.
 */
#include "social_routes.h"

namespace SocialRoutes {

namespace {

QUrl view(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Marlow/social/") + QString::fromLatin1(file));
}

} // namespace

Route chatPage(qint64 friendId, const QString &friendName)
{
    return {QStringLiteral("ChatPage"),
            view("ChatPage.qml"),
            {{QStringLiteral("friendId"), friendId}, {QStringLiteral("friendName"), friendName}}};
}

Route socialCenterPage()
{
    return {QStringLiteral("SocialCenterPage"), view("SocialCenterPage.qml"), {}};
}

Route postStickyNotePage(qint64 ownerId)
{
    return {
        QStringLiteral("PostStickyNotePage"), view("PostStickyNotePage.qml"), {{QStringLiteral("ownerId"), ownerId}}};
}

} // namespace SocialRoutes
