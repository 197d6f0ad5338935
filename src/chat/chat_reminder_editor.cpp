/*
 * Holds what the create and edit reminder dialogs show and turns the user's input into a draft or
 * a server update. The constructor used decides the mode, and m_editing then steers saving, the
 * title and the way to the full list. Text, repeat type and friends live in m_draft, while day and
 * time belong to m_moment, so draft() joins the two. The QML entry points start coroutines
 * detached; after a server call these check a QPointer to the dialog before touching members,
 * since it may have been destroyed meanwhile.
 */
#include "chat_reminder_editor.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/iso_date_time.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "platform/clock.h"
#include "ui/message_bar_queue.h"
#include "ui/text_limit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace {

// The repeat choices of both dialogs, in the order shown.
const QList<std::pair<QString, QString>> &repeatChoices()
{
    // The labels and values sent to QML both come from this one list, so position n in one matches
    // position n in the other.
    static const QList<std::pair<QString, QString>> choices{
        {QStringLiteral("单次"), QStringLiteral("once")},    {QStringLiteral("每小时"), QStringLiteral("hourly")},
        {QStringLiteral("每天"), QStringLiteral("daily")},   {QStringLiteral("每周"), QStringLiteral("weekly")},
        {QStringLiteral("每月"), QStringLiteral("monthly")}, {QStringLiteral("每年"), QStringLiteral("yearly")},
    };
    return choices;
}

QDateTime nowIn(const Clock &clock, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(clock.currentMSecsSinceEpoch(), zone);
}

} // namespace

// Works to the minute: 08:05:42 gives "08:05". Month, day, hour and minute are padded to two
// digits; the year goes in as a plain number.
QString ChatReminderDraft::remindTimeText() const
{
    return QStringLiteral("%1-%2 %3")
        .arg(date.year())
        .arg(date.toString(QStringLiteral("MM-dd")), time.toString(QStringLiteral("HH:mm")));
}

int ReminderFriendModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_friends.size());
}

QVariant ReminderFriendModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index that is out of range or has a parent, which keeps the at() below within the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReminderFriend &person = m_friends.at(index.row());
    switch (role) {
    case FriendIdRole: return person.id;
    case NameRole:
    case Qt::DisplayRole: return person.name;
    case ChosenRole: return m_chosen.contains(person.id);
    default: return {};
    }
}

QHash<int, QByteArray> ReminderFriendModel::roleNames() const
{
    return {{FriendIdRole, "friendId"}, {NameRole, "name"}, {ChosenRole, "chosen"}};
}

// Swaps friends and ticks inside one model reset, so views drop their old rows before the list
// changes.
void ReminderFriendModel::reset(QList<ReminderFriend> friends, const QList<qint64> &chosen)
{
    beginResetModel();
    m_friends = std::move(friends);
    m_chosen = chosen;
    endResetModel();
}

// Keeps the rows and reports only ChosenRole as changed, so views need not rebuild. An empty list
// is left out because it has no last row to name in dataChanged.
void ReminderFriendModel::setChosen(const QList<qint64> &chosen)
{
    m_chosen = chosen;
    if (!m_friends.isEmpty())
        emit dataChanged(index(0), index(int(m_friends.size()) - 1), {ChosenRole});
}

// m_setup is declared before m_messageBar and m_moment and so is initialised first; both read from
// it because the `setup` parameter has been moved from by then. Keep that declaration order.
ChatReminderEditorState::ChatReminderEditorState(ChatReminderDraft draft, ChatReminderEditorSetup setup,
                                                 std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_setup(std::move(setup))
    , m_messageBar(m_setup.messageBar)
    , m_draft(std::move(draft))
    , m_moment(new DayTimeChoice({m_setup.clock, m_setup.zone, m_setup.datePicker, m_setup.timeWheel}, this))
    , m_friends(new ReminderFriendModel(this))
{
    // The draft's text did not pass through setContent, so the limit is applied here too.
    m_draft.content = TextLimit::truncated(m_draft.content, kLimit);
    // From here on m_moment holds the current day and time; the two fields in m_draft keep their
    // opening values.
    m_moment->set(m_draft.date, m_draft.time);
    m_friends->reset(m_draft.friends, m_draft.chosen);
}

ChatReminderEditorState::ChatReminderEditorState(QJsonObject reminder, ChatReminderEditorSetup setup,
                                                 std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_setup(std::move(setup))
    , m_messageBar(m_setup.messageBar)
    , m_editing(true)
    , m_moment(new DayTimeChoice({m_setup.clock, m_setup.zone, m_setup.datePicker, m_setup.timeWheel}, this))
    , m_reminder(std::move(reminder))
    , m_friends(new ReminderFriendModel(this))
{
    const QJsonValue content = m_reminder.value(QStringLiteral("content"));
    m_draft.content = TextLimit::truncated(content.isString() ? content.toString() : QString(), kLimit);
    // The current time stands in when the reminder has no readable time. Only a non-empty string
    // that fails to parse is logged; a missing time is passed over quietly.
    QDateTime shown = m_moment->now();
    const QJsonValue time = m_reminder.value(QStringLiteral("remind_time"));
    // Any ISO-8601 form the server writes; a zone is read as this zone's wall clock.
    if (const std::optional<QDateTime> parsed = isotime::localDateTime(time.toString(), m_setup.zone))
        shown = *parsed;
    else if (time.isString() && !time.toString().isEmpty())
        print(QStringLiteral("❌ [DEBUG] 解析提醒时间失败: ") + time.toString());
    m_moment->set(shown.date(), shown.time());
    // Read back from m_moment and not from `shown`, so that editTimeText() later compares values
    // that came from the same source.
    m_openedDate = m_moment->date();
    m_openedTime = m_moment->time();
    const QJsonValue repeat = m_reminder.value(QStringLiteral("repeat_type"));
    m_draft.repeatType = repeat.isString() ? repeat.toString() : QStringLiteral("once");
}

// Cuts the clock's time down to the minute: opened at 08:05:42, the draft starts at 08:05:00. The
// other fields keep the defaults of the struct, so no friends are loaded or ticked.
ChatReminderDraft ChatReminderEditorState::newDraft(QString content, const Clock &clock, const QTimeZone &zone)
{
    const QDateTime opened = nowIn(clock, zone);
    ChatReminderDraft draft;
    draft.content = std::move(content);
    draft.date = opened.date();
    draft.time = QTime(opened.time().hour(), opened.time().minute());
    return draft;
}

// Keeps the order of the records. One without a readable friend_id is skipped, since ticking and
// sending both go by the id.
QList<ReminderFriend> ChatReminderEditorState::friendsOf(const QJsonArray &records)
{
    QList<ReminderFriend> friends;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const std::optional<qint64> id = jsonread::lenientInt(record.value(QStringLiteral("friend_id")));
        if (!id)
            continue;
        const QJsonValue name = record.value(QStringLiteral("friend_username"));
        friends.append({*id, name.isString() ? name.toString() : QStringLiteral("未知用户")});
    }
    return friends;
}

// Overwrites the day and time of the copy with the picker's; reading m_draft directly would give
// the values from when the dialog opened.
ChatReminderDraft ChatReminderEditorState::draft() const
{
    ChatReminderDraft draft = m_draft;
    draft.date = m_moment->date();
    draft.time = m_moment->time();
    return draft;
}

void ChatReminderEditorState::show(const QString &text, bool failure)
{
    // The QPointer turns null when the message bar is destroyed, and the text is then dropped.
    if (m_messageBar)
        m_messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

QString ChatReminderEditorState::title() const
{
    return m_editing ? QStringLiteral("编辑提醒") : QStringLiteral("创建提醒");
}

// Emits nothing when keepWithin reports no change. If the stored text differs from what was passed
// in, contentReplaced follows, telling the view that its field no longer matches the kept text.
void ChatReminderEditorState::setContent(const QString &content)
{
    if (!TextLimit::keepWithin(m_draft.content, content, kLimit))
        return;
    emit contentChanged();
    if (m_draft.content != content)
        emit contentReplaced();
}

QString ChatReminderEditorState::counterText() const
{
    return TextLimit::counterText(m_draft.content, kLimit);
}

void ChatReminderEditorState::setRepeatType(const QString &type)
{
    // Setting the current value again emits nothing, which stops a two-way binding from looping.
    if (type == m_draft.repeatType)
        return;
    m_draft.repeatType = type;
    emit repeatTypeChanged();
}

QStringList ChatReminderEditorState::repeatLabels() const
{
    QStringList labels;
    for (const auto &choice : repeatChoices())
        labels << choice.first;
    return labels;
}

QStringList ChatReminderEditorState::repeatValues() const
{
    QStringList values;
    for (const auto &choice : repeatChoices())
        values << choice.second;
    return values;
}

// Looks only at the listed friends: with friends 1 and 2 and ticks 1, 2 and 9 the result is true.
// An empty list also gives true.
bool ChatReminderEditorState::allChosen() const
{
    for (const ReminderFriend &person : m_draft.friends) {
        if (!m_draft.chosen.contains(person.id))
            return false;
    }
    return true;
}

QString ChatReminderEditorState::chooseAllText() const
{
    return allChosen() ? QStringLiteral("取消全选") : QStringLiteral("全选");
}

// Sending the original text back keeps details that the minute form would lose. A reminder at
// "2025-03-07T08:05:30+08:00" whose time is left alone returns unchanged; moved to 08:10 it goes
// out as "2025-03-07 08:10".
QString ChatReminderEditorState::editTimeText() const
{
    const QJsonValue original = m_reminder.value(QStringLiteral("remind_time"));
    if (m_moment->date() == m_openedDate && m_moment->time() == m_openedTime && original.isString()
        && !original.toString().isEmpty())
        return original.toString();
    return draft().remindTimeText();
}

void ChatReminderEditorState::setNotifyFriends(bool notify)
{
    runDetached(tickFriends(notify), QStringLiteral("ChatReminderEditor.tickFriends"));
}

// The first tick loads the friends before the box turns on; a load already running is not started
// twice. The box turns on even when the load failed, so friendError can be shown with it.
QCoro::Task<> ChatReminderEditorState::tickFriends(bool notify)
{
    QPointer<ChatReminderEditorState> self(this);
    if (notify && m_draft.friends.isEmpty() && !m_friendsLoading) {
        co_await loadFriends();
        if (!self)
            co_return;
    }
    // Compared after the wait, because the flag may have changed while the friends were loading.
    if (m_draft.notifyFriends == notify)
        co_return;
    m_draft.notifyFriends = notify;
    emit notifyFriendsChanged();
}

void ChatReminderEditorState::retryFriends()
{
    runDetached(loadFriends(), QStringLiteral("ChatReminderEditor.loadFriends"));
}

// Stores either the reply or the failure text in locals, and touches the dialog again only after
// the `self` check. The ticked ids are left alone, so they outlast a retry.
QCoro::Task<> ChatReminderEditorState::loadFriends()
{
    QPointer<ChatReminderEditorState> self(this);
    // Set and announced before the request, so the view can show the loading state, without the
    // old error, while it waits.
    m_friendsLoading = true;
    m_friendError.clear();
    emit friendsChanged();
    print(QStringLiteral("开始加载好友列表..."));
    std::optional<QString> failure;
    QJsonObject reply;
    try {
        reply = co_await m_setup.api->getFriends();
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    m_friendsLoading = false;
    if (failure) {
        print(QStringLiteral("加载好友列表失败: ") + *failure);
        m_draft.friends.clear();
        m_friendError = QStringLiteral("加载失败: ") + *failure;
    } else {
        print(QStringLiteral("API响应: ") + QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        m_draft.friends = friendsOf(reply.value(QStringLiteral("friends")).toArray());
        print(QStringLiteral("解析到 %1 个好友").arg(m_draft.friends.size()));
    }
    m_friends->reset(m_draft.friends, m_draft.chosen);
    emit friendsChanged();
    // The ticks did not change, but chooseAllText also depends on the friend list and is announced
    // by this signal.
    emit chosenChanged();
}

// Updates the draft and the model's copy together; changing only one would make the shown ticks
// differ from the ids that are sent.
void ChatReminderEditorState::setChosen(QList<qint64> chosen)
{
    m_draft.chosen = std::move(chosen);
    m_friends->setChosen(m_draft.chosen);
    emit chosenChanged();
}

// A new tick goes to the end: with 3 and 1 ticked, adding 2 gives 3, 1, 2. The early return keeps
// an id from being entered twice.
void ChatReminderEditorState::setFriendChosen(qint64 id, bool chosen)
{
    if (chosen == m_draft.chosen.contains(id))
        return;
    QList<qint64> next = m_draft.chosen;
    if (chosen)
        next.append(id);
    else
        next.removeAll(id);
    setChosen(std::move(next));
}

// Builds the choice anew in list order. With friends 1, 2, 3 and only 2 ticked, the first call
// ticks 1, 2, 3 and the next clears them.
void ChatReminderEditorState::toggleAll()
{
    if (m_draft.friends.isEmpty())
        return;
    QList<qint64> next;
    if (!allChosen()) {
        for (const ReminderFriend &person : std::as_const(m_draft.friends))
            next.append(person.id);
    }
    setChosen(std::move(next));
}

void ChatReminderEditorState::showAll()
{
    if (!m_editing)
        finish(QVariant(QString::fromLatin1(kShowAll)));
}

void ChatReminderEditorState::save()
{
    runDetached(saveChanges(), QStringLiteral("ChatReminderEditor.save"));
}

void ChatReminderEditorState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

// Creating finishes with a draft and makes no server call; editing waits for the server and
// finishes only on success. Blank content ends both early with the dialog still open.
QCoro::Task<> ChatReminderEditorState::saveChanges()
{
    QPointer<ChatReminderEditorState> self(this);
    // A second press while an update is under way is ignored, so the change is not sent twice.
    if (m_saving)
        co_return;
    const QString content = m_draft.content.trimmed();
    if (content.isEmpty()) {
        show(QStringLiteral("请输入提醒内容"), false);
        co_return;
    }
    if (!m_editing) {
        // The answer carries the trimmed text, while the dialog's own field stays as typed.
        ChatReminderDraft typed = draft();
        typed.content = content;
        finish(QVariant::fromValue(typed));
        co_return;
    }
    std::optional<QString> failure;
    setSaving(true);
    DialogCall call(*this);
    try {
        const QJsonValue idValue = m_reminder.value(QStringLiteral("id"));
        const std::optional<qint64> id = jsonread::lenientInt(idValue);
        // Thrown inside the try block so that an unreadable id ends like a refused update: message
        // shown, dialog open.
        if (!id)
            throw std::invalid_argument("提醒 id 不是数字: " + jsonread::valueText(idValue).toStdString());
        co_await m_setup.api->updateReminder(content, *id, editTimeText(), m_draft.repeatType);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    // Cleared before the outcome is handled, since after a failure the user must be able to press
    // save again.
    setSaving(false);
    if (failure) {
        print(QStringLiteral("❌ [DEBUG] 更新提醒失败: ") + *failure);
        show(QStringLiteral("更新提醒失败: ") + *failure, true);
        co_return;
    }
    finish(QVariant(true));
}
