#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The id rule, the one way every reminder reader turns a value into a
// reminder id: an integer as it comes, any other value as decimal text;
// absent, null or a failed parse give none.
std::optional<qint64> parseReminderId(const QJsonValue &value);

// The server's words (statuses, repeat types) are ASCII, and lower-casing an
// ASCII text is ignoring its case: such a text is compared with a lower-case
// ASCII `word` in place, as its lower-cased copy would be. A text beyond
// ASCII is lower-cased first.
bool isAsciiText(QStringView text);
bool asciiEqualsIgnoringCase(QStringView asciiText, QLatin1StringView word);
bool asciiContainsIgnoringCase(QStringView asciiText, QLatin1StringView word);

// One reminder as the server lists it (the reminder list, the two unconfirmed
// lists, the "data" of a socket reminder event), read by the rules every
// reader shares. A thin reader over the map: the map itself is kept and passed
// on unchanged.
class ReminderRecord
{
public:
    ReminderRecord() = default;
    explicit ReminderRecord(QJsonObject json)
        : m_json(std::move(json))
    {}

    const QJsonObject &json() const { return m_json; }

    // "id" by the id rule.
    std::optional<qint64> id() const;
    // "id", else (when "id" is absent or null) "reminder_id", by the id rule:
    // the unconfirmed lists may carry only the latter.
    std::optional<qint64> idOrReminderId() const;
    // "content", else "message", else the fallback, as text.
    QString contentOr(const QString &fallback) const;
    // "remind_time" as text, or none when absent or null.
    std::optional<QString> remindTimeText() const;
    // "repeat_type" trimmed and lower-cased; absent or null is "once".
    QString repeatType() const;
    // A "status" that contains a word of a finished or inactive reminder.
    bool isFinishedOrInactive() const;
    // "is_friend_reminder" by the id rule, 0 when absent or unparsable.
    qint64 friendFlag() const;
    // "is_friend_reminder" is 1 or "1".
    bool isMarkedFriendReminder() const;
    // "creator_name" as text, the empty text when absent.
    QString creatorName() const;
    // "triggered" is absent, null, false or 0.
    bool isUntriggered() const;

    // The repeat-type text of any value: trimmed and lower-cased, absent or null as "once".
    static QString normalizeRepeatType(const QJsonValue &value);

private:
    // Keys are looked up as Latin-1: against the keys a parsed map keeps, that compares fastest.
    QJsonValue valueOf(QLatin1StringView key) const;

    QJsonObject m_json;
};
