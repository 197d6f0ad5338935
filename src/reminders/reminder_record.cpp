/*
 * Reads fields out of a server reminder map and settles how missing, null and loosely typed values
 * count. The field readers look their key up afresh through valueOf; ids then go through
 * parseReminderId and texts through jsonread::valueText. The ASCII helpers let the status check
 * compare in place instead of making a lower-cased copy.
 */
#include "reminder_record.h"

#include "core/json_read.h"

#include <algorithm>
#include <array>

std::optional<qint64> parseReminderId(const QJsonValue &value)
{
    return jsonread::lenientInt(value);
}

namespace {

// An ASCII unit lower-cased.
char16_t asciiLower(QChar unit)
{
    const char16_t c = unit.unicode();
    // 'Q' (0x51) gains 0x20 and becomes 'q' (0x71); units outside A to Z, non-ASCII ones included,
    // pass unchanged.
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// The caller must ensure that `at` plus the word's length stays within the text, as nothing is
// checked here. The word must be lower-case already, because only the text is folded.
bool matchesAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (asciiLower(text[at + i]) != word[i].unicode())
            return false;
    }
    return true;
}

} // namespace

bool isAsciiText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool asciiEqualsIgnoringCase(QStringView asciiText, QLatin1StringView word)
{
    return asciiText.size() == word.size() && matchesAt(asciiText, 0, word);
}

bool asciiContainsIgnoringCase(QStringView asciiText, QLatin1StringView word)
{
    // "undone" (6) against "done" (4) tries positions 0 to 2 and matches at 2; a text shorter than
    // the word never enters the loop.
    for (qsizetype at = 0; at + word.size() <= asciiText.size(); ++at) {
        if (matchesAt(asciiText, at, word))
            return true;
    }
    return false;
}

namespace {

bool isAbsent(const QJsonValue &value)
{
    // QJsonObject::value gives Undefined for a missing key, which isNull alone does not cover.
    return value.isUndefined() || value.isNull();
}

} // namespace

QJsonValue ReminderRecord::valueOf(QLatin1StringView key) const
{
    return m_json.value(key);
}

std::optional<qint64> ReminderRecord::id() const
{
    return parseReminderId(valueOf(QLatin1StringView("id")));
}

std::optional<qint64> ReminderRecord::idOrReminderId() const
{
    const QJsonValue id = valueOf(QLatin1StringView("id"));
    // An "id" that is present but does not parse gives none; "reminder_id" is not tried then.
    return parseReminderId(isAbsent(id) ? valueOf(QLatin1StringView("reminder_id")) : id);
}

QString ReminderRecord::contentOr(const QString &fallback) const
{
    QJsonValue value = valueOf(QLatin1StringView("content"));
    // Presence decides, not emptiness: an empty "content" is returned as it is, without a look at
    // "message".
    if (isAbsent(value))
        value = valueOf(QLatin1StringView("message"));
    return isAbsent(value) ? fallback : jsonread::valueText(value);
}

std::optional<QString> ReminderRecord::remindTimeText() const
{
    const QJsonValue value = valueOf(QLatin1StringView("remind_time"));
    if (isAbsent(value))
        return std::nullopt;
    return jsonread::valueText(value);
}

QString ReminderRecord::normalizeRepeatType(const QJsonValue &value)
{
    if (isAbsent(value))
        return QStringLiteral("once");
    return jsonread::valueText(value).trimmed().toLower();
}

QString ReminderRecord::repeatType() const
{
    return normalizeRepeatType(valueOf(QLatin1StringView("repeat_type")));
}

bool ReminderRecord::isFinishedOrInactive() const
{
    const QJsonValue value = valueOf(QLatin1StringView("status"));
    if (isAbsent(value))
        return false;
    const QString text = jsonread::valueText(value);
    // The view points into `text`, which therefore has to stay a named local for as long as
    // `status` is read.
    const QStringView status = QStringView(text).trimmed();
    if (status.isEmpty())
        return false;
    // The Chinese words cannot be in an ASCII status.
    if (isAsciiText(status)) {
        // The word may stand anywhere in the status, so "Auto-Completed" counts.
        return asciiContainsIgnoringCase(status, QLatin1StringView("completed"))
               || asciiContainsIgnoringCase(status, QLatin1StringView("done"))
               || asciiContainsIgnoringCase(status, QLatin1StringView("inactive"));
    }
    const QString lowered = status.toString().toLower();
    static const std::array<QString, 6> words{QStringLiteral("completed"), QStringLiteral("done"),
                                              QStringLiteral("inactive"),  QStringLiteral("已完成"),
                                              QStringLiteral("完成"),      QStringLiteral("停用")};
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &word) { return lowered.contains(word); });
}

qint64 ReminderRecord::friendFlag() const
{
    return parseReminderId(valueOf(QLatin1StringView("is_friend_reminder"))).value_or(0);
}

bool ReminderRecord::isMarkedFriendReminder() const
{
    const QJsonValue value = valueOf(QLatin1StringView("is_friend_reminder"));
    // The text must be exactly "1", so " 1" and "01" do not count. A JSON true is neither a string
    // nor a number and gives false.
    if (value.isString())
        return value.toString() == QLatin1String("1");
    return value.isDouble() && value.toDouble() == 1.0;
}

QString ReminderRecord::creatorName() const
{
    const QJsonValue value = valueOf(QLatin1StringView("creator_name"));
    return isAbsent(value) ? QString() : jsonread::valueText(value);
}

bool ReminderRecord::isUntriggered() const
{
    const QJsonValue value = valueOf(QLatin1StringView("triggered"));
    if (isAbsent(value))
        return true;
    if (value.isBool())
        return !value.toBool();
    // Texts end up here and give false, so even "0" or "false" as a string counts as triggered.
    return value.isDouble() && value.toDouble() == 0.0;
}
