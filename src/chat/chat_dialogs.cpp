/*
 * Supplies inert openers that report canOpen() as false and, if opened anyway, answer as a
 * cancelled dialog would. completeWithInertDialogs() puts one into each empty slot and leaves the
 * others as given, so callers need no null checks.
 */
#include "chat_dialogs.h"

namespace {

class NoConfirmDialog final : public ConfirmOpener
{
public:
    bool canOpen() const override { return false; }
    // Being a coroutine that returns at once, it lets an awaiting caller go on with a "no" instead
    // of hanging.
    QCoro::Task<bool> openConfirm(ConfirmRequest) override { co_return false; }
};

class NoAddRecordDialog final : public AddRecordDialogOpener
{
public:
    bool canOpen() const override { return false; }
    QCoro::Task<std::optional<QString>> openAddRecord(QString, std::shared_ptr<ChatSpeechInput>) override
    {
        co_return std::nullopt;
    }
};

class NoEditSheet final : public CategoryEditSheetOpener
{
public:
    bool canOpen() const override { return false; }
    QCoro::Task<CategoryEditSheetResult> openEditSheet(QString, QString) override
    {
        co_return CategoryEditSheetResult();
    }
};

} // namespace

ChatDialogs completeWithInertDialogs(ChatDialogs dialogs)
{
    if (!dialogs.confirm)
        dialogs.confirm = std::make_shared<NoConfirmDialog>();
    if (!dialogs.addRecord)
        dialogs.addRecord = std::make_shared<NoAddRecordDialog>();
    if (!dialogs.editSheet)
        dialogs.editSheet = std::make_shared<NoEditSheet>();
    return dialogs;
}
