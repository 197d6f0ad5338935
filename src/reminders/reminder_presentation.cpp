/*
 * Builds one five-key map from a tapped payload or a server record, and keeps a registry that
 * refuses a reminder presented again too soon. The three factories share presentationMap, which
 * reads its input through ReminderRecord, and differ in the fallback content and in how the friend
 * flag is decided. In the registry, registerPresentation both checks and records a key, while the
 * holds functions just look it up under the same key.
 */
#include "reminder_presentation.h"

#include "core/api_service.h"
#include "core/json_read.h"
#include "platform/clock.h"
#include "reminder_record.h"

namespace {

const QString kId = QStringLiteral("id");
const QString kContent = QStringLiteral("content");
const QString kRemindTime = QStringLiteral("remind_time");
const QString kFriend = QStringLiteral("is_friend_reminder");
const QString kCreator = QStringLiteral("creator_name");

// The fallback stands in for a missing or null value; a stored empty text is a value and is kept.
QString textOr(const QJsonObject &map, const QString &key, const QString &fallback)
{
    const QJsonValue value = map.value(key);
    return value.isUndefined() || value.isNull() ? fallback : jsonread::valueText(value);
}

QJsonObject presentationMap(const ReminderRecord &record, const QString &defaultContent, bool isFriend)
{
    // With no usable id the map holds a JSON null, so id() gives none and the registry falls back
    // to the content as key.
    const std::optional<qint64> id = record.idOrReminderId();
    return QJsonObject{
        {kId, id ? QJsonValue(*id) : QJsonValue()},
        {kContent, record.contentOr(defaultContent)},
        {kRemindTime, record.remindTimeText().value_or(QString())},
        {kFriend, isFriend ? 1 : 0},
        {kCreator, record.creatorName()},
    };
}

} // namespace

ReminderPresentation ReminderPresentation::fromTappedPayload(const QJsonObject &payload)
{
    const ReminderRecord record(payload);
    return ReminderPresentation(presentationMap(record, QString(), record.isMarkedFriendReminder()));
}

ReminderPresentation ReminderPresentation::fromServerRecord(const QJsonObject &json, bool fromFriendList)
{
    const ReminderRecord record(json);
    // The friend list outranks the record: a flag of 0 from that list still becomes 1, and a flag
    // of "1" from the other list stays 1.
    return ReminderPresentation(
        presentationMap(record, QStringLiteral("您有一个提醒"), fromFriendList || record.isMarkedFriendReminder()));
}

ReminderPresentation ReminderPresentation::forBanner(const QJsonObject &json, bool fromFriendList)
{
    // The record's own flag is not consulted: a record marked 1 but taken from the personal list
    // becomes 0 here.
    return ReminderPresentation(presentationMap(ReminderRecord(json), QStringLiteral("您有一个提醒"), fromFriendList));
}

std::optional<qint64> ReminderPresentation::id() const
{
    return parseReminderId(m_map.value(kId));
}

QString ReminderPresentation::content() const
{
    return textOr(m_map, kContent, QString());
}

QString ReminderPresentation::remindTime() const
{
    return textOr(m_map, kRemindTime, QString());
}

bool ReminderPresentation::isFriendReminder() const
{
    return ReminderRecord(m_map).isMarkedFriendReminder();
}

QString ReminderPresentation::creatorName() const
{
    return textOr(m_map, kCreator, QString());
}

ReminderPresentationRegistry &ReminderPresentationRegistry::instance()
{
    static ReminderPresentationRegistry registry(&Clock::system());
    return registry;
}

ReminderPresentationRegistry::ReminderPresentationRegistry(const Clock *clock)
    : m_clock(clock ? clock : &Clock::system())
{}

// An entry made at 1,000,000 is live at 1,299,999 and expired at 1,300,000; at 999,999 it is not
// live either.
bool ReminderPresentationRegistry::isLive(qint64 registeredAtMs, qint64 nowMs) const
{
    // A clock set back behind an entry frees it rather than holding it for
    // as long as the clock went back.
    return nowMs >= registeredAtMs && nowMs - registeredAtMs < kLifetimeMs;
}

void ReminderPresentationRegistry::dropExpired(qint64 nowMs)
{
    m_ids.removeIf([&](const auto &entry) { return !isLive(entry.value(), nowMs); });
    m_contents.removeIf([&](const auto &entry) { return !isLive(entry.value(), nowMs); });
}

bool ReminderPresentationRegistry::registerPresentation(const ReminderPresentation &presentation)
{
    const qint64 now = m_clock->currentMSecsSinceEpoch();
    // Purging first lets the plain contains() checks below suffice, since each key left is live.
    // Without it an expired entry would still block its reminder.
    dropExpired(now);
    if (const std::optional<qint64> id = presentation.id()) {
        if (m_ids.contains(*id))
            return false;
        m_ids.insert(*id, now);
        // Told after the insert, so a listener that calls holds() already finds this reminder.
        recorded();
        return true;
    }
    const QString content = presentation.content().trimmed();
    // There is nothing to tell such reminders apart by; one shared empty key would make them block
    // each other.
    if (content.isEmpty())
        return true;
    if (m_contents.contains(content))
        return false;
    m_contents.insert(content, now);
    recorded();
    return true;
}

void ReminderPresentationRegistry::setListener(const void *owner, std::function<void()> onRecorded)
{
    m_listenerOwner = owner;
    m_onRecorded = std::move(onRecorded);
}

void ReminderPresentationRegistry::removeListener(const void *owner)
{
    // An owner that was already replaced must not remove its successor's listener.
    if (owner != m_listenerOwner)
        return;
    m_listenerOwner = nullptr;
    m_onRecorded = nullptr;
}

void ReminderPresentationRegistry::recorded()
{
    // A copy: the listener may replace itself.
    if (const std::function<void()> told = m_onRecorded)
        told();
}

bool ReminderPresentationRegistry::holds(const ReminderPresentation &presentation) const
{
    if (const std::optional<qint64> id = presentation.id())
        return holdsId(*id);
    const QString content = presentation.content().trimmed();
    return !content.isEmpty() && holdsContent(content);
}

bool ReminderPresentationRegistry::holdsId(qint64 id) const
{
    const auto it = m_ids.constFind(id);
    // Expired entries stay in the hash until the next registration, so finding one is not enough.
    return it != m_ids.cend() && isLive(it.value(), m_clock->currentMSecsSinceEpoch());
}

bool ReminderPresentationRegistry::holdsContent(const QString &content) const
{
    const auto it = m_contents.constFind(content.trimmed());
    return it != m_contents.cend() && isLive(it.value(), m_clock->currentMSecsSinceEpoch());
}

QCoro::Task<> confirmReminderByType(ApiService &api, qint64 isFriendReminder, qint64 reminderId)
{
    // Exactly 1 selects the friend call; 0, 2 or any other number goes to the personal one.
    if (isFriendReminder == 1)
        co_await api.confirmFriendReminder(reminderId);
    else
        co_await api.confirmPersonalReminder(reminderId);
}
