// The calls of the guestbook wall: a wall's notes, posting a note or a
// reply, deleting, reacting, marking the wall viewed, the unread count in
// its two forms, and the wall's configuration. Notes and the configuration
// go to the caller unchanged, with the key order of the tables shown in order.

#include "api_call_group.h"
#include "api_service.h"
#include "json_read.h"
#include "log_service.h"

namespace {

// The POSTs' failure text is the reply's "message", else the fixed text.
const QString kMessageKey = QStringLiteral("message");

// An unset text becomes a default-built OrderedJson rather than being skipped, so postGuestbookV2
// can list mood_tag and bg_color in its fixed table of keys.
OrderedJson optionalText(const std::optional<QString> &text)
{
    return text ? OrderedJson(*text) : OrderedJson();
}

// The test is on the optional, not on the number, so an id of 0 is passed on as 0.
OrderedJson optionalId(const std::optional<qint64> &id)
{
    return id ? OrderedJson(*id) : OrderedJson();
}

OrderedJson idList(const QList<qint64> &ids)
{
    OrderedJson::Array list;
    list.reserve(size_t(ids.size()));
    for (const qint64 id : ids)
        list.emplace_back(id);
    return OrderedJson(std::move(list));
}

// Two rows read this path under different rules: getGuestbookUnreadCount insists on "success"
// being true, while guestbookUnreadReply leaves the flag as callRow sets it.
const char *const kUnreadPath = "/api/social/guestbook/unread-count";

// The keys of an object member, in the order they were written.
QStringList memberKeys(const OrderedJson::Object &members, const QString &key)
{
    // The scan ends at the first member named key. {"reactions": {"b": 1, "a": 2}} gives [b, a]; a
    // missing key, or a value that is no object, gives an empty list.
    QStringList keys;
    for (const auto &[name, value] : members) {
        if (name != key)
            continue;
        if (const OrderedJson::Object *object = value.object()) {
            for (const auto &member : *object)
                keys.append(member.first);
        }
        break;
    }
    return keys;
}

// The items of an array member, as written.
const OrderedJson::Array *memberItems(const OrderedJson::Object &members, const QString &key)
{
    // The result points into members instead of copying, so the reply it came from must stay alive
    // while the caller uses it. Null means no member has that name.
    for (const auto &[name, value] : members) {
        if (name == key)
            return value.array();
    }
    return nullptr;
}

} // namespace

// Rows and bodies are named before each co_await: g++ 12 mishandles braced
// temporaries that live across a suspension.

QCoro::Task<QList<GuestbookNote>> ApiService::getGuestbookV2(qint64 ownerId)
{
    CallRow row = readRow("/api/social/guestbook/list-v2", QStringLiteral("获取便签列表失败"));
    row.path += QStringLiteral("?limit=50&offset=0&owner_id=") + QString::number(ownerId);
    // Copied now because the row is moved into the call, while the list check after it still needs
    // the prefix.
    const QString prefix = row.wrapPrefix;
    const InOrderReply reply = co_await callRaisingInOrder(std::move(row));
    const QString messagesKey = QStringLiteral("messages");
    const QList<QJsonObject> values = replyObjectListOf(reply.value, messagesKey, prefix);
    // The reply holds the same body twice: value as Qt parsed it, and members in written order. A
    // body the order-keeping reader could not parse leaves members empty, and written is then
    // null.
    const OrderedJson::Array *written = memberItems(reply.members, messagesKey);
    QList<GuestbookNote> notes;
    notes.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Index i names the same note in both lists only if their sizes agree. With any
        // difference, the notes still go out but with empty key lists, rather than with another
        // note's order.
        const OrderedJson::Object *note =
            written && qsizetype(written->size()) == values.size() ? written->at(size_t(i)).object() : nullptr;
        // QJsonObject sorts its keys, so the written order of the reactions has to travel beside
        // the note.
        notes.append({values.at(i), note ? memberKeys(*note, QStringLiteral("reactions")) : QStringList()});
    }
    co_return notes;
}

QCoro::Task<QJsonObject> ApiService::postGuestbookV2(QString content, qint64 ownerId, GuestbookPost post)
{
    CallRow row = postRow("/api/social/guestbook/post-v2", QStringLiteral("发布失败"), kMessageKey);
    const QString prefix = row.wrapPrefix;
    // These eight keys are in the body of each post, set or not. A reply to a note differs from a
    // new note only by its parent_id.
    OrderedJson body = OrderedJson::object({
        {QStringLiteral("owner_id"), ownerId},
        {QStringLiteral("content"), content},
        {QStringLiteral("mood_tag"), optionalText(post.moodTag)},
        {QStringLiteral("bg_color"), optionalText(post.bgColor)},
        {QStringLiteral("image_id"), optionalId(post.imageId)},
        {QStringLiteral("image_ids"), post.imageIds ? idList(*post.imageIds) : OrderedJson()},
        {QStringLiteral("is_public"), true},
        {QStringLiteral("parent_id"), optionalId(post.parentId)},
    });
    // Unlike the keys above, visibility and visible_to_users are left out of the body when they
    // are not set.
    if (post.visibility)
        body.insert(QStringLiteral("visibility"), *post.visibility);
    // An empty user list counts as not set and adds no key, whereas a set but empty imageIds is
    // sent as an empty list.
    if (post.visibleToUsers && !post.visibleToUsers->isEmpty())
        body.insert(QStringLiteral("visible_to_users"), idList(*post.visibleToUsers));
    const QJsonValue reply = co_await callRaising(std::move(row), std::move(body));
    co_return replyObjectOf(reply, prefix);
}

QCoro::Task<> ApiService::deleteGuestbook(qint64 noteId)
{
    CallRow row = changeRow("/api/social/guestbook/delete", QStringLiteral("删除留言失败"), kMessageKey);
    const OrderedJson body = OrderedJson::object({{QStringLiteral("message_id"), noteId}});
    // The reply is dropped; a caller learns of failure only through the ApiError that callRaising
    // throws behind the row's prefix.
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::addGuestbookReaction(qint64 noteId, QString reactionType)
{
    CallRow row = changeRow("/api/social/guestbook/reaction", QStringLiteral("添加表情失败"), kMessageKey);
    const OrderedJson body =
        OrderedJson::object({{QStringLiteral("message_id"), noteId}, {QStringLiteral("reaction_type"), reactionType}});
    co_await callRaising(std::move(row), body);
}

// No ApiError leaves this call: a bad status, a network failure, or the service closing during the
// wait ends as a printed line. The reply's body is not read.
QCoro::Task<> ApiService::markGuestbookAsViewed()
{
    try {
        const HttpResponse response =
            co_await send("POST", QStringLiteral("/api/social/guestbook/mark-viewed"), true, QByteArray("{}"));
        if (response.status != 200)
            print(QStringLiteral("标记已查看失败"));
    } catch (const ApiError &error) {
        print(QStringLiteral("标记已查看网络错误: ") + error.description());
    }
}

QCoro::Task<qint64> ApiService::getGuestbookUnreadCount()
{
    CallRow row = callRow("GET", kUnreadPath);
    row.successFlag = SuccessFlag::MustBeTrue;
    const QString consoleLine = QStringLiteral("获取未读留言数失败: ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine);
    // The inner value_or covers a reply without a count, the outer one a failed call or an
    // unusable reply. The caller sees 0 in both cases and cannot tell them from a wall with
    // nothing unread.
    co_return readDefault(reply, consoleLine, [](const QJsonValue &value) {
        return jsonread::optInt(requireReplyObject(value), QStringLiteral("unread_count")).value_or(0);
    }).value_or(0);
}

QCoro::Task<QJsonObject> ApiService::checkNewGuestbookMessages()
{
    const std::optional<QJsonObject> reply = co_await guestbookUnreadReply();
    co_return reply.value_or(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("unread_count"), 0}});
}

// Shared by checkNewGuestbookMessages and guestbookUnreadCountIfKnown, which turn an empty result
// into a map and into "not known".
QCoro::Task<std::optional<QJsonObject>> ApiService::guestbookUnreadReply()
{
    CallRow row = callRow("GET", kUnreadPath);
    const QString consoleLine = QStringLiteral("检查新留言失败: ");
    const std::optional<QJsonValue> reply = co_await callOrDefault(std::move(row), consoleLine);
    co_return readDefault(reply, consoleLine, [](const QJsonValue &value) { return requireReplyObject(value); });
}

QCoro::Task<std::optional<qint64>> ApiService::guestbookUnreadCountIfKnown()
{
    const std::optional<QJsonObject> reply = co_await guestbookUnreadReply();
    // Only a literal false refuses; a reply without "success" still counts as known.
    // {"unread_count": 3} gives 3, while {"success": false, "unread_count": 3} gives nullopt, so
    // callers can tell "unknown" from 0.
    if (!reply || reply->value(QStringLiteral("success")) == QJsonValue(false))
        co_return std::nullopt;
    co_return jsonread::lenientInt(reply->value(QStringLiteral("unread_count"))).value_or(0);
}

QCoro::Task<GuestbookConfig> ApiService::getGuestbookConfig()
{
    CallRow row = readRow("/api/social/guestbook/config", QStringLiteral("获取配置失败"));
    const QString prefix = row.wrapPrefix;
    const InOrderReply reply = co_await callRaisingInOrder(std::move(row));
    // The whole reply goes along with the written key order of its two tables, since the
    // QJsonObject alone would give them sorted.
    co_return GuestbookConfig{replyObjectOf(reply.value, prefix),
                              memberKeys(reply.members, QStringLiteral("mood_tags")),
                              memberKeys(reply.members, QStringLiteral("reaction_types"))};
}
