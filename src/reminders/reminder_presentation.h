#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class ApiService;
class Clock;

// One due reminder as the action sheet, the dialog queue, the banners and the
// presentation registry read it: "id" (integer or null), "content",
// "remind_time" (may be empty), "is_friend_reminder" (1 or 0), "creator_name".
// The map may carry more keys (a server record laid under it); readers use
// the accessors, which apply the shared rules.
class ReminderPresentation
{
public:
    ReminderPresentation() = default;
    explicit ReminderPresentation(QJsonObject map)
        : m_map(std::move(map))
    {}

    // From a tapped notification's payload: the content may come out empty,
    // for the caller to complete.
    static ReminderPresentation fromTappedPayload(const QJsonObject &payload);
    // From a record of the unconfirmed lists, for the notification router: a
    // record of the friend list is a friend's; otherwise the record's own flag counts.
    static ReminderPresentation fromServerRecord(const QJsonObject &record, bool fromFriendList);
    // From a record of the unconfirmed lists, for the resume banners: only the
    // list tells whether it is a friend's.
    static ReminderPresentation forBanner(const QJsonObject &record, bool fromFriendList);

    const QJsonObject &json() const { return m_map; }
    QJsonObject &json() { return m_map; }

    std::optional<qint64> id() const; // the id rule on "id"
    QString content() const;          // as text, the empty text when absent
    QString remindTime() const;       // as text, the empty text when absent
    bool isFriendReminder() const;    // "is_friend_reminder" is 1 or "1"
    int friendFlag() const { return isFriendReminder() ? 1 : 0; }
    QString creatorName() const;

private:
    QJsonObject m_map;
};

// Keeps one reminder from being presented twice within 300 seconds, whichever
// road it comes by (notification tap, socket event, banners). The key is the
// reminder's id when it has one, else its trimmed content. Entries expire by
// the injected clock; nothing else clears them, sign-out included.
class ReminderPresentationRegistry
{
public:
    static constexpr qint64 kLifetimeMs = 300'000;

    // The process-wide registry, on the system clock.
    static ReminderPresentationRegistry &instance();
    explicit ReminderPresentationRegistry(const Clock *clock);

    // True when the reminder may be presented now, and then it is recorded;
    // false when it was within the last 300 seconds (that does not extend the
    // entry). An id-less reminder with empty content is always presented and
    // never recorded.
    bool registerPresentation(const ReminderPresentation &presentation);
    bool registerPresentation(const QJsonObject &presentation)
    {
        return registerPresentation(ReminderPresentation(presentation));
    }

    // Whether it was presented within the last 300 seconds, by the key
    // registerPresentation would record it under.
    bool holds(const ReminderPresentation &presentation) const;
    bool holdsId(qint64 id) const;
    bool holdsContent(const QString &content) const; // compared trimmed

    // Told after each presentation it records, whatever road it came by: the
    // main page's banners drop a reminder presented elsewhere. One listener,
    // the latest; its owner removes it when it goes.
    void setListener(const void *owner, std::function<void()> onRecorded);
    void removeListener(const void *owner);

private:
    void recorded();

    bool isLive(qint64 registeredAtMs, qint64 nowMs) const;
    void dropExpired(qint64 nowMs);

    const Clock *m_clock;
    QHash<qint64, qint64> m_ids;       // id -> registered at, ms since the epoch
    QHash<QString, qint64> m_contents; // trimmed content -> registered at
    const void *m_listenerOwner = nullptr;
    std::function<void()> m_onRecorded;
};

// Confirms a presented reminder on the server: a friend's (flag 1) through the
// friend confirmation, any other through the personal one. The reply is not
// read; both calls answer failures with a map, so this never throws for them.
QCoro::Task<> confirmReminderByType(ApiService &api, qint64 isFriendReminder, qint64 reminderId);
