/*
 * Shows the waiting friend requests in a dialog and carries each accept or reject back to the
 * friends page. openFriendRequests hands the state a copy of the page's requests and a callback
 * into the page's answerFriendRequest, and show passes that state to the window's dialog host.
 * Both buttons run respond, which awaits the callback and finishes the dialog when it reports
 * success. The page is held weakly, so the sheet may outlive it.
 */
#include "friend_requests_sheet.h"

#include "core/api_service.h"
#include "core/async.h"
#include "core/theme_palette.h"
#include "friends_page_state.h"
#include "social_records.h"

#include <QVariantMap>

namespace {

// Lets the callback in openFriendRequests stay an ordinary function that returns a task. Were it a
// coroutine itself, its capture would have to live as long as the task.
QCoro::Task<bool> notAnswered()
{
    co_return false;
}

} // namespace

FriendRequestsSheetState::FriendRequestsSheetState(QList<QJsonObject> requests, const ApiService *api, Answer answer,
                                                   QObject *parent)
    : DialogState(nullptr, parent)
    , m_requests(std::move(requests))
    , m_api(api)
    , m_answer(std::move(answer))
{}

// Builds a new list from the stored records at each call, with a substitute for each missing
// field, so QML never meets an undefined value.
QVariantList FriendRequestsSheetState::requests() const
{
    QVariantList list;
    for (const QJsonObject &request : m_requests) {
        const std::optional<QString> name = social::optionalText(request, QStringLiteral("username"));
        const std::optional<QString> avatar = social::optionalText(request, QStringLiteral("avatar_url"));
        // Without a name the card reads "未知用户" but its initial comes from "U". The avatar needs
        // both the service and a path, or else its address is empty.
        list.append(QVariantMap{{QStringLiteral("id"), social::idOf(request, QStringLiteral("id")).value_or(0)},
                                {QStringLiteral("name"), name.value_or(QStringLiteral("未知用户"))},
                                {QStringLiteral("initial"), social::avatarInitial(name.value_or(QStringLiteral("U")))},
                                {QStringLiteral("avatarUrl"),
                                 (m_api && avatar ? m_api->fullAvatarUrl(avatar) : std::nullopt).value_or(QString())},
                                {QStringLiteral("requestedAt"),
                                 social::optionalText(request, QStringLiteral("requested_at")).value_or(QString())}});
    }
    return list;
}

QColor FriendRequestsSheetState::avatarColor() const
{
    // The light palette whatever theme the user has, since the sheet isn't told the page's theme.
    return ThemePalette::forKey(QStringLiteral("light")).primary;
}

void FriendRequestsSheetState::accept(qint64 friendshipId)
{
    runDetached(respond(friendshipId, true), QStringLiteral("FriendRequests.accept"));
}

void FriendRequestsSheetState::reject(qint64 friendshipId)
{
    runDetached(respond(friendshipId, false), QStringLiteral("FriendRequests.reject"));
}

QCoro::Task<> FriendRequestsSheetState::respond(qint64 friendshipId, bool accept)
{
    QPointer<FriendRequestsSheetState> self(this);
    // One answer at a time, and none once the sheet answered: a second tap
    // while it runs, or while it closes, sends nothing.
    if (!m_answer || busy() || answered())
        co_return;
    // A copy in the coroutine's own frame: the function being awaited must stay alive even if the
    // sheet, and m_answer with it, is destroyed meanwhile.
    const Answer answer = m_answer;
    DialogCall call(*this);
    const bool done = co_await answer(friendshipId, accept);
    if (self && done)
        finish(true);
}

void WindowFriendRequestsSheet::openFriendRequests(FriendsPageState &page)
{
    // Asked before any state is built, so a tap the host can't serve just ends here.
    if (!m_host->canOpen())
        return;
    QPointer<FriendsPageState> target(&page);
    FriendRequestsSheetState::Answer answer = [target](qint64 id, bool accept) -> QCoro::Task<bool> {
        if (!target)
            return notAnswered();
        return target->answerFriendRequest(id, accept);
    };
    auto state = std::make_unique<FriendRequestsSheetState>(page.friendRequests(), page.api(), std::move(answer));
    runDetached(show(std::move(state)), QStringLiteral("FriendRequests.open"));
}

QCoro::Task<> WindowFriendRequestsSheet::show(std::unique_ptr<FriendRequestsSheetState> state)
{
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/social/FriendRequestsSheet.qml")),
                     QStringLiteral("dialog"), std::move(state));
    // The dialog's result is dropped: the page already learned of the answer through the callback.
    co_await std::move(shown);
}
