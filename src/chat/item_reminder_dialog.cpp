/*
 * Runs the dialog that creates a reminder for one item. The opener builds a state from the content
 * and its stored setup, hands it to the window's host and waits for the answer. The state holds
 * the text, the repeat type and a DayTimeChoice for day and time; saving sends all three to the
 * server and finishes with true only if the call succeeded. After empty content or a failed call
 * the dialog is not finished, so the input is still there for another try.
 */
#include "item_reminder_dialog.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "ui/message_bar_queue.h"
#include "ui/text_limit.h"

#include <chrono>

namespace {

const QUrl kItemReminderView(QStringLiteral("qrc:/qt/qml/Marlow/chat/ItemReminderDialog.qml"));

// The repeat choices of this dialog, in the order shown.
const QList<std::pair<QString, QString>> &repeatChoices()
{
    // Labels and values sit in one list because repeatLabels and repeatValues both walk it: index
    // 1 is "每天" in one and "daily" in the other.
    static const QList<std::pair<QString, QString>> choices{
        {QStringLiteral("单次"), QStringLiteral("once")},   {QStringLiteral("每天"), QStringLiteral("daily")},
        {QStringLiteral("每周"), QStringLiteral("weekly")}, {QStringLiteral("每月"), QStringLiteral("monthly")},
        {QStringLiteral("每年"), QStringLiteral("yearly")},
    };
    return choices;
}

} // namespace

ItemReminderDialogState::ItemReminderDialogState(QString content, ItemReminderSetup setup,
                                                 std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_setup(std::move(setup))
    , m_messageBar(m_setup.messageBar)
    , m_content(TextLimit::truncated(content, kLimit))
    , m_moment(new DayTimeChoice({m_setup.clock, std::nullopt, m_setup.datePicker, m_setup.timeWheel}, this))
{
    // The same time tomorrow.
    const QDateTime opened = m_moment->now();
    // Only the date comes from the sum. The time is taken from the opening moment, so a clock
    // change in between does not shift the hour.
    m_moment->set(opened.addSecs(86400).date(), opened.time());
}

void ItemReminderDialogState::show(const QString &text, bool failure, int durationMs)
{
    if (m_messageBar)
        m_messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal,
                           std::chrono::milliseconds(durationMs));
}

void ItemReminderDialogState::setContent(const QString &content)
{
    if (!TextLimit::keepWithin(m_content, content, kLimit))
        return;
    emit contentChanged();
    // The kept text differs from what was passed in when the limit cut it, so the input field has
    // to be told to take over the shorter text.
    if (m_content != content)
        emit contentReplaced();
}

QString ItemReminderDialogState::counterText() const
{
    return TextLimit::counterText(m_content, kLimit);
}

void ItemReminderDialogState::setRepeatType(const QString &type)
{
    if (type == m_repeatType)
        return;
    m_repeatType = type;
    emit repeatTypeChanged();
}

QStringList ItemReminderDialogState::repeatLabels() const
{
    QStringList labels;
    for (const auto &choice : repeatChoices())
        labels << choice.first;
    return labels;
}

QStringList ItemReminderDialogState::repeatValues() const
{
    QStringList values;
    for (const auto &choice : repeatChoices())
        values << choice.second;
    return values;
}

QString ItemReminderDialogState::remindTimeText() const
{
    return m_moment->moment().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void ItemReminderDialogState::save()
{
    // A second press while a call is running must not create the reminder twice.
    if (!busy())
        runDetached(saveReminder(), QStringLiteral("ItemReminderDialog.save"));
}

QCoro::Task<> ItemReminderDialogState::saveReminder()
{
    QPointer<ItemReminderDialogState> self(this);
    // The trimmed text is both checked and sent, so content of blanks alone is refused before any
    // request.
    const QString content = m_content.trimmed();
    if (content.isEmpty()) {
        show(QStringLiteral("请输入提醒内容"), false, 4000);
        co_return;
    }
    ApiService *api = m_setup.api;
    DialogCall call(*this);
    auto adding = api->addReminder(content, remindTimeText(), m_repeatType);
    const std::optional<QString> failure = co_await failureOf(std::move(adding));
    // The dialog may have been destroyed during the request; show and finish would then touch a
    // dead object.
    if (!self)
        co_return;
    if (failure) {
        show(QStringLiteral("创建提醒失败: ") + *failure, true, int(MessageBarQueue::kDefaultDuration.count()));
        co_return;
    }
    show(QStringLiteral("✅ 提醒已创建"), false, 4000);
    finish(QVariant(true));
}

QCoro::Task<bool> WindowItemReminderDialogOpener::openItemReminder(QString content)
{
    if (!m_host)
        throw DialogError("no dialog host for the reminder");
    // The setup is copied for each dialog, so the opener can be used again.
    auto state = std::make_unique<ItemReminderDialogState>(std::move(content), m_setup);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kItemReminderView, QStringLiteral("dialogState"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    co_return result && result->toBool();
}
