/*
 * Runs the chat's reminder dialogs and carries their results to the server, the system's reminders
 * or the local schedule. A create dialog leads either to saving its draft or to the list of
 * pending reminders; an edit or deletion chosen there brings the schedule up to date and opens the
 * list again. Reminders handed over by syncRemindersToSystem pass one at a time through handOn,
 * which reports success or failure as a bool. The flows object may be destroyed during a wait, so
 * its coroutines check a QPointer before using members again.
 */
#include "chat_reminder_flows.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/iso_date_time.h"
#include "core/log_service.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "ui/message_bar_queue.h"
#include "ui/window_dialog_host.h"

#include <QPointer>
#include <QVariantMap>
#include <stdexcept>

namespace {

const QUrl kEditorView(QStringLiteral("qrc:/qt/qml/Marlow/chat/ChatReminderDialog.qml"));
const QUrl kListView(QStringLiteral("qrc:/qt/qml/Marlow/chat/ChatReminderListDialog.qml"));
constexpr auto kSystemMode = "system";

// For the log only: a reminder without a repeat is printed as "null".
QString repeatText(const std::optional<QString> &repeat)
{
    return repeat.value_or(QStringLiteral("null"));
}

} // namespace

bool WindowChatReminderDialogs::canOpen() const
{
    return m_host && m_host->canOpen();
}

// Ask canOpen() first. As this is a coroutine, the error for a missing host is raised when the
// task is awaited, not at the call.
QCoro::Task<std::optional<QVariant>>
WindowChatReminderDialogs::openEditor(std::unique_ptr<ChatReminderEditorState> state)
{
    if (!m_host)
        throw DialogError("no dialog host for the reminder editor");
    // The state moves into the host's open() here, so `state` must not be used below.
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kEditorView, QStringLiteral("dialogState"), std::move(state));
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<QVariant>> WindowChatReminderDialogs::openList(std::unique_ptr<ChatReminderListState> state)
{
    if (!m_host)
        throw DialogError("no dialog host for the reminder list");
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kListView, QStringLiteral("dialogState"), std::move(state));
    co_return co_await std::move(shown);
}

ChatReminderFlows::ChatReminderFlows(ChatReminderFlowsSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{}

// Falls back to the app mode when there is no preference store or nothing is stored. Other stored
// text is returned as it is; callers compare it only with "system", so an unknown value takes the
// local schedule's path.
QString ChatReminderFlows::mode() const
{
    const QString key = QString::fromLatin1(LocalReminderSchedulerService::kModeKey);
    const std::optional<QString> stored = m_setup.preferences ? m_setup.preferences->value(key) : std::nullopt;
    return stored.value_or(QString::fromLatin1(LocalReminderSchedulerService::kAppMode));
}

// Without a callback the page counts as shown.
bool ChatReminderFlows::pageShown() const
{
    return !m_setup.pageShown || m_setup.pageShown();
}

void ChatReminderFlows::show(const QString &text, bool failure)
{
    if (m_setup.messageBar)
        m_setup.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

ChatReminderEditorSetup ChatReminderFlows::editorSetup() const
{
    return {m_setup.api, m_setup.messageBar, m_setup.clock, m_setup.zone, m_setup.datePicker, m_setup.timeWheel};
}

// Writes the due time as wall-clock text without a zone, so it has to be read back in the same
// zone, as handOn does with m_setup.zone. A daily reminder for 2025-03-07 08:05 becomes
// "2025-03-07T08:05:00.000" with recurrence "daily"; "once" becomes no recurrence at all.
DetectedReminder ChatReminderFlows::handOffOf(const ChatReminderDraft &draft, std::optional<qint64> id,
                                              const QTimeZone &zone)
{
    const QDateTime due = isotime::wallClock(draft.date, draft.time, zone);
    return DetectedReminder{
        draft.content, due.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
        draft.repeatType == QLatin1String("once") ? std::nullopt : std::optional<QString>(draft.repeatType), id};
}

void ChatReminderFlows::showReminderDialog(QString prefilledContent)
{
    // A setup without a clock uses the system's.
    const Clock &clock = m_setup.clock ? *m_setup.clock : Clock::system();
    runDetached(createReminder(ChatReminderEditorState::newDraft(std::move(prefilledContent), clock, m_setup.zone)),
                QStringLiteral("ChatReminders.create"));
}

// Opens the editor and acts on its answer: none means the user closed it, a ChatReminderDraft is
// saved, and the "showAll" text opens the list. Returns quietly when no dialog can open.
QCoro::Task<> ChatReminderFlows::createReminder(ChatReminderDraft draft)
{
    QPointer<ChatReminderFlows> self(this);
    // This copy of the shared pointer keeps the opener alive while the dialog is open, even if the
    // flows object goes away.
    const std::shared_ptr<ChatReminderDialogOpener> dialogs = m_setup.dialogs;
    if (!dialogs || !dialogs->canOpen())
        co_return;
    auto state = std::make_unique<ChatReminderEditorState>(std::move(draft), editorSetup());
    QCoro::Task<std::optional<QVariant>> shown = dialogs->openEditor(std::move(state));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!self || !answer)
        co_return;
    // The answer's type tells a draft from the plain "showAll" text, so it is checked before the
    // answer is read as a string.
    if (answer->metaType() == QMetaType::fromType<ChatReminderDraft>()) {
        co_await saveCreated(answer->value<ChatReminderDraft>());
        co_return;
    }
    if (answer->toString() == QLatin1String(ChatReminderEditorState::kShowAll))
        co_await showAllReminders();
}

// The user's own reminder is created first, and nothing else happens if that fails. Friends
// follow, then the system or local schedule, and the messages come last.
QCoro::Task<> ChatReminderFlows::saveCreated(ChatReminderDraft draft)
{
    QPointer<ChatReminderFlows> self(this);
    ApiService *api = m_setup.api;
    // Worked out once, so the user's reminder and those of the friends carry the same time text.
    const QString remindTime = draft.remindTimeText();
    print(QStringLiteral("🔍 [创建提醒] repeatType = ") + draft.repeatType);
    print(QStringLiteral("🔍 [创建提醒] content = ") + draft.content);
    print(QStringLiteral("🔍 [创建提醒] remindTime = ") + remindTime);

    std::optional<qint64> id;
    std::optional<QString> failure;
    try {
        id = co_await api->addReminder(draft.content, remindTime, draft.repeatType);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    // The exception was turned into text above because co_await is not allowed inside a catch
    // block, and reopening the dialog has to wait. The draft still holds friends and ticks, so
    // these come back as well.
    if (failure) {
        show(QStringLiteral("创建提醒失败: ") + *failure, true);
        // The server has nothing: the user gets the dialog back as it was.
        if (pageShown())
            co_await createReminder(std::move(draft));
        co_return;
    }

    int remindedFriends = 0;
    int failedFriends = 0;
    // Sent one after another. A friend's refusal is counted and the loop goes on, since the user's
    // own reminder already exists.
    for (const qint64 friendId : draft.friendsToRemind()) {
        const QJsonObject reply =
            co_await api->createFriendReminder(draft.content, friendId, remindTime, draft.repeatType);
        if (!self)
            co_return;
        // A reply without a boolean "success" counts as a refusal. With three friends and one
        // refused, the messages name 2 reminded and 1 failed.
        if (reply.value(QStringLiteral("success")).toBool()) {
            ++remindedFriends;
        } else {
            ++failedFriends;
            print(QStringLiteral("为好友 %1 创建提醒失败: ").arg(friendId)
                  + reply.value(QStringLiteral("message")).toString());
        }
    }

    std::optional<QString> syncFailure;
    // System mode hands over just this reminder, together with the server's id, and
    // syncRemindersToSystem shows its own result. Otherwise the schedule is synced from the
    // server, which has the new reminder by now, and a failure is kept for the end.
    if (mode() == QLatin1String(kSystemMode)) {
        QList<DetectedReminder> one{handOffOf(draft, id, m_setup.zone)};
        co_await syncRemindersToSystem(std::move(one));
    } else {
        syncFailure = co_await resyncSchedule();
    }
    if (!self)
        co_return;
    // The server has the reminder at this point, so success is announced first; trouble with
    // friends or the schedule is added as separate warnings.
    show(remindedFriends > 0 ? QStringLiteral("✅ 提醒已创建！已同时提醒 %1 位好友").arg(remindedFriends)
                             : QStringLiteral("提醒已创建"));
    if (failedFriends > 0)
        show(QStringLiteral("⚠️ %1 位好友的提醒创建失败").arg(failedFriends), true);
    if (syncFailure)
        show(QStringLiteral("⚠️ 本地提醒排程同步失败: ") + *syncFailure, true);
}

// Returns the failure text, or nullopt when there is nothing to report. A setup without a schedule
// counts as nothing to report.
QCoro::Task<std::optional<QString>> ChatReminderFlows::resyncSchedule()
{
    LocalReminderSchedulerService *schedule = m_setup.schedule;
    if (!schedule)
        co_return std::nullopt;
    auto sync = schedule->syncFromServer();
    co_return co_await failureOf(std::move(sync));
}

// Fetches the reminders afresh on each call and keeps only the pending ones. After an edit or a
// deletion it is called again, so the list keeps coming back until it is closed without an action.
QCoro::Task<> ChatReminderFlows::showAllReminders()
{
    QPointer<ChatReminderFlows> self(this);
    std::optional<QString> failure;
    QList<QJsonObject> kept;
    try {
        const QList<QJsonObject> all = co_await m_setup.api->getReminders();
        for (const QJsonObject &reminder : all) {
            if (ChatReminderListState::isPending(reminder))
                kept.append(reminder);
        }
        print(QStringLiteral("📋 [提醒列表] 已加载提醒: 总数=%1, 未完成=%2").arg(all.size()).arg(kept.size()));
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    if (failure) {
        print(QStringLiteral("❌ [提醒列表] 获取提醒列表失败: ") + *failure);
        show(QStringLiteral("获取提醒列表失败: ") + *failure, true);
        co_return;
    }
    const std::shared_ptr<ChatReminderDialogOpener> dialogs = m_setup.dialogs;
    // Checked after the fetch, because the user may have left the page while it ran; the dialog
    // then stays away.
    if (!pageShown() || !dialogs || !dialogs->canOpen())
        co_return;
    auto state = std::make_unique<ChatReminderListState>(
        std::move(kept), ChatReminderListSetup{m_setup.api, m_setup.messageBar, m_setup.confirm});
    QCoro::Task<std::optional<QVariant>> shown = dialogs->openList(std::move(state));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!self || !answer)
        co_return;
    // An answer that is not a map turns into an empty one, gives an empty action and ends the
    // flow.
    const QVariantMap result = answer->toMap();
    const QString action = result.value(QStringLiteral("action")).toString();
    if (action == QLatin1String("edit")) {
        co_await editReminder(result.value(QStringLiteral("reminder")).value<QJsonObject>());
        co_return;
    }
    if (action != QLatin1String("deleted"))
        co_return;
    // No delete request is sent here; the list's "deleted" answer is only followed by bringing the
    // local schedule into line.
    const std::optional<QString> syncFailure = co_await resyncSchedule();
    if (!self)
        co_return;
    show(QStringLiteral("提醒已删除"));
    if (syncFailure)
        show(QStringLiteral("⚠️ 本地提醒排程同步失败: ") + *syncFailure, true);
    // Loads again instead of reusing the earlier list, which was moved into the dialog's state.
    co_await showAllReminders();
}

// The editor sends the change itself and answers true, so only the schedule and the list are left
// to refresh. Closing the editor without saving ends the flow and does not return to the list.
QCoro::Task<> ChatReminderFlows::editReminder(QJsonObject reminder)
{
    QPointer<ChatReminderFlows> self(this);
    const std::shared_ptr<ChatReminderDialogOpener> dialogs = m_setup.dialogs;
    if (!dialogs || !dialogs->canOpen())
        co_return;
    auto state = std::make_unique<ChatReminderEditorState>(std::move(reminder), editorSetup());
    QCoro::Task<std::optional<QVariant>> shown = dialogs->openEditor(std::move(state));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!self || !answer || !answer->toBool())
        co_return;
    const std::optional<QString> syncFailure = co_await resyncSchedule();
    if (!self)
        co_return;
    show(QStringLiteral("提醒已更新"));
    if (syncFailure)
        show(QStringLiteral("⚠️ 本地提醒排程同步失败: ") + *syncFailure, true);
    co_await showAllReminders();
}

// Tries every reminder even when earlier ones fail, unless the flows object is destroyed on the
// way. The list is taken by value, so it stays valid across the waits. An empty list shows no
// message.
QCoro::Task<> ChatReminderFlows::syncRemindersToSystem(QList<DetectedReminder> reminders)
{
    QPointer<ChatReminderFlows> self(this);
    print(QStringLiteral("🚀 _syncRemindersToSystem 开始执行, 提醒数量: %1").arg(reminders.size()));
    // One reading holds for the whole run.
    const QString currentMode = mode();
    const bool systemMode = currentMode == QLatin1String(kSystemMode);
    print(QStringLiteral("📍 用户设置 - 提醒模式: ") + currentMode);
    int successes = 0;
    int failures = 0;
    for (const DetectedReminder &reminder : std::as_const(reminders)) {
        const bool handed = co_await handOn(reminder, systemMode);
        if (!self)
            co_return;
        (handed ? successes : failures)++;
    }
    print(QStringLiteral("🏁 同步完成 - 成功: %1, 失败: %2").arg(successes).arg(failures));
    // Both messages can appear: of three reminders with one failure, the first names 2 and the
    // second 1.
    if (systemMode) {
        if (successes > 0)
            show(QStringLiteral("✅ 已同步 %1 个提醒到手机提醒事项").arg(successes));
        if (failures > 0)
            show(QStringLiteral("⚠️ %1 个提醒同步失败，请检查权限").arg(failures), true);
        co_return;
    }
    if (successes > 0)
        show(QStringLiteral("✅ 已创建 %1 个提醒（本App提醒）").arg(successes));
    if (failures > 0)
        show(QStringLiteral("⚠️ %1 个提醒创建失败").arg(failures), true);
}

// Turns a std::exception into a logged false, so one bad reminder does not stop the caller's loop.
// The reminder is a copy and can still be logged after a wait.
QCoro::Task<bool> ChatReminderFlows::handOn(DetectedReminder reminder, bool systemMode)
{
    print(QStringLiteral("📌 处理提醒: ") + reminder.content);
    print(QStringLiteral("   时间: ") + reminder.remindTime);
    print(QStringLiteral("   循环: ") + repeatText(reminder.recurrence));
    try {
        // Read before the mode is looked at, so an unreadable time fails the same way in both
        // modes.
        const std::optional<QDateTime> due = isotime::localDateTime(reminder.remindTime, m_setup.zone);
        if (!due)
            throw std::invalid_argument("无法解析时间: " + reminder.remindTime.toStdString());
        print(QStringLiteral("   解析后的时间: ") + due->toString(Qt::ISODateWithMs));
        if (systemMode) {
            print(QStringLiteral("   开始添加到系统提醒..."));
            // Held in a local because the call may outlast this object and its m_setup. With no
            // adder set, `saved` stays false and the reminder counts as failed.
            const SystemReminderAdder add = m_setup.addSystemReminder;
            bool saved = false;
            if (add) {
                QCoro::Task<bool> adding = add(*due, reminder.recurrence, reminder.content);
                saved = co_await std::move(adding);
            }
            print(saved ? QStringLiteral("   ✅ 系统提醒添加成功") : QStringLiteral("   ❌ 系统提醒添加失败"));
            co_return saved;
        }
        print(QStringLiteral("   开始同步到本地提醒排程..."));
        LocalReminderSchedulerService *schedule = m_setup.schedule;
        // Only a schedule that took the reminder counts: outside "app" it takes none.
        bool taken = false;
        if (schedule) {
            // Passed as a list of one, so the answer belongs to this reminder alone and can be
            // counted by itself.
            QList<DetectedReminder> one{reminder};
            taken = co_await schedule->scheduleDetectedReminders(std::move(one));
        }
        // Also covers a missing schedule, as `taken` is still false then. Throwing leads into the
        // catch block below, which logs the content and time.
        if (!taken)
            throw std::runtime_error("本地提醒排程未接收此提醒 (提醒模式不是 app)");
        print(QStringLiteral("   ✅ 本地提醒排程已同步"));
        co_return true;
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 同步提醒失败: ") + describeFailure(error));
        print(QStringLiteral("   提醒内容: ") + reminder.content);
        print(QStringLiteral("   提醒时间: ") + reminder.remindTime);
    }
    // Reached only after a caught exception; both branches of the try block return on their own.
    co_return false;
}
