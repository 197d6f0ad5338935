/*
 * Stands in for the chat's dialogs so a test can steer them. A call from the chat goes through one
 * of the opener overrides, which records the request in the matching ScriptedDialogs member and
 * stays suspended until the test answers or dismisses it. The override then turns the optional
 * QVariant into the type its interface promises. One object serves every opener, so chatDialogs()
 * hands out the same shared pointer several times, and dismissAll() ends whatever is still
 * waiting.
 */
#pragma once

#include "chat/chat_dialogs.h"
#include "chat/item_reminder_dialog.h"
#include "chat/quick_button_dialogs.h"
#include "chat/task_text_dialog.h"
#include "scripted_dialogs.h"
#include "ui/message_bar_queue.h"

#include <QStringList>

// The chat's dialogs as doubles: each records what it was asked and
// answers when the test says so (a QVariant of the dialog's result type).
class ScriptedChatDialogs final : public ConfirmOpener,
                                  public AddRecordDialogOpener,
                                  public CategoryEditSheetOpener,
                                  public TaskTextDialogOpener,
                                  public ItemReminderDialogOpener,
                                  public CategoryManageDialogOpener,
                                  public AddCategoryDialogOpener,
                                  public DeleteCategoryDialogOpener,
                                  public HideButtonsDialogOpener
{
public:
    struct AddRecord
    {
        QString category;
        std::shared_ptr<ChatSpeechInput> speech;
    };
    struct Sheet
    {
        QString category;
        QString theme;
    };

    bool canOpen() const override { return available; }
    QCoro::Task<bool> openConfirm(ConfirmRequest request) override
    {
        // No answer and an answer of false both come out as false, so the caller cannot tell a
        // dismissed question from a refused one.
        const std::optional<QVariant> answer = co_await confirms.open(request);
        co_return answer && answer->toBool();
    }
    QCoro::Task<std::optional<QString>> openAddRecord(QString category,
                                                      std::shared_ptr<ChatSpeechInput> speech) override
    {
        // Opened in a statement of its own: g++ 12 destroys temporaries of a co_await twice.
        QCoro::Task<std::optional<QVariant>> shown = addRecords.open({category, speech});
        const std::optional<QVariant> answer = co_await std::move(shown);
        // No answer stays apart from an empty text: a QVariant holding "" comes back as an engaged
        // optional with an empty string.
        if (!answer)
            co_return std::nullopt;
        co_return answer->toString();
    }
    // Answered with a QVariantMap {"saved", "changedServer"}.
    QCoro::Task<CategoryEditSheetResult> openEditSheet(QString category, QString theme) override
    {
        QCoro::Task<std::optional<QVariant>> shown = sheets.open({category, theme});
        const std::optional<QVariant> answer = co_await std::move(shown);
        // Without an answer the map is empty and both flags read false. A key left out of the map
        // reads false too, so a test names just the flags it wants set.
        const QVariantMap result = answer ? answer->toMap() : QVariantMap();
        co_return CategoryEditSheetResult{result.value(QStringLiteral("saved")).toBool(),
                                          result.value(QStringLiteral("changedServer")).toBool()};
    }
    QCoro::Task<std::optional<QString>> openTaskText(QString text) override
    {
        const std::optional<QVariant> answer = co_await taskTexts.open(text);
        if (!answer)
            co_return std::nullopt;
        co_return answer->toString();
    }
    QCoro::Task<bool> openItemReminder(QString content) override
    {
        const std::optional<QVariant> answer = co_await reminders.open(content);
        co_return answer && answer->toBool();
    }
    QCoro::Task<std::optional<QString>> openCategoryManage() override
    {
        const std::optional<QVariant> answer = co_await manages.open(QString());
        if (!answer)
            co_return std::nullopt;
        co_return answer->toString();
    }
    // The double does what the real dialog does with the answered name.
    QCoro::Task<bool> openAddCategory(AddCategorySetup setup) override
    {
        // The scripted dialog is opened with an empty string, so the setup is kept here. It is
        // stored before the wait and can be read while the dialog is open.
        addCategorySetups << setup;
        const std::optional<QVariant> answer = co_await addCategories.open(QString());
        co_return answer && answer->toBool();
    }
    QCoro::Task<std::optional<int>> openDeleteCategory(QStringList names) override
    {
        const std::optional<QVariant> answer = co_await deleteCategories.open(names);
        if (!answer)
            co_return std::nullopt;
        // 0 is a valid answer and differs from nullopt, but a QVariant that cannot become a number
        // also reads as 0.
        co_return answer->toInt();
    }
    QCoro::Task<> openHideButtons(QuickButtonsState *buttons) override
    {
        // The pointers are borrowed, so they may be followed only while the chat's button state
        // lives.
        hideFor << buttons;
        co_await hides.open(QString());
    }

    // self must be the pointer that owns this very object. It is passed in because the class has
    // no way to make a shared pointer to itself.
    ChatDialogs chatDialogs(const std::shared_ptr<ScriptedChatDialogs> &self) const
    {
        return ChatDialogs{self, self, self};
    }

    // A coroutine waiting on a dialog stays suspended until that dialog ends, so a new
    // ScriptedDialogs member needs its line here. The recorded lists are left as they are.
    void dismissAll()
    {
        confirms.dismissAll();
        addRecords.dismissAll();
        sheets.dismissAll();
        taskTexts.dismissAll();
        reminders.dismissAll();
        manages.dismissAll();
        addCategories.dismissAll();
        deleteCategories.dismissAll();
        hides.dismissAll();
    }

    // Read by canOpen() alone; the open methods still open when it is false.
    bool available = true;
    ScriptedDialogs<ConfirmRequest> confirms;
    ScriptedDialogs<AddRecord> addRecords;
    ScriptedDialogs<Sheet> sheets;
    ScriptedDialogs<QString> taskTexts;
    ScriptedDialogs<QString> reminders;
    ScriptedDialogs<QString> manages;
    ScriptedDialogs<QString> addCategories;
    QList<AddCategorySetup> addCategorySetups;
    ScriptedDialogs<QStringList> deleteCategories;
    ScriptedDialogs<QString> hides;
    QList<QuickButtonsState *> hideFor;
};

// Every text the bar shows or holds, oldest first.
inline QStringList barTexts(const MessageBarQueue &bar)
{
    QStringList texts;
    // The shown message left the waiting ones behind it, so it goes first to keep the order oldest
    // first.
    if (bar.current())
        texts << bar.current()->text;
    for (const MessageBarQueue::Message &message : bar.pending())
        texts << message.text;
    return texts;
}
