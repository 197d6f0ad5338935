#pragma once

#include "chat_page_parts.h"
#include "chat_reminder_editor.h"
#include "chat_reminder_list.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

class ApiService;
class Clock;
class ConfirmOpener;
class DatePickerOpener;
class LocalReminderSchedulerService;
class MessageBarQueue;
class PreferenceStore;
class TimeWheelOpener;
class WindowDialogHost;

// Where the chat's reminder dialogs show: the window, or a test's double
// (which gets the state and drives it as a user would).
class ChatReminderDialogOpener
{
public:
    virtual ~ChatReminderDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<QVariant>> openEditor(std::unique_ptr<ChatReminderEditorState> state) = 0;
    virtual QCoro::Task<std::optional<QVariant>> openList(std::unique_ptr<ChatReminderListState> state) = 0;
};

class WindowChatReminderDialogs final : public ChatReminderDialogOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowChatReminderDialogs(WindowDialogHost *host)
        : m_host(host)
    {}
    bool canOpen() const override;
    QCoro::Task<std::optional<QVariant>> openEditor(std::unique_ptr<ChatReminderEditorState> state) override;
    QCoro::Task<std::optional<QVariant>> openList(std::unique_ptr<ChatReminderListState> state) override;

private:
    WindowDialogHost *m_host;
};

// Puts one reminder into the system's Reminders store: its due time, its
// repeat rule and its title; true once it was saved. Never throws.
using SystemReminderAdder =
    std::function<QCoro::Task<bool>(QDateTime due, std::optional<QString> repeatType, QString title)>;

struct ChatReminderFlowsSetup
{
    ApiService *api = nullptr;
    MessageBarQueue *messageBar = nullptr;
    const Clock *clock = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();
    std::shared_ptr<PreferenceStore> preferences; // "reminder_mode"
    LocalReminderSchedulerService *schedule = nullptr;
    SystemReminderAdder addSystemReminder; // none: the store takes nothing
    std::shared_ptr<ChatReminderDialogOpener> dialogs;
    std::shared_ptr<ConfirmOpener> confirm;
    std::shared_ptr<DatePickerOpener> datePicker;
    std::shared_ptr<TimeWheelOpener> timeWheel;
    std::function<bool()> pageShown; // none: the page is shown while these flows live
};

// The chat's own reminders: "创建提醒" (also for friends), "全部提醒" with
// edit and delete, and the hand-off of the reminders a reply or a create
// brought to the system store or the local schedule, by "reminder_mode".
// A change the server took is reported as done; a failing schedule sync
// after it is reported apart.
class ChatReminderFlows final : public QObject, public ChatReminderHandOff
{
    Q_OBJECT
public:
    explicit ChatReminderFlows(ChatReminderFlowsSetup setup, QObject *parent = nullptr);

    // What a create hands on in "system" mode: the local time in ISO-8601
    // with milliseconds and no zone, no repeat rule for "once", the server's id.
    // A minute the zone's clock skips is handed on as far past the skip.
    static DetectedReminder handOffOf(const ChatReminderDraft &draft, std::optional<qint64> id,
                                      const QTimeZone &zone = QTimeZone::systemTimeZone());

    void showReminderDialog(QString prefilledContent) override;
    QCoro::Task<> syncRemindersToSystem(QList<DetectedReminder> reminders) override;

    // Opens "创建提醒" with the draft and, once saved, makes the reminder.
    QCoro::Task<> createReminder(ChatReminderDraft draft);
    QCoro::Task<> saveCreated(ChatReminderDraft draft);
    QCoro::Task<> showAllReminders();
    QCoro::Task<> editReminder(QJsonObject reminder);

private:
    QString mode() const;
    bool pageShown() const;
    void show(const QString &text, bool failure = false);
    ChatReminderEditorSetup editorSetup() const;
    // The schedule brought in line with the server after a change it took:
    // the failure's description, or none.
    QCoro::Task<std::optional<QString>> resyncSchedule();
    QCoro::Task<bool> handOn(DetectedReminder reminder, bool systemMode);

    ChatReminderFlowsSetup m_setup;
};
