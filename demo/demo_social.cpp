/*
 * Keeps people, friendships and messages in plain lists in memory and answers the social calls
 * from them, each as a status and a JSON body. seed() fills the lists, routes() hands out the
 * handlers, and the handlers read or change the lists for the user named in the call. Time drives
 * the rest: request() and send() only note when an acceptance or an answer falls due, and
 * takeDue() has to be called repeatedly to make them real. Until then an answer carries a negative
 * id, which keeps it out of conversations and unread counts. The current time comes from the one
 * clock given at construction, so moving that clock moves all the delays.
 */
#include "demo_social.h"

#include "platform/clock.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <algorithm>

namespace {

// The same text goes out under both "message" and "error", so a client may read either key.
QJsonObject failure(const QString &text)
{
    return QJsonObject{
        {QStringLiteral("success"), false}, {QStringLiteral("message"), text}, {QStringLiteral("error"), text}};
}

// "success" is inserted last and replaces a value the caller may have put under that key.
QJsonObject success(QJsonObject body = {})
{
    body.insert(QStringLiteral("success"), true);
    return body;
}

// Takes whole JSON numbers only. The text "2" is no number and gives none; 2.5 gives none because
// toInteger() falls back to 0, which differs from 2.5; 2.0 gives 2. A missing key gives none as
// well, so callers need no separate check.
std::optional<qint64> idIn(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

// Server times go out in UTC, as a server keeps them; the client shows them in its own zone.
QString timeText(const QDateTime &time)
{
    // The ISO text has no milliseconds, so two messages of the same second look equally old to a
    // client; their order in the list is what tells them apart.
    return time.toUTC().toString(Qt::ISODate);
}

// Drawn in code, so the demo needs no picture file beside it. The result is the PNG bytes, encoded
// through a buffer in memory.
QByteArray sunsetPicture()
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(0xFF, 0x9A, 0x8B));
    sky.setColorAt(0.6, QColor(0xFF, 0xC3, 0x71));
    sky.setColorAt(1, QColor(0x66, 0x7E, 0xEA));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xF3, 0xB0));
    painter.drawEllipse(QPointF(240, 210), 70, 70);
    painter.setBrush(QColor(0x3A, 0x4A, 0x8C));
    // Painted after the disc on purpose: the disc reaches from y 140 to 280, and this band from y
    // 240 down covers its lowest 40 pixels, so the sun seems to sink into the water.
    painter.drawRect(0, 240, 480, 80);
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// send() walks through these in turn and starts over at the end, so the list must never be empty:
// its size is used as a divisor there.
const QStringList &answers()
{
    static const QStringList list{QStringLiteral("收到～"), QStringLiteral("好呀，晚点细聊 😄"),
                                  QStringLiteral("哈哈，我也这么想"), QStringLiteral("没问题！")};
    return list;
}

// A one-page PDF with a line of text, as a friend's seeded document.
QByteArray tripDocument()
{
    // The content stream is plain ASCII, so its size in bytes, written as /Length below, equals
    // its number of characters.
    const QByteArray text = "BT /F1 18 Tf 72 720 Td (Trip: sunset at the lake, Saturday 17:30) Tj ET";
    // The position in this list sets the object number: the first entry becomes "1 0 obj".
    // References such as "2 0 R" rely on that, so moving or inserting an entry means renumbering
    // them.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Notes where each object starts, before it is written. The first starts at byte 9, right
        // after the "%PDF-1.4" line with its line end, and the second at 58.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    // The table counts one entry more than there are objects, because entry 0 is the reserved head
    // of the free list: five objects give "0 6".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each table entry must be exactly 20 bytes long, hence the padding to ten digits and the
    // space before the line end. Offset 9 becomes "0000000009 00000 n ".
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Without a clock the system's clock is used, so m_clock is never null. The clock is not owned and
// must outlive this object.
DemoSocial::DemoSocial(const Clock *clock)
    : m_clock(clock ? clock : &Clock::system())
{}

// The id is not checked against the list. The caller must pass an unused one, such as
// nextPersonId() gives, since person() finds only the first of two equal ids.
void DemoSocial::addPerson(qint64 userId, const QString &username)
{
    m_people.append({userId, username});
}

// Counts on from the highest id and does not fill gaps: ids 1 and 5 give 6, and an empty list
// gives 1.
qint64 DemoSocial::nextPersonId() const
{
    qint64 highest = 0;
    for (const Person &person : m_people)
        highest = std::max(highest, person.id);
    return highest + 1;
}

QDateTime DemoSocial::now() const
{
    return m_clock->now();
}

// The other seeded people have the fixed ids 2 to 6, so `userId` must lie outside that range.
// People, friendships and attachments are replaced, while messages are appended to those already
// there.
void DemoSocial::seed(qint64 userId, const QString &username)
{
    m_people = {{userId, username},          {2, QStringLiteral("小红")}, {3, QStringLiteral("阿强")},
                {4, QStringLiteral("小明")}, {5, QStringLiteral("Lily")}, {6, QStringLiteral("王五")}};
    const QDateTime start = now();
    // The entries are evaluated from left to right, so a first seeding numbers them 100, 101 and
    // 102. The pending request from user 6 has no acceptAt, so takeDue() leaves it alone and it
    // waits for the user's own answer. Users 4 and 5 get no entry and can be tried out with the
    // search and a new request.
    m_friendships = {
        {m_nextFriendshipId++, userId, 2, Status::Accepted, {}, start.addDays(-30)},
        {m_nextFriendshipId++, 3, userId, Status::Accepted, {}, start.addDays(-20)},
        {m_nextFriendshipId++, 6, userId, Status::Pending, {}, start.addSecs(-3600)},
    };

    addMessage(2, userId, QStringLiteral("周末去看日落吗？"), start.addDays(-1).addSecs(-600), true);
    addMessage(userId, 2, QStringLiteral("好啊，几点？"), start.addDays(-1).addSecs(-540), true);
    Message picture;
    picture.id = m_nextMessageId++;
    picture.sender = 2;
    picture.receiver = userId;
    picture.content = QStringLiteral("发送了图片");
    picture.type = QStringLiteral("image");
    // The same number has to stand in the attachment below, as it links the message to the bytes
    // the file store serves.
    picture.fileId = 901;
    picture.imageInfo = {{QStringLiteral("path"), QString::fromLatin1(kPicturePath)},
                         {QStringLiteral("filename"), QStringLiteral("日落.png")}};
    picture.read = true;
    picture.at = start.addSecs(-1800);
    m_messages.append(picture);
    // The copy keeps sender, receiver and the read mark; whatever differs must be set again below,
    // the id above all.
    Message file = picture;
    file.id = m_nextMessageId++;
    file.content = QStringLiteral("发送了文件: 行程.pdf");
    file.type = QStringLiteral("file");
    file.fileId = 902;
    file.imageInfo = {{QStringLiteral("path"), QStringLiteral("/uploads/demo/trip.pdf")},
                      {QStringLiteral("filename"), QStringLiteral("行程.pdf")}};
    file.at = start.addSecs(-1700);
    m_messages.append(file);
    m_attachments = {
        {*picture.fileId, 2, userId, QStringLiteral("日落.png"), QStringLiteral("image/png"), sunsetPicture()},
        {*file.fileId, 2, userId, QStringLiteral("行程.pdf"), QStringLiteral("application/pdf"), tripDocument()},
    };
    // This message and the next stay unread, so a freshly seeded user starts with an unread count
    // of 2, both from user 2.
    addMessage(2, userId, QStringLiteral("这是我们上次拍的，好看吧！"), start.addSecs(-300), false);
    addMessage(2, userId, QStringLiteral("下次还去那里 🌅"), start.addSecs(-240), false);
    // Older than the messages before it. The list need not be in order of time, because
    // conversationOf() sorts what it gives.
    addMessage(3, userId, QStringLiteral("文件我发你邮箱了"), start.addDays(-9), true);
}

// Gives the message the next positive id, so it is visible as soon as `at` is reached. It is
// appended at the end, which send() relies on to find it again.
void DemoSocial::addMessage(qint64 sender, qint64 receiver, QString content, const QDateTime &at, bool read)
{
    Message message;
    message.id = m_nextMessageId++;
    message.sender = sender;
    message.receiver = receiver;
    message.content = std::move(content);
    message.read = read;
    message.at = at;
    m_messages.append(message);
}

// Null for an unknown id. The pointer leads into m_people and holds only until that list changes.
const DemoSocial::Person *DemoSocial::person(qint64 id) const
{
    const auto it = std::find_if(m_people.cbegin(), m_people.cend(), [id](const Person &p) { return p.id == id; });
    return it == m_people.cend() ? nullptr : &*it;
}

// Looks in both directions, as a friendship is stored once, from the asker to the asked. request()
// calls this first and so adds no second entry for a pair. The pointer holds only until
// m_friendships changes.
const DemoSocial::Friendship *DemoSocial::friendshipOf(qint64 a, qint64 b) const
{
    for (const Friendship &friendship : m_friendships) {
        if ((friendship.from == a && friendship.to == b) || (friendship.from == b && friendship.to == a))
            return &friendship;
    }
    return nullptr;
}

// A pending request does not count as a friendship, whichever side sent it.
bool DemoSocial::areFriends(qint64 a, qint64 b) const
{
    const Friendship *friendship = friendshipOf(a, b);
    return friendship && friendship->status == Status::Accepted;
}

// The handlers hold `this`, so the object must stay alive and in place as long as a route may be
// called. Accept and reject share one handler, as do delete and block; the flag tells them apart.
QList<DemoSocial::Route> DemoSocial::routes()
{
    const auto route = [](const char *method, const char *path, std::function<Reply(const Call &)> handler) {
        return Route{QByteArray(method), QString::fromLatin1(path), std::move(handler)};
    };
    return {
        route("GET", "/api/social/friends/list", [this](const Call &c) { return friends(c); }),
        route("GET", "/api/social/users/search", [this](const Call &c) { return search(c); }),
        route("POST", "/api/social/friends/request", [this](const Call &c) { return request(c); }),
        route("GET", "/api/social/friends/requests", [this](const Call &c) { return requests(c); }),
        route("POST", "/api/social/friends/accept", [this](const Call &c) { return answerRequest(c, true); }),
        route("POST", "/api/social/friends/reject", [this](const Call &c) { return answerRequest(c, false); }),
        route("POST", "/api/social/friends/delete", [this](const Call &c) { return removeFriend(c, false); }),
        route("POST", "/api/social/friends/block", [this](const Call &c) { return removeFriend(c, true); }),
        route("GET", "/api/social/messages/conversations", [this](const Call &c) { return conversations(c); }),
        route("GET", "/api/social/messages/conversation", [this](const Call &c) { return conversation(c); }),
        route("POST", "/api/social/messages/send", [this](const Call &c) { return send(c); }),
        route("POST", "/api/social/messages/mark-read", [this](const Call &c) { return markRead(c); }),
        route("GET", "/api/social/messages/unread-count", [this](const Call &c) { return unreadCount(c); }),
        route("POST", "/api/social/report", [this](const Call &c) { return report(c); }),
    };
}

// Holds only the picture, which is drawn anew on each call. The PDF is handed over through
// attachments().
QList<QPair<QString, QByteArray>> DemoSocial::files() const
{
    return {{QString::fromLatin1(kPicturePath), sunsetPicture()}};
}

// Meant to be called again and again: what has been handled no longer matches the conditions, so
// nothing is reported twice. An acceptance changes the friendship without an event; only answers
// give one.
QList<DemoSocial::Event> DemoSocial::takeDue()
{
    QList<Event> events;
    const QDateTime moment = now();
    for (Friendship &friendship : m_friendships) {
        // Only request() sets acceptAt, so a request sent to the user never accepts itself. One
        // sent at 12:00:00 is accepted by the first call at 12:00:10 or later.
        if (friendship.status == Status::Pending && friendship.acceptAt.isValid() && friendship.acceptAt <= moment) {
            friendship.status = Status::Accepted;
            friendship.acceptAt = {};
        }
    }
    // Answers are kept with a negative id until they are due, then numbered.
    for (Message &message : m_messages) {
        if (message.id >= 0 || message.at > moment)
            continue;
        // The number is drawn now and not when the answer was planned, so ids follow the order of
        // appearance. After a first seeding, a sent message gets id 8 and its answer waits as -8;
        // if nothing else is sent meanwhile, the answer becomes 9.
        message.id = m_nextMessageId++;
        const Person *sender = person(message.sender);
        events.append({message.receiver,
                       {{QStringLiteral("type"), QStringLiteral("new_message")},
                        {QStringLiteral("data"),
                         QJsonObject{{QStringLiteral("sender_id"), message.sender},
                                     {QStringLiteral("sender_name"), sender ? sender->username : QString()},
                                     {QStringLiteral("content"), message.content},
                                     {QStringLiteral("message_id"), message.id}}}}});
    }
    return events;
}

// The read mark goes out as 1 or 0, not as a JSON boolean. "file_id" and "image_info" are left out
// entirely for messages without a file.
QJsonObject DemoSocial::messageJson(const Message &message) const
{
    QJsonObject json{{QStringLiteral("id"), message.id},
                     {QStringLiteral("sender_id"), message.sender},
                     {QStringLiteral("receiver_id"), message.receiver},
                     {QStringLiteral("content"), message.content},
                     {QStringLiteral("message_type"), message.type},
                     {QStringLiteral("is_read"), message.read ? 1 : 0},
                     {QStringLiteral("created_at"), timeText(message.at)},
                     {QStringLiteral("sender_avatar_url"), QJsonValue::Null},
                     {QStringLiteral("receiver_avatar_url"), QJsonValue::Null}};
    if (message.fileId)
        json.insert(QStringLiteral("file_id"), *message.fileId);
    if (!message.imageInfo.isEmpty())
        json.insert(QStringLiteral("image_info"), message.imageInfo);
    return json;
}

// The pointers lead into m_messages and hold only until that list changes, so callers use them up
// before they return.
QList<const DemoSocial::Message *> DemoSocial::conversationOf(qint64 user, qint64 other) const
{
    QList<const Message *> list;
    const QDateTime moment = now();
    for (const Message &message : m_messages) {
        const bool between = (message.sender == user && message.receiver == other)
                             || (message.sender == other && message.receiver == user);
        // Both tests matter: the id keeps out answers takeDue() has not yet released, even when
        // their time has come, and the time keeps out anything dated later than now.
        if (between && message.id >= 0 && message.at <= moment)
            list.append(&message);
    }
    // List order is not time order: a message sent at second 0 puts its answer, due at second 4,
    // ahead of a message sent at second 2. The stable sort keeps messages of equal time in the
    // order they were added.
    std::stable_sort(list.begin(), list.end(), [](const Message *a, const Message *b) { return a->at < b->at; });
    return list;
}

DemoSocial::Reply DemoSocial::friends(const Call &call) const
{
    QJsonArray list;
    for (const Friendship &friendship : m_friendships) {
        if (friendship.status != Status::Accepted || (friendship.from != call.userId && friendship.to != call.userId))
            continue;
        // The caller may be on either side of the entry, depending on who asked; the friend is the
        // other side.
        const qint64 other = friendship.from == call.userId ? friendship.to : friendship.from;
        const Person *friendPerson = person(other);
        list.append(QJsonObject{{QStringLiteral("friend_id"), other},
                                {QStringLiteral("friend_username"), friendPerson ? friendPerson->username : QString()},
                                {QStringLiteral("friend_avatar"), QJsonValue::Null},
                                {QStringLiteral("friendship_id"), friendship.id}});
    }
    return {200, success({{QStringLiteral("friends"), list}})};
}

// An empty keyword finds nobody rather than everybody, and the caller is left out. Any part of the
// name matches regardless of case, so "lil" finds "Lily".
DemoSocial::Reply DemoSocial::search(const Call &call) const
{
    const QString keyword = call.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded).trimmed();
    QJsonArray users;
    for (const Person &candidate : m_people) {
        if (candidate.id == call.userId || keyword.isEmpty()
            || !candidate.username.contains(keyword, Qt::CaseInsensitive))
            continue;
        QJsonObject user{{QStringLiteral("id"), candidate.id},
                         {QStringLiteral("username"), candidate.username},
                         {QStringLiteral("avatar_url"), QJsonValue::Null}};
        // Someone with no tie to the caller gets no "friendship_status" at all. The direction is
        // added only while a request is pending, and tells the client whether to wait or to offer
        // an answer.
        if (const Friendship *friendship = friendshipOf(call.userId, candidate.id)) {
            const bool accepted = friendship->status == Status::Accepted;
            user.insert(QStringLiteral("friendship_status"),
                        accepted ? QStringLiteral("accepted") : QStringLiteral("pending"));
            if (!accepted)
                user.insert(QStringLiteral("request_direction"),
                            friendship->from == call.userId ? QStringLiteral("sent") : QStringLiteral("received"));
        }
        users.append(user);
    }
    return {200, success({{QStringLiteral("users"), users}})};
}

// An unknown user and the caller's own id get the same 404. An entry in either direction stops a
// second one, so asking someone whose request is already waiting gives 400 and does not accept it.
DemoSocial::Reply DemoSocial::request(const Call &call)
{
    const std::optional<qint64> target = idIn(call.body, QStringLiteral("friend_id"));
    if (!target || !person(*target) || *target == call.userId)
        return {404, failure(QStringLiteral("用户不存在"))};
    if (const Friendship *friendship = friendshipOf(call.userId, *target))
        return {400, failure(friendship->status == Status::Accepted ? QStringLiteral("你们已经是好友了")
                                                                    : QStringLiteral("好友请求已在等待处理"))};
    // The time in acceptAt is what makes takeDue() accept the request on the other user's behalf.
    m_friendships.append(
        {m_nextFriendshipId++, call.userId, *target, Status::Pending, now().addSecs(kAcceptDelaySecs), now()});
    return {200, success({{QStringLiteral("message"), QStringLiteral("好友请求已发送，等待对方同意")}})};
}

// Lists only requests sent to the caller; those the caller sent show up through search().
DemoSocial::Reply DemoSocial::requests(const Call &call) const
{
    QJsonArray list;
    for (const Friendship &friendship : m_friendships) {
        if (friendship.status != Status::Pending || friendship.to != call.userId)
            continue;
        const Person *asker = person(friendship.from);
        list.append(QJsonObject{
            {QStringLiteral("id"), friendship.id},
            {QStringLiteral("username"), asker ? asker->username : QString()},
            {QStringLiteral("avatar_url"), QJsonValue::Null},
            {QStringLiteral("requested_at"), friendship.requestedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
    }
    return {200, success({{QStringLiteral("requests"), list}})};
}

// Only the user who was asked can answer, and only while the request is pending. A missing id,
// another user's request and one already answered all end in the same 404.
DemoSocial::Reply DemoSocial::answerRequest(const Call &call, bool accept)
{
    const std::optional<qint64> id = idIn(call.body, QStringLiteral("friendship_id"));
    for (qsizetype i = 0; id && i < m_friendships.size(); ++i) {
        Friendship &friendship = m_friendships[i];
        if (friendship.id != *id || friendship.to != call.userId || friendship.status != Status::Pending)
            continue;
        // Rejecting removes the entry, so either side can ask again later. The removal leaves the
        // reference and the index stale, which is why the loop is left right after it.
        if (accept)
            friendship.status = Status::Accepted;
        else
            m_friendships.removeAt(i);
        return {200, success({{QStringLiteral("message"),
                               accept ? QStringLiteral("已添加好友") : QStringLiteral("已拒绝")}})};
    }
    return {404, failure(QStringLiteral("好友请求不存在"))};
}

// Blocking works on any known user, friend or not, and reads "target_id"; deleting needs an
// accepted friendship and reads "friend_id".
DemoSocial::Reply DemoSocial::removeFriend(const Call &call, bool block)
{
    const std::optional<qint64> other =
        idIn(call.body, block ? QStringLiteral("target_id") : QStringLiteral("friend_id"));
    if (!other || !person(*other))
        return {404, failure(QStringLiteral("用户不存在"))};
    if (!block && !areFriends(call.userId, *other))
        return {400, failure(QStringLiteral("你们还不是好友"))};
    // Removes the entry whichever side asked, so a block also takes away a pending request.
    // Messages already shown stay in the list.
    m_friendships.removeIf([&](const Friendship &friendship) {
        return (friendship.from == call.userId && friendship.to == *other)
               || (friendship.from == *other && friendship.to == call.userId);
    });
    if (block) {
        m_blocked.append(*other);
        // What the blocked user still had coming never arrives.
        m_messages.removeIf([&](const Message &message) { return message.sender == *other && message.id < 0; });
    }
    return {200,
            success({{QStringLiteral("message"), block ? QStringLiteral("已拉黑") : QStringLiteral("已删除好友")}})};
}

// Goes through the friendships rather than the messages, so a former friend's conversation drops
// out of this list. Entries follow the order of the friendships, not the latest message, and
// friends without a visible message are skipped.
DemoSocial::Reply DemoSocial::conversations(const Call &call) const
{
    QJsonArray list;
    for (const Friendship &friendship : m_friendships) {
        if (friendship.status != Status::Accepted || (friendship.from != call.userId && friendship.to != call.userId))
            continue;
        const qint64 other = friendship.from == call.userId ? friendship.to : friendship.from;
        const QList<const Message *> messages = conversationOf(call.userId, other);
        if (messages.isEmpty())
            continue;
        // Only messages to the caller count; the caller's own are never unread here.
        const qint64 unread = std::count_if(messages.cbegin(), messages.cend(), [&](const Message *message) {
            return message->receiver == call.userId && !message->read;
        });
        const Person *friendPerson = person(other);
        list.append(QJsonObject{{QStringLiteral("friend_id"), other},
                                {QStringLiteral("friend_username"), friendPerson ? friendPerson->username : QString()},
                                {QStringLiteral("unread_count"), unread},
                                {QStringLiteral("last_message"), messages.constLast()->content},
                                {QStringLiteral("last_message_time"), timeText(messages.constLast()->at)}});
    }
    return {200, success({{QStringLiteral("conversations"), list}})};
}

// Needs only a known user, not a friendship, so the history can still be read after a friend was
// deleted. Reading marks nothing as read; that is left to markRead().
DemoSocial::Reply DemoSocial::conversation(const Call &call) const
{
    bool ok = false;
    const qint64 other = call.query.queryItemValue(QStringLiteral("friend_id")).toLongLong(&ok);
    if (!ok || !person(other))
        return {404, failure(QStringLiteral("用户不存在"))};
    // A missing or unreadable limit comes out as 0 and is raised to 1, which gives just the newest
    // message.
    const int limit = std::clamp(call.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 5000);
    const QList<const Message *> messages = conversationOf(call.userId, other);
    QJsonArray list;
    // Starts so that the newest messages are kept, oldest first: 6 messages with a limit of 5
    // start at index 1. With fewer messages than the limit the start is 0.
    for (qsizetype i = std::max<qsizetype>(0, messages.size() - limit); i < messages.size(); ++i)
        list.append(messageJson(*messages.at(i)));
    return {200, success({{QStringLiteral("messages"), list}})};
}

// All checks come before the first change, so a refused message leaves no trace and plans no
// answer. The content is trimmed only for the test and stored as it was typed.
DemoSocial::Reply DemoSocial::send(const Call &call)
{
    const std::optional<qint64> receiver = idIn(call.body, QStringLiteral("receiver_id"));
    const QString content = call.body.value(QStringLiteral("content")).toString();
    if (!receiver || !person(*receiver))
        return {404, failure(QStringLiteral("用户不存在"))};
    if (m_blocked.contains(*receiver) || !areFriends(call.userId, *receiver))
        return {403, failure(QStringLiteral("你们还不是好友，无法发送消息"))};
    if (content.trimmed().isEmpty())
        return {400, failure(QStringLiteral("消息不能为空"))};
    const QString type = call.body.value(QStringLiteral("message_type")).toString(QStringLiteral("text"));
    const std::optional<qint64> fileId = idIn(call.body, QStringLiteral("file_id"));
    std::optional<QJsonObject> fileInfo;
    if (type != QLatin1String("text")) {
        // Any type but "text" needs a file, and the callback decides whether this user may send
        // it. No file id, no callback set or a refusal all lead to the 404 below. For plain text a
        // file id is ignored.
        fileInfo = fileId && m_fileInfoOf ? m_fileInfoOf(call.userId, *fileId) : std::nullopt;
        if (!fileInfo)
            return {404, failure(QStringLiteral("文件不存在"))};
    }
    addMessage(call.userId, *receiver, content, now(), false);
    // Taken before the answer is appended, while the new message is still the last one; the lines
    // below that use last() depend on the same order.
    const qint64 id = m_messages.constLast().id;
    if (fileInfo) {
        m_messages.last().type = type;
        m_messages.last().fileId = fileId;
        m_messages.last().imageInfo = *fileInfo;
    }
    // The friend reads it and answers a few seconds later.
    m_messages.last().read = true;
    Message answer;
    // The negated id of the message it answers is unique and marks the answer as not yet released;
    // takeDue() swaps it for a real one.
    answer.id = -id;
    answer.sender = *receiver;
    answer.receiver = call.userId;
    // The counter is shared by all friends: the first four messages get the four answers in turn
    // and the fifth gets the first again.
    answer.content = answers().at(m_nextAnswer++ % answers().size());
    answer.at = now().addSecs(kReplyDelaySecs);
    m_messages.append(answer);
    return {200, success({{QStringLiteral("message"), QStringLiteral("发送成功")}, {QStringLiteral("id"), id}})};
}

// Only the receiver can mark a message. Ids that match nothing are passed over without an error,
// and a missing list changes nothing and still succeeds.
DemoSocial::Reply DemoSocial::markRead(const Call &call)
{
    for (const QJsonValue &value : call.body.value(QStringLiteral("message_ids")).toArray()) {
        for (Message &message : m_messages) {
            if (message.id == value.toInteger(-1) && message.receiver == call.userId)
                message.read = true;
        }
    }
    return {200, success()};
}

DemoSocial::Reply DemoSocial::unreadCount(const Call &call) const
{
    const QDateTime moment = now();
    // Uses the same test of id and time as conversationOf(), so planned answers do not count.
    // Unlike conversations(), it counts messages from every sender, friend or not.
    const qint64 count = std::count_if(m_messages.cbegin(), m_messages.cend(), [&](const Message &message) {
        return message.receiver == call.userId && !message.read && message.id >= 0 && message.at <= moment;
    });
    return {200, success({{QStringLiteral("count"), count}})};
}

// Checks only the form: a whole number as the id and one of the two known types. Whether the
// target exists is not looked up, and nothing is stored.
DemoSocial::Reply DemoSocial::report(const Call &call) const
{
    const QString type = call.body.value(QStringLiteral("target_type")).toString();
    if (!idIn(call.body, QStringLiteral("target_id"))
        || (type != QLatin1String("private_message") && type != QLatin1String("guestbook_message")))
        return {400, failure(QStringLiteral("举报内容无效"))};
    return {200, success({{QStringLiteral("message"), QStringLiteral("举报已受理")}})};
}
