/*
 * Answers the two access questions with false and throws HostChannelError for any other method,
 * ignoring the arguments.
 */
#include "desktop_reminders_channel.h"

QCoro::Task<QVariant> DesktopRemindersChannel::invoke(QString method, QVariantMap)
{
    if (method == QLatin1String("hasAccess") || method == QLatin1String("requestPermission"))
        co_return QVariant(false);
    throw HostChannelError(QString::fromLatin1(kUnavailable), QStringLiteral("此桌面没有系统提醒事项"));
}
