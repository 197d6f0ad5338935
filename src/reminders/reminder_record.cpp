#include "reminder_record.h"

#include "core/json_read.h"

#include <array>

std::optional<qint64> parseReminderId(const QJsonValue &value)
{
    return jsonread::lenientInt(value);
}

namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

QJsonValue ReminderRecord::valueOf(const QString &key) const
{
    return m_json.value(key);
}

std::optional<qint64> ReminderRecord::id() const
{
    return parseReminderId(valueOf(QStringLiteral("id")));
}

std::optional<qint64> ReminderRecord::idOrReminderId() const
{
    const QJsonValue id = valueOf(QStringLiteral("id"));
    return parseReminderId(isAbsent(id) ? valueOf(QStringLiteral("reminder_id")) : id);
}

QString ReminderRecord::contentOr(const QString &fallback) const
{
    QJsonValue value = valueOf(QStringLiteral("content"));
    if (isAbsent(value))
        value = valueOf(QStringLiteral("message"));
    return isAbsent(value) ? fallback : jsonread::valueText(value);
}

std::optional<QString> ReminderRecord::remindTimeText() const
{
    const QJsonValue value = valueOf(QStringLiteral("remind_time"));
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
    return normalizeRepeatType(valueOf(QStringLiteral("repeat_type")));
}

bool ReminderRecord::isFinishedOrInactive() const
{
    const QJsonValue value = valueOf(QStringLiteral("status"));
    if (isAbsent(value))
        return false;
    const QString status = jsonread::valueText(value).trimmed().toLower();
    if (status.isEmpty())
        return false;
    static const std::array<QString, 6> words{QStringLiteral("completed"), QStringLiteral("done"),
                                              QStringLiteral("inactive"),  QStringLiteral("已完成"),
                                              QStringLiteral("完成"),      QStringLiteral("停用")};
    for (const QString &word : words) {
        if (status.contains(word))
            return true;
    }
    return false;
}

qint64 ReminderRecord::friendFlag() const
{
    return parseReminderId(valueOf(QStringLiteral("is_friend_reminder"))).value_or(0);
}

bool ReminderRecord::isMarkedFriendReminder() const
{
    const QJsonValue value = valueOf(QStringLiteral("is_friend_reminder"));
    if (value.isString())
        return value.toString() == QLatin1String("1");
    return value.isDouble() && value.toDouble() == 1.0;
}

QString ReminderRecord::creatorName() const
{
    const QJsonValue value = valueOf(QStringLiteral("creator_name"));
    return isAbsent(value) ? QString() : jsonread::valueText(value);
}

bool ReminderRecord::isUntriggered() const
{
    const QJsonValue value = valueOf(QStringLiteral("triggered"));
    if (isAbsent(value))
        return true;
    if (value.isBool())
        return !value.toBool();
    return value.isDouble() && value.toDouble() == 0.0;
}
