/*
 * Puts a do-nothing part into each slot of a chat page's set that was left empty, leaving the
 * supplied parts as they are. The inert coroutines finish at once without suspending, so code
 * awaiting them carries straight on.
 */
#include "chat_page_parts.h"

namespace {

class InertShortcutDonor final : public ChatShortcutDonor
{
public:
    QCoro::Task<> donateVoiceRecordShortcut() override { co_return; }
};

class InertQuickButtons final : public ChatQuickButtons
{
public:
    void loadAll(MainChatPageState &) override {}
};

class InertAttachments final : public ChatAttachments
{
public:
    void openAttachmentMenu(MainChatPageState &) override {}
};

class InertSecurityDialogs final : public ChatSecurityDialogs
{
public:
    // Gives the same answer as a user who gave up, so without real dialogs a held reply stays
    // held.
    QCoro::Task<std::optional<ChatResponse>> presentSecurityDialog(ChatResponse) override { co_return std::nullopt; }
};

class InertReminderHandOff final : public ChatReminderHandOff
{
public:
    void showReminderDialog(QString) override {}
    QCoro::Task<> syncRemindersToSystem(QList<DetectedReminder>) override { co_return; }
};

} // namespace

// Works on its own copy of the set; the caller has to use the returned one.
ChatPageParts completeWithInertParts(ChatPageParts parts)
{
    if (!parts.speech)
        parts.speech = makeInertSpeechInput();
    if (!parts.shortcuts)
        parts.shortcuts = std::make_shared<InertShortcutDonor>();
    if (!parts.quickButtons)
        parts.quickButtons = std::make_shared<InertQuickButtons>();
    if (!parts.attachments)
        parts.attachments = std::make_shared<InertAttachments>();
    if (!parts.security)
        parts.security = std::make_shared<InertSecurityDialogs>();
    if (!parts.reminders)
        parts.reminders = std::make_shared<InertReminderHandOff>();
    return parts;
}
