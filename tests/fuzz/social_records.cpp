// The social pages' readers of private messages, friends and conversation
// summaries. Input: the user's id and a friend's id, one a line; after a
// "--" line, a JSON list of messages (read as friends too); after another,
// a list of conversation summaries. Promises: the ids it gives are ids the
// records hold, of the right records; a changed message changes the
// signature; a merge keeps every friend and gives each a count; time texts
// come only from times that read.

#include "social/social_records.h"
#include "core/iso_date_time.h"
#include "core/json_read.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Checks the readers by comparing each result with the records it came from, read again here field
// by field. The message list as a whole goes through the unread, latest and signature checks and
// then stands in as the friends of the merge; after that it is walked one message at a time for
// the sheet, time and name checks. The checks share no state, so their order does not matter.
QList<QJsonObject> objects(const QByteArray &text)
{
    QList<QJsonObject> list;
    const std::optional<QJsonValue> value = fuzz::json(text);
    // An item that is no object becomes an empty one and keeps its place, so [1, {}] gives two
    // empty records. Text that does not read, or is no array, gives an empty list.
    for (const QJsonValue &item : value ? value->toArray() : QJsonArray())
        list.append(item.toObject());
    return list;
}

// Gives none for an empty line, for stray text such as "12x" and for a number beyond 64 bits, so
// the checks also run without an id.
std::optional<qint64> number(const QByteArray &line)
{
    bool ok = false;
    const qint64 value = line.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Walks the messages once, with next pointing at the id still to be found. For messages 5, 7, 9
// and ids 5, 9 it moves on at the first and third and ends at 2; ids 9, 5 would stop at 1 and
// fail, so the order counts too.
void checkUnread(const QList<QJsonObject> &messages, std::optional<qint64> user)
{
    const QList<qint64> ids = social::unreadIncomingIds(messages, user);
    if (!user) {
        FUZZ_CHECK(ids.isEmpty(), QString::number(ids.size()));
        return;
    }
    // In list order, each the id of a message to the user.
    qsizetype next = 0;
    for (const QJsonObject &message : messages) {
        if (next < ids.size() && social::idOf(message, QStringLiteral("id")) == ids.at(next)
            && social::idOf(message, QStringLiteral("receiver_id")) == user)
            ++next;
    }
    FUZZ_CHECK(next == ids.size(), QStringLiteral("%1 of %2 ids found").arg(next).arg(ids.size()));
}

// Having no latest message is accepted. A given id must belong to a message this friend sent;
// whether it is the newest is not compared.
void checkLatest(const QList<QJsonObject> &messages, std::optional<qint64> friendId)
{
    if (!friendId)
        return;
    const std::optional<qint64> latest = social::latestIncomingMessageId(messages, *friendId);
    if (!latest)
        return;
    const bool found = std::any_of(messages.begin(), messages.end(), [&](const QJsonObject &message) {
        return social::idOf(message, QStringLiteral("id")) == latest
               && social::idOf(message, QStringLiteral("sender_id")) == friendId;
    });
    FUZZ_CHECK(found, QString::number(*latest));
}

void checkSignature(const QList<QJsonObject> &messages)
{
    const QString signature = social::messageSignature(messages);
    FUZZ_CHECK(messages.isEmpty() == signature.isEmpty(), signature);
    // One message is changed at a time, and only the first four, since each round builds a
    // signature over the whole list again.
    for (qsizetype i = 0; i < messages.size() && i < 4; ++i) {
        // The copy detaches on the write below, so every round starts from the unchanged messages.
        QList<QJsonObject> changed = messages;
        changed[i].insert(QStringLiteral("content"), social::textOf(messages.at(i), QStringLiteral("content")) + u'x');
        FUZZ_CHECK(social::messageSignature(changed) != signature, signature);
    }
}

void checkSheet(const QJsonObject &message)
{
    for (const bool isMe : {false, true}) {
        const QStringList entries = social::messageSheetEntries(message, isMe);
        FUZZ_CHECK(!entries.isEmpty() && entries.constLast() == QLatin1String("cancel"), entries.join(u','));
        // Holds both ways: a message with an id must offer the report entry, and one without must
        // not.
        FUZZ_CHECK(entries.contains(QStringLiteral("report"))
                       == social::idOf(message, QStringLiteral("id")).has_value(),
                   entries.join(u','));
        FUZZ_CHECK(entries.contains(QStringLiteral("block")) == !isMe, entries.join(u','));
    }
}

// Compares by index, so the merge must keep the friends' order as well as their number. A friend
// that no summary names still needs an integer count.
void checkMerge(const QList<QJsonObject> &friends, const QList<QJsonObject> &summaries)
{
    const QList<QJsonObject> merged = social::mergeConversationSummaries(friends, summaries);
    FUZZ_CHECK(merged.size() == friends.size(), QString::number(merged.size()));
    for (qsizetype i = 0; i < merged.size(); ++i) {
        const QJsonValue count = merged.at(i).value(QStringLiteral("unread_count"));
        FUZZ_CHECK(jsonread::isInteger(count), fuzz::shown(count));
        // Everything else of the friend's record stays.
        for (auto it = friends.at(i).constBegin(); it != friends.at(i).constEnd(); ++it) {
            // These three keys are the ones a summary may rewrite; any other key must come through
            // with its value unchanged.
            if (it.key() != QLatin1String("unread_count") && it.key() != QLatin1String("last_message")
                && it.key() != QLatin1String("last_message_time"))
                FUZZ_CHECK(merged.at(i).value(it.key()) == it.value(), it.key());
        }
    }
}

void checkTimes(const QJsonObject &message, const QDateTime &now, const QTimeZone &zone)
{
    const QString text = social::textOf(message, QStringLiteral("created_at"));
    const std::optional<QDateTime> time = text.isEmpty() ? std::nullopt : isotime::localDateTime(text, zone);
    const QString bubble = social::bubbleTimeText(text, now, zone);
    const QString list = social::listTimeText(text, now, zone);
    // Both texts are empty exactly when the time did not read, so neither may show a made-up time
    // for a bad one.
    FUZZ_CHECK(bubble.isEmpty() == !time && list.isEmpty() == !time, text);
    if (time)
        FUZZ_CHECK(bubble.endsWith(time->toString(QStringLiteral("HH:mm"))), bubble);
}

void checkNames(const QJsonObject &message)
{
    const QString name = social::textOf(message, QStringLiteral("sender_username"));
    const QString initial = social::avatarInitial(name);
    FUZZ_CHECK(initial.isEmpty() == name.isEmpty(), name);
    // The whole name is put in upper case first, so "anna" allows "A" but not "a".
    FUZZ_CHECK(name.toUpper().startsWith(initial), name + u' ' + initial);
    FUZZ_CHECK(!social::fileIconName(social::textOf(message, QStringLiteral("file_name"))).isEmpty(), name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 3);
    const QByteArrayList ids = parts.at(0).split('\n');
    const std::optional<qint64> user = number(ids.value(0));
    const std::optional<qint64> friendId = number(ids.value(1));
    const QList<QJsonObject> messages = objects(parts.at(1));
    const QList<QJsonObject> summaries = objects(parts.at(2));

    // Built once for the process. The fixed zone and instant keep the time texts independent of
    // the machine's clock and zone.
    static const QTimeZone zone(QByteArrayLiteral("Asia/Shanghai"));
    static const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'772'683'200'000, zone); // 2026-03-05 12:00

    checkUnread(messages, user);
    checkLatest(messages, friendId);
    checkSignature(messages);
    checkMerge(messages, summaries);
    for (const QJsonObject &message : messages) {
        checkSheet(message);
        checkTimes(message, now, zone);
        checkNames(message);
    }
    return 0;
}
