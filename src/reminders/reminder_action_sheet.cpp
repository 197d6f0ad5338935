/*
 * Shows a reminder's action sheet and turns the user's answer into one callback.
 * showReminderActionSheet awaits the opener, whose window version builds a
 * ReminderActionSheetState and gives it to the dialog host. The state works out its texts once, on
 * construction. A button's text passes from choose() through the host as a QVariant and comes back
 * to be matched against the result names.
 */
#include "reminder_action_sheet.h"

#include "core/json_read.h"
#include "reminder_occurrences.h"

#include <QTimeZone>

namespace {

const QUrl kSheetView(QStringLiteral("qrc:/qt/qml/Marlow/reminders/ReminderActionSheet.qml"));

} // namespace

QCoro::Task<> showReminderActionSheet(ReminderSheetOpener *opener, ReminderSheetCallbacks callbacks,
                                      ReminderPresentation reminder)
{
    const std::optional<QString> result = co_await opener->openSheet(std::move(reminder));
    const QString chosen = result.value_or(QString());
    // Dismissal is the default, so no answer, "dismiss" and an unknown text all end here. The
    // pointer refers to the by-value parameter, which the coroutine keeps across the await.
    const std::function<void()> *callback = &callbacks.onDismiss;
    if (chosen == QLatin1String(ReminderSheetResult::kComplete))
        callback = &callbacks.onComplete;
    else if (chosen == QLatin1String(ReminderSheetResult::kSnooze1h))
        callback = &callbacks.onSnooze1h;
    else if (chosen == QLatin1String(ReminderSheetResult::kSnoozeTomorrow))
        callback = &callbacks.onSnoozeTomorrow;
    // Calling an empty std::function throws, so a callback left unset is skipped.
    if (*callback)
        (*callback)();
}

ReminderActionSheetState::ReminderActionSheetState(const ReminderPresentation &reminder, bool darkMode,
                                                   std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_darkMode(darkMode)
{
    const QJsonObject &map = reminder.json();
    const QJsonValue content = map.value(QStringLiteral("content"));
    if (content.isUndefined() || content.isNull())
        m_content = QStringLiteral("您有一个新提醒");
    else
        m_content = jsonread::valueText(content);

    // Only the integer 1 marks a friend's reminder here.
    const QJsonValue flag = map.value(QStringLiteral("is_friend_reminder"));
    // A JSON true or the text "1" fails isDouble() and does not count.
    const bool isFriend = flag.isDouble() && flag.toDouble() == 1.0;
    const QJsonValue creator = map.value(QStringLiteral("creator_name"));
    const QString creatorName = creator.isUndefined() || creator.isNull() ? QString() : jsonread::valueText(creator);
    if (isFriend && !creatorName.isEmpty())
        m_headerText = QStringLiteral("来自 ") + creatorName + QStringLiteral(" 的提醒");

    m_timeText = formatTimeText(map.value(QStringLiteral("remind_time")));
}

QString ReminderActionSheetState::formatTimeText(const QJsonValue &remindTime)
{
    if (remindTime.isUndefined() || remindTime.isNull())
        return {};
    const QString raw = jsonread::valueText(remindTime);
    const ReminderOccurrences occurrences(QTimeZone::systemTimeZone());
    const std::optional<ReminderTime> time = occurrences.parseDateTime(QStringView(raw));
    if (!time)
        return raw;
    // Shown in the same zone it was parsed with: 7 March, 09:05 there gives "03月07日 09:05",
    // without the year.
    return time->toDateTime(occurrences.zone()).toString(QStringLiteral("MM月dd日 HH:mm"));
}

void ReminderActionSheetState::choose(const QString &result)
{
    finish(QVariant(result));
}

QCoro::Task<std::optional<QString>> WindowReminderSheetOpener::openSheet(ReminderPresentation reminder)
{
    // Without a dark mode source the sheet is light; the source is asked once per sheet.
    auto state = std::make_unique<ReminderActionSheetState>(reminder, m_darkMode && m_darkMode(), nullptr);
    QCoro::Task<std::optional<QVariant>> shown = m_host.open(kSheetView, QStringLiteral("sheet"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
