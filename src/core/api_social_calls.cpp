// The calls of the social side: friends, user search, friend requests,
// removing and blocking, conversations and private messages, the unread
// count, and reporting a message or a guestbook note. The records in the
// lists go to the caller unchanged.

#include "api_call_group.h"
#include "api_service.h"
#include "json_read.h"
#include "log_service.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// The POSTs' failure text is the reply's "message", else the fixed text.
const QString kMessageKey = QStringLiteral("message");

// getConversationList and getConversations read the same address and share this text, so both
// report a failure in the same words.
const QString kConversationsFailed = QStringLiteral("获取会话列表失败");

} // namespace

// Rows and bodies are named before each co_await: g++ 12 mishandles braced
// temporaries that live across a suspension.

QCoro::Task<QList<QJsonObject>> ApiService::getFriendsList()
{
    CallRow row = readRow("/api/social/friends/list", QStringLiteral("获取好友列表失败"));
    // Copied out before the row is moved into the call: the reading of the reply still needs it,
    // and a moved-from row can't be relied on to hold it.
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    co_return replyObjectListOf(reply, QStringLiteral("friends"), prefix);
}

// Wraps the result of getFriendsList in an object, so an empty list still gives {"friends": []}.
// An ApiError is raised again with the prefix before its description. The HTTP status and network
// error are copied across because the new error would otherwise lack them. Exceptions of other
// types pass through untouched.
QCoro::Task<QJsonObject> ApiService::getFriends()
{
    QList<QJsonObject> friends;
    try {
        friends = co_await getFriendsList();
    } catch (const ApiError &error) {
        throw ApiError::raised(QStringLiteral("获取好友列表失败: ") + error.description())
            .withStatus(error.httpStatus())
            .withNetworkError(error.networkError());
    }
    QJsonArray list;
    for (const QJsonObject &record : std::as_const(friends))
        list.append(record);
    co_return QJsonObject{{QStringLiteral("friends"), list}};
}

// The keyword travels in the query: "a b&c" gives "?keyword=a%20b%26c", while the characters !*'()
// stay as they are. Other scripts are encoded from their UTF-8 bytes, so the result is plain ASCII
// and fromLatin1 loses nothing. An empty keyword still sends "?keyword=".
QCoro::Task<QList<QJsonObject>> ApiService::searchUsers(QString keyword)
{
    CallRow row = readRow("/api/social/users/search", QStringLiteral("搜索用户失败"));
    // Percent-encoded as a URI component, so "&", "=" or "#" stay inside the one value.
    row.path += QStringLiteral("?keyword=") + QString::fromLatin1(QUrl::toPercentEncoding(keyword, "!*'()"));
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    co_return replyObjectListOf(reply, QStringLiteral("users"), prefix);
}

// The "remark" key is left out when the text is empty, so the body is then just the friend's id.
QCoro::Task<QJsonObject> ApiService::sendFriendRequest(qint64 friendId, QString remark)
{
    CallRow row = postRow("/api/social/friends/request", QStringLiteral("发送好友请求失败"), kMessageKey);
    const QString prefix = row.wrapPrefix;
    OrderedJson body = OrderedJson::object({{QStringLiteral("friend_id"), friendId}});
    if (!remark.isEmpty())
        body.insert(QStringLiteral("remark"), remark);
    const QJsonValue reply = co_await callRaising(std::move(row), std::move(body));
    co_return replyObjectOf(reply, prefix);
}

QCoro::Task<QList<QJsonObject>> ApiService::getFriendRequests()
{
    CallRow row = readRow("/api/social/friends/requests", QStringLiteral("获取好友请求失败"));
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    co_return replyObjectListOf(reply, QStringLiteral("requests"), prefix);
}

// Takes the id of the friendship, not of the other user: the body key is "friendship_id", where
// sendFriendRequest and deleteFriend send "friend_id".
QCoro::Task<QJsonObject> ApiService::acceptFriendRequest(qint64 friendshipId)
{
    CallRow row = postRow("/api/social/friends/accept", QStringLiteral("接受好友请求失败"), kMessageKey);
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("friendship_id"), friendshipId}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    co_return replyObjectOf(reply, prefix);
}

QCoro::Task<QJsonObject> ApiService::rejectFriendRequest(qint64 friendshipId)
{
    CallRow row = postRow("/api/social/friends/reject", QStringLiteral("拒绝好友请求失败"), kMessageKey);
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("friendship_id"), friendshipId}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    co_return replyObjectOf(reply, prefix);
}

// The reply is awaited but discarded, so a caller learns of a failure only through an exception.
QCoro::Task<> ApiService::deleteFriend(qint64 friendId)
{
    CallRow row = changeRow("/api/social/friends/delete", QStringLiteral("删除好友失败"), kMessageKey);
    const OrderedJson body = OrderedJson::object({{QStringLiteral("friend_id"), friendId}});
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::blockUser(qint64 targetId)
{
    CallRow row = judgedRow("/api/social/friends/block", QStringLiteral("拉黑失败"));
    const OrderedJson body = OrderedJson::object({{QStringLiteral("target_id"), targetId}});
    co_await callRaising(std::move(row), body);
}

// The quiet counterpart of getConversations. When the call or the reading yields nothing, the
// result is an empty list, which a caller can't tell from having no conversations. Use
// getConversations where the failure must be shown.
QCoro::Task<QList<QJsonObject>> ApiService::getConversationList()
{
    CallRow row = callRow("GET", "/api/social/messages/conversations");
    row.successFlag = SuccessFlag::MustBeTrue;
    // Named once because both the call and the reading of its reply take it, on either side of the
    // suspension.
    const QString consoleLine = kConversationsFailed + QStringLiteral(": ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine);
    co_return readDefault(reply, consoleLine, [](const QJsonValue &value) {
        return replyObjectList(requireReplyObject(value), QStringLiteral("conversations"));
    }).value_or(QList<QJsonObject>());
}

QCoro::Task<QList<QJsonObject>> ApiService::getConversations()
{
    CallRow row = readRow("/api/social/messages/conversations", kConversationsFailed);
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    co_return replyObjectListOf(reply, QStringLiteral("conversations"), prefix);
}

// Offset is fixed at 0 and the limit at kConversationLimit, so this asks for one page and offers
// no way to reach further ones.
QCoro::Task<QList<QJsonObject>> ApiService::getConversation(qint64 friendId)
{
    CallRow row = readRow("/api/social/messages/conversation", QStringLiteral("获取聊天记录失败"));
    // Each arg fills the lowest-numbered marker still left, so the order of the calls must stay
    // friend, limit, offset. Friend 7 gives "?friend_id=7&limit=", then the limit, then
    // "&offset=0".
    row.path += QStringLiteral("?friend_id=%1&limit=%2&offset=%3").arg(friendId).arg(kConversationLimit).arg(0);
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    co_return replyObjectListOf(reply, QStringLiteral("messages"), prefix);
}

QCoro::Task<QJsonObject> ApiService::sendPrivateMessage(QString content, qint64 receiverId, QString messageType,
                                                        std::optional<qint64> fileId)
{
    CallRow row = postRow("/api/social/messages/send", QStringLiteral("发送消息失败"), kMessageKey);
    const QString prefix = row.wrapPrefix;
    OrderedJson body = OrderedJson::object({{QStringLiteral("receiver_id"), receiverId},
                                            {QStringLiteral("content"), content},
                                            {QStringLiteral("message_type"), messageType}});
    // Tests whether an id was given, not its value: an id of 0 would still be sent, while an
    // absent one leaves the key out instead of sending null.
    if (fileId)
        body.insert(QStringLiteral("file_id"), *fileId);
    const QJsonValue reply = co_await callRaising(std::move(row), std::move(body));
    co_return replyObjectOf(reply, prefix);
}

// Ids 3 and 5 are sent as {"message_ids": [3, 5]}. An empty list isn't short-cut: the request
// still goes out, with an empty array.
QCoro::Task<> ApiService::markMessagesAsRead(QList<qint64> messageIds)
{
    CallRow row = changeRow("/api/social/messages/mark-read", QStringLiteral("标记已读失败"), kMessageKey);
    OrderedJson::Array ids;
    ids.reserve(size_t(messageIds.size()));
    for (const qint64 id : std::as_const(messageIds))
        ids.emplace_back(id);
    const OrderedJson body = OrderedJson::object({{QStringLiteral("message_ids"), OrderedJson(std::move(ids))}});
    co_await callRaising(std::move(row), body);
}

// Folds an unknown count into 0. Callers that must tell a failed call from zero unread messages
// need unreadMessagesCountIfKnown.
QCoro::Task<qint64> ApiService::getUnreadMessagesCount()
{
    const std::optional<qint64> count = co_await unreadMessagesCountIfKnown();
    co_return count.value_or(0);
}

// Nothing means the count could not be had. Once the reply object is read, a count that optInt
// finds absent becomes 0, so that case reads as known.
QCoro::Task<std::optional<qint64>> ApiService::unreadMessagesCountIfKnown()
{
    CallRow row = callRow("GET", "/api/social/messages/unread-count");
    row.successFlag = SuccessFlag::MustBeTrue;
    const QString consoleLine = QStringLiteral("获取私聊未读数失败: ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine);
    co_return readDefault(reply, consoleLine, [](const QJsonValue &value) {
        return jsonread::optInt(requireReplyObject(value), QStringLiteral("count")).value_or(0);
    });
}

// The first two parameters are both strings, so the compiler won't notice if a caller swaps
// details and reason. The target is named by type and id together.
QCoro::Task<> ApiService::reportContent(QString details, QString reason, qint64 targetId, QString targetType)
{
    CallRow row = judgedRow("/api/social/report", QStringLiteral("举报失败"));
    const OrderedJson body = OrderedJson::object({{QStringLiteral("target_type"), targetType},
                                                  {QStringLiteral("target_id"), targetId},
                                                  {QStringLiteral("reason"), reason},
                                                  {QStringLiteral("details"), details}});
    co_await callRaising(std::move(row), body);
}
