/*
 * Backs the reminder list dialog: it turns raw JSON reminders into rows of title and subtitle and
 * carries out what the user picks on a row. The model keeps the JSON as it was given, and its
 * data() builds the texts on demand through the state's static functions. An edit and a successful
 * delete both end the dialog through finish, with a map whose "action" tells the caller what
 * happened. Deletion is a coroutine that asks, calls the server and only then finishes; m_asking
 * and m_deleting keep a second one from starting meanwhile.
 */
#include "chat_reminder_list.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar_queue.h"

#include <QVariantMap>
#include <stdexcept>

// The list is flat: a valid parent would be a row, and rows have no children.
int ChatReminderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_reminders.size());
}

QVariant ChatReminderListModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, a row past the end and an index with a parent, so the at()
    // below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject &reminder = m_reminders.at(index.row());
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole: return ChatReminderListState::titleOf(reminder);
    case SubtitleRole: return ChatReminderListState::subtitleOf(reminder);
    default: return {};
    }
}

QHash<int, QByteArray> ChatReminderListModel::roleNames() const
{
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}};
}

void ChatReminderListModel::reset(QList<QJsonObject> reminders)
{
    beginResetModel();
    m_reminders = std::move(reminders);
    endResetModel();
}

// The rows are taken as given: isPending is not applied here, so the caller has to filter first.
ChatReminderListState::ChatReminderListState(QList<QJsonObject> reminders, ChatReminderListSetup setup,
                                             std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_setup(std::move(setup))
    , m_messageBar(m_setup.messageBar)
    , m_model(new ChatReminderListModel(this))
{
    m_model->reset(std::move(reminders));
}

bool ChatReminderListState::isPending(const QJsonObject &reminder)
{
    const QJsonValue triggered = reminder.value(QStringLiteral("triggered"));
    if (triggered.isUndefined() || triggered.isNull())
        return true;
    if (triggered.isBool())
        return !triggered.toBool();
    // Anything else, such as the number 1 or the string "false", counts as triggered.
    return triggered.isDouble() && triggered.toDouble() == 0;
}

QString ChatReminderListState::titleOf(const QJsonObject &reminder)
{
    // The first key with a non-null value wins, even if it is an empty string: {"content": "",
    // "message": "Call"} gives an empty title.
    for (const QString &key : {QStringLiteral("content"), QStringLiteral("message")}) {
        const QJsonValue value = reminder.value(key);
        if (!value.isUndefined() && !value.isNull())
            return value.isString() ? value.toString() : jsonread::valueText(value);
    }
    return {};
}

QString ChatReminderListState::subtitleOf(const QJsonObject &reminder)
{
    const QJsonValue time = reminder.value(QStringLiteral("remind_time"));
    const QString timeText = time.isUndefined() || time.isNull() ? QString()
                             : time.isString()                   ? time.toString()
                                                                 : jsonread::valueText(time);
    const QJsonValue repeat = reminder.value(QStringLiteral("repeat_type"));
    const QString repeatType = repeat.isString() ? repeat.toString() : QStringLiteral("once");
    return timeText + QStringLiteral(" (") + repeatLabel(repeatType) + QStringLiteral(")");
}

QString ChatReminderListState::repeatLabel(const QString &repeatType)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("once"), QStringLiteral("单次")},    {QStringLiteral("hourly"), QStringLiteral("每小时")},
        {QStringLiteral("daily"), QStringLiteral("每天")},   {QStringLiteral("weekly"), QStringLiteral("每周")},
        {QStringLiteral("monthly"), QStringLiteral("每月")}, {QStringLiteral("yearly"), QStringLiteral("每年")},
    };
    // An unknown type gives an empty string, so subtitleOf ends in "()"; a missing or non-string
    // type has already become "once" there.
    return labels.value(repeatType);
}

void ChatReminderListState::edit(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_deleting)
        return;
    finish(QVariant(QVariantMap{{QStringLiteral("action"), QStringLiteral("edit")},
                                {QStringLiteral("reminder"), QVariant::fromValue(m_model->reminders().at(row))}}));
}

void ChatReminderListState::remove(int row)
{
    runDetached(deleteAt(row), QStringLiteral("ChatReminderList.delete"));
}

void ChatReminderListState::setDeleting(bool deleting)
{
    if (m_deleting == deleting)
        return;
    m_deleting = deleting;
    emit deletingChanged();
}

QCoro::Task<> ChatReminderListState::deleteAt(int row)
{
    // The dialog can be destroyed while a co_await is suspended, so self is checked after each one
    // before a member is touched.
    QPointer<ChatReminderListState> self(this);
    if (row < 0 || row >= m_model->rowCount() || m_deleting || m_asking || !m_setup.confirm
        || !m_setup.confirm->canOpen())
        co_return;
    // A copy, so the coroutine keeps the reminder whatever happens to the model while it waits.
    const QJsonObject reminder = m_model->reminders().at(row);
    // The list stays as it is while the question is asked: greyed, it would
    // drop the keys of the delete button that asked.
    m_asking = true;
    const ConfirmRequest question{QStringLiteral("确认删除"), QStringLiteral("确定要删除这条提醒吗？"),
                                  QStringLiteral("删除")};
    const bool confirmed = co_await m_setup.confirm->openConfirm(question);
    if (!self)
        co_return;
    // Cleared before the answer is looked at, so a declined question leaves the rows deletable.
    m_asking = false;
    if (!confirmed)
        co_return;
    setDeleting(true);
    std::optional<QString> failure;
    DialogCall call(*this);
    try {
        const QJsonValue idValue = reminder.value(QStringLiteral("id"));
        const std::optional<qint64> id = jsonread::lenientInt(idValue);
        // Thrown inside the try, so an unusable id is reported like a failed call and no request
        // is sent.
        if (!id)
            throw std::invalid_argument("提醒 id 不是数字: " + jsonread::valueText(idValue).toStdString());
        co_await m_setup.api->deleteReminder(*id);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    setDeleting(false);
    if (failure) {
        print(QStringLiteral("❌ [提醒列表] 删除提醒失败: ") + *failure);
        if (m_messageBar)
            m_messageBar->show(QStringLiteral("删除失败: ") + *failure, MessageBarQueue::Tone::Error);
        co_return;
    }
    finish(QVariant(QVariantMap{{QStringLiteral("action"), QStringLiteral("deleted")}}));
}
