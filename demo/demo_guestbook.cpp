/*
 * Keeps guestbook walls in memory and answers the JSON calls made on them. Notes and replies share
 * one list, m_notes: a parentId of 0 marks a note on a wall, another value names the entry a reply
 * answers, and noteJson nests the replies under their note when the wall is read. routes() hands
 * out handlers that work on this object, so it must stay alive, at the same address, while they
 * are in use. seed() fills in the names and the first notes, whose picture paths match the ones
 * pictures() returns bytes for.
 */
#include "demo_guestbook.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

// Ends in a slash because routes() appends the bare call names to it.
const QString kRoot = QStringLiteral("/api/social/guestbook/");

// The body of a refused call; the HTTP status travels beside it in the Reply, so the two are
// chosen together at each return.
QJsonObject failure(const QString &text)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), text}};
}

// Adds the success flag to the given fields, so handlers list only their own data; with no
// argument the flag is the whole body.
QJsonObject success(QJsonObject body = {})
{
    body.insert(QStringLiteral("success"), true);
    return body;
}

// Reads an id only from a whole JSON number. For 2.5, toInteger() falls back to 0, which differs
// from 2.5, so the result is nullopt; a string such as "5", a null or a missing field fails
// isDouble() first.
std::optional<qint64> idIn(const QJsonValue &value)
{
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

// A small landscape: a sky from `top` to `bottom` with a sun and a hill.
QByteArray landscape(QColor top, QColor bottom, QColor sun)
{
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    // The gradient fill covers the whole image, which matters because a new QImage starts with
    // undefined pixels.
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(290, 90), 45, 45);
    // The hill is a darker shade of the lower sky colour, so each picture needs only three
    // colours.
    painter.setBrush(bottom.darker(160));
    // The centre lies below the 300 pixel high image: with a vertical radius of 140 the ellipse
    // starts at y = 360 - 140 = 220, so only its cap shows as a hill.
    painter.drawEllipse(QPointF(120, 360), 260, 140);
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// These paths link the seeded notes to the bytes from pictures(); both sides use the constants, so
// a renamed picture stays in step. They have no leading slash, the same form post() stores.
const QString kSea = QStringLiteral("uploads/guestbook/sea.png");
const QString kMeadow = QStringLiteral("uploads/guestbook/meadow.png");
const QString kDusk = QStringLiteral("uploads/guestbook/dusk.png");

} // namespace

DemoGuestbook::DemoGuestbook(std::function<QDateTime()> now)
    : m_now(std::move(now))
{}

QList<QPair<QString, QByteArray>> DemoGuestbook::pictures() const
{
    // The images are painted and encoded again on each call, so a caller that serves them often
    // should keep the result.
    return {{kSea, landscape(QColor(0x81, 0xD4, 0xFA), QColor(0x01, 0x57, 0x9B), QColor(0xFF, 0xF5, 0x9D))},
            {kMeadow, landscape(QColor(0xE1, 0xF5, 0xFE), QColor(0x66, 0xBB, 0x6A), QColor(0xFF, 0xCA, 0x28))},
            {kDusk, landscape(QColor(0x7E, 0x57, 0xC2), QColor(0xFF, 0x8A, 0x65), QColor(0xFF, 0xEB, 0x3B))}};
}

// Gives the note the next id and appends it. The returned reference points into m_notes and may
// dangle after the next append, so callers copy what they need from it at once.
DemoGuestbook::Note &DemoGuestbook::add(Note note)
{
    // Overwrites whatever id the caller set; the leading 0 in the seeded notes is only a
    // placeholder.
    note.id = m_nextId++;
    m_notes.append(std::move(note));
    return m_notes.last();
}

void DemoGuestbook::seed(qint64 userId, const QString &username, const QHash<qint64, QString> &names)
{
    m_names = names;
    // Inserted after the copy, so the wall owner's own name wins if `names` already has an entry
    // for that id.
    m_names.insert(userId, username);
    // Read once, so that the ages of all seeded notes are measured from the same moment.
    const QDateTime now = m_now();
    const qint64 friendId = 2; // 小红
    const qint64 otherId = 3;  // 阿强
    const Note &welcome = add({0,
                               friendId,
                               userId,
                               0,
                               QStringLiteral("周末一起去海边吧！🌊 带上相机"),
                               QStringLiteral("happy"),
                               QStringLiteral("#FFF9C4"),
                               QStringLiteral("-2.5"),
                               {kSea},
                               {{QStringLiteral("like"), 3}, {QStringLiteral("love"), 1}},
                               now.addSecs(-25 * 60)});
    // Copied out before the next add(), which may move the list's storage and leave `welcome`
    // dangling. The two replies below need this id as their parent.
    const qint64 welcomeId = welcome.id;
    add({0, userId, userId, welcomeId, QStringLiteral("好呀，我来订票 😄"), {}, {}, {}, {}, {}, now.addSecs(-20 * 60)});
    add({0, otherId, userId, welcomeId, QStringLiteral("算我一个！"), {}, {}, {}, {}, {}, now.addSecs(-15 * 60)});
    add({0,
         otherId,
         userId,
         0,
         QStringLiteral("春天的草地和傍晚的天空，送给你"),
         QStringLiteral("excited"),
         QStringLiteral("#C8E6C9"),
         QStringLiteral("3"),
         {kMeadow, kDusk},
         {{QStringLiteral("wow"), 2}},
         now.addSecs(-3 * 3600)});
    add({0,
         friendId,
         userId,
         0,
         QStringLiteral("三张照片，三种心情"),
         QStringLiteral("calm"),
         QStringLiteral("#BBDEFB"),
         QStringLiteral("1.5"),
         {kSea, kMeadow, kDusk},
         {},
         now.addDays(-2)});
    add({0,
         userId,
         userId,
         0,
         QStringLiteral("今天也要加油鸭 💪"),
         QStringLiteral("happy"),
         QStringLiteral("#F8BBD0"),
         QStringLiteral("-1"),
         {},
         {{QStringLiteral("like"), 5}},
         now.addDays(-9)});
    // A fixed starting count, not derived from the notes above; the mark-viewed call sets it to 0.
    m_unread.insert(userId, 2);
}

QString DemoGuestbook::nameOf(qint64 userId) const
{
    // Falls back to a generic label with the id, so a note by an author without a registered name
    // still has a signature.
    return m_names.value(userId, QStringLiteral("用户%1").arg(userId));
}

// Builds what the client gets for one note, replies included. The replies are found by scanning
// the whole list, so they come out in the order they were added.
QJsonObject DemoGuestbook::noteJson(const Note &note) const
{
    QJsonArray images;
    for (const QString &path : note.pictures)
        images.append(QJsonObject{{QStringLiteral("file_path"), path}});
    QJsonObject reactions;
    // Each count is wrapped in an object: a stored like = 3 becomes "like": {"count": 3}.
    for (auto it = note.reactions.constBegin(); it != note.reactions.constEnd(); ++it)
        reactions.insert(it.key(), QJsonObject{{QStringLiteral("count"), it.value()}});
    QJsonArray replies;
    for (const Note &reply : m_notes) {
        if (reply.parentId != note.id)
            continue;
        // A reply carries only its author, text and time; mood, colour, pictures and reactions
        // belong to notes.
        replies.append(QJsonObject{{QStringLiteral("id"), reply.id},
                                   {QStringLiteral("author_id"), reply.authorId},
                                   {QStringLiteral("author_username"), nameOf(reply.authorId)},
                                   {QStringLiteral("content"), reply.content},
                                   {QStringLiteral("created_at"), reply.createdAt.toUTC().toString(Qt::ISODate)}});
    }
    // Times go out in UTC whatever zone the clock used. A note stored without a colour gets a
    // default here, while the stored note stays unchanged.
    QJsonObject json{{QStringLiteral("id"), note.id},
                     {QStringLiteral("author_id"), note.authorId},
                     {QStringLiteral("owner_id"), note.ownerId},
                     {QStringLiteral("author_username"), nameOf(note.authorId)},
                     {QStringLiteral("content"), note.content},
                     {QStringLiteral("bg_color"), note.color.isEmpty() ? QStringLiteral("#FFF9C4") : note.color},
                     {QStringLiteral("rotation"), note.rotation},
                     {QStringLiteral("images"), images},
                     {QStringLiteral("reactions"), reactions},
                     {QStringLiteral("replies"), replies},
                     {QStringLiteral("created_at"), note.createdAt.toUTC().toString(Qt::ISODate)}};
    // The key is left out when there is no mood, rather than sent as an empty string.
    if (!note.mood.isEmpty())
        json.insert(QStringLiteral("mood_tag"), note.mood);
    return json;
}

DemoGuestbook::Reply DemoGuestbook::list(const Call &call) const
{
    bool ok = false;
    // A missing owner_id gives an empty string, which fails the conversion just as text that is
    // not a number does, so both end in the 400 below.
    const qint64 owner = call.query.queryItemValue(QStringLiteral("owner_id")).toLongLong(&ok);
    if (!ok)
        return {400, failure(QStringLiteral("缺少 owner_id"))};
    // Pointers avoid copying notes just to sort them; they stay valid because nothing changes
    // m_notes during this call. Replies are skipped here, since noteJson puts them inside their
    // note. Notes with equal times keep the order they were added in.
    QList<const Note *> shown;
    for (const Note &note : m_notes) {
        if (note.ownerId == owner && note.parentId == 0)
            shown << &note;
    }
    // Newest first.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Note *a, const Note *b) { return a->createdAt > b->createdAt; });
    QJsonArray messages;
    for (const Note *note : shown)
        messages.append(noteJson(*note));
    return {200, success({{QStringLiteral("messages"), messages}})};
}

DemoGuestbook::Reply DemoGuestbook::post(const Call &call)
{
    // The author comes from the call's userId and not from the body. Content is trimmed first, so
    // text made only of spaces is refused like an empty one.
    const std::optional<qint64> owner = idIn(call.body.value(QStringLiteral("owner_id")));
    const QString content = call.body.value(QStringLiteral("content")).toString().trimmed();
    if (!owner || content.isEmpty())
        return {400, failure(QStringLiteral("内容不能为空"))};
    Note note;
    note.authorId = call.userId;
    note.ownerId = *owner;
    note.content = content;
    note.createdAt = m_now();
    // A whole number in parent_id makes this a reply; an absent or null one starts a new note in
    // the else branch.
    if (const std::optional<qint64> parent = idIn(call.body.value(QStringLiteral("parent_id")))) {
        // The parent must exist before anything is added, so a refused reply leaves the list
        // untouched and uses up no id.
        const bool known =
            std::any_of(m_notes.cbegin(), m_notes.cend(), [&](const Note &n) { return n.id == *parent; });
        if (!known)
            return {404, failure(QStringLiteral("便签不存在"))};
        note.parentId = *parent;
    } else {
        note.mood = call.body.value(QStringLiteral("mood_tag")).toString();
        note.color = call.body.value(QStringLiteral("bg_color")).toString();
        // A fresh note leans a little, as a real sticky note would.
        static const QStringList tilts{QStringLiteral("-2"), QStringLiteral("1.5"), QStringLiteral("2.5"),
                                       QStringLiteral("-1")};
        // m_nextId is the id add() is about to give, so the tilt follows from the id: after one
        // seeding of six entries (100 to 105) the next is 106, and 106 % 4 = 2 picks "2.5".
        note.rotation = tilts.at(int(m_nextId % tilts.size()));
        for (const QJsonValue &id : call.body.value(QStringLiteral("image_ids")).toArray()) {
            // An entry that is not a whole number is looked up as -1. An id without a path, or a
            // missing lookup function, just drops that picture; the note is still posted.
            const std::optional<QString> path = m_pictureOf ? m_pictureOf(id.toInteger(-1)) : std::nullopt;
            // Strips one leading slash, so uploaded pictures are stored in the same form as the
            // seeded ones.
            if (path)
                note.pictures << (path->startsWith(QLatin1Char('/')) ? path->mid(1) : *path);
        }
    }
    // The id is copied from the returned reference within this statement, before the list can
    // change again.
    const qint64 id = add(std::move(note)).id;
    return {200, success({{QStringLiteral("message"), QStringLiteral("发布成功")}, {QStringLiteral("id"), id}})};
}

QList<DemoGuestbook::Route> DemoGuestbook::routes()
{
    QList<Route> routes;
    routes.append({"GET", kRoot + QStringLiteral("list-v2"), [this](const Call &call) { return list(call); }});
    routes.append({"POST", kRoot + QStringLiteral("post-v2"), [this](const Call &call) { return post(call); }});
    routes.append({"POST", kRoot + QStringLiteral("delete"), [this](const Call &call) -> Reply {
                       const std::optional<qint64> id = idIn(call.body.value(QStringLiteral("message_id")));
                       // A malformed message_id matches no note, so it gives the same 404 as an
                       // unknown one.
                       const auto found = std::find_if(m_notes.begin(), m_notes.end(),
                                                       [&](const Note &note) { return id && note.id == *id; });
                       if (found == m_notes.end())
                           return {404, failure(QStringLiteral("便签不存在"))};
                       // Stays null for a note on the wall: its parentId is 0, and ids start at
                       // 100, so nothing matches.
                       const Note *parent = nullptr;
                       for (const Note &note : m_notes) {
                           if (note.id == found->parentId)
                               parent = &note;
                       }
                       // For a reply the wall's owner is taken from the note it answers. Deleting
                       // is open to the author of the entry and to that owner.
                       const qint64 owner = parent ? parent->ownerId : found->ownerId;
                       if (found->authorId != call.userId && owner != call.userId)
                           return {403, failure(QStringLiteral("无权删除"))};
                       // Copied because remove_if shifts the elements that `found` points into
                       // while the predicate still needs the id.
                       const qint64 removed = found->id;
                       // Removes the entry and its direct replies in one pass: deleting seeded
                       // note 100 also drops replies 101 and 102, while deleting 101 drops only
                       // itself.
                       m_notes.erase(std::remove_if(m_notes.begin(), m_notes.end(),
                                                    [removed](const Note &note) {
                                                        return note.id == removed || note.parentId == removed;
                                                    }),
                                     m_notes.end());
                       return {200, success({{QStringLiteral("message"), QStringLiteral("删除成功")}})};
                   }});
    routes.append({"POST", kRoot + QStringLiteral("reaction"), [this](const Call &call) -> Reply {
                       const std::optional<qint64> id = idIn(call.body.value(QStringLiteral("message_id")));
                       const QString type = call.body.value(QStringLiteral("reaction_type")).toString();
                       for (Note &note : m_notes) {
                           if (id && note.id == *id && !type.isEmpty()) {
                               // A type not used on this note yet is created at 0 and then raised
                               // to 1. The count rises with each call; who reacted is not kept.
                               ++note.reactions[type];
                               return {200, success()};
                           }
                       }
                       return {404, failure(QStringLiteral("便签不存在"))};
                   }});
    routes.append({"POST", kRoot + QStringLiteral("mark-viewed"), [this](const Call &call) -> Reply {
                       m_unread.insert(call.userId, 0);
                       return {200, success()};
                   }});
    routes.append({"GET", kRoot + QStringLiteral("unread-count"), [this](const Call &call) -> Reply {
                       // A user without an entry reads as 0.
                       return {200, success({{QStringLiteral("unread_count"), m_unread.value(call.userId)}})};
                   }});
    // Fixed data that needs no state, hence no captured `this`. The mood keys and the first four
    // colours are the ones the seeded notes use, so keep them in step with seed().
    routes.append({"GET", kRoot + QStringLiteral("config"), [](const Call &) -> Reply {
                       const QJsonObject moods{
                           {QStringLiteral("happy"), QJsonObject{{QStringLiteral("emoji"), QStringLiteral("😊")},
                                                                 {QStringLiteral("label"), QStringLiteral("开心")}}},
                           {QStringLiteral("excited"), QJsonObject{{QStringLiteral("emoji"), QStringLiteral("🤩")},
                                                                   {QStringLiteral("label"), QStringLiteral("兴奋")}}},
                           {QStringLiteral("calm"), QJsonObject{{QStringLiteral("emoji"), QStringLiteral("😌")},
                                                                {QStringLiteral("label"), QStringLiteral("平静")}}},
                           {QStringLiteral("sad"), QJsonObject{{QStringLiteral("emoji"), QStringLiteral("😢")},
                                                               {QStringLiteral("label"), QStringLiteral("难过")}}},
                       };
                       const QJsonArray colours{QStringLiteral("#FFF9C4"), QStringLiteral("#C8E6C9"),
                                                QStringLiteral("#BBDEFB"), QStringLiteral("#F8BBD0"),
                                                QStringLiteral("#E1BEE7"), QStringLiteral("#FFE0B2")};
                       const QJsonObject reactions{{QStringLiteral("like"), QStringLiteral("👍")},
                                                   {QStringLiteral("love"), QStringLiteral("❤️")},
                                                   {QStringLiteral("laugh"), QStringLiteral("😂")},
                                                   {QStringLiteral("wow"), QStringLiteral("😮")}};
                       return {200, success({{QStringLiteral("mood_tags"), moods},
                                             {QStringLiteral("bg_colors"), colours},
                                             {QStringLiteral("reaction_types"), reactions}})};
                   }});
    return routes;
}
