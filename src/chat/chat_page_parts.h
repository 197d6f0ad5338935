#pragma once

#include "core/chat_records.h"
#include "core/speech_input.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MainChatPageState;

// The parts of the assistant chat page that speech input, the shortcut
// donation, quick buttons, attachments, the security-code dialogs and the
// reminder hand-off supply. Each chat page gets its own set; a part left
// empty is replaced by one that does nothing.

// Offers the voice-record shortcut to the system; incoming shortcut events stay with the main page.
class ChatShortcutDonor
{
public:
    virtual ~ChatShortcutDonor() = default;
    virtual QCoro::Task<> donateVoiceRecordShortcut() = 0;
};

// The quick-button row's data: its loads when the page is made.
class ChatQuickButtons
{
public:
    virtual ~ChatQuickButtons() = default;
    virtual void loadAll(MainChatPageState &page) = 0;
};

// The "添加" button's menu of pictures and files.
class ChatAttachments
{
public:
    virtual ~ChatAttachments() = default;
    virtual void openAttachmentMenu(MainChatPageState &page) = 0;
};

// The dialogs of a reply held back behind the user's security code. Gives the
// held reply once the code was proved, or nothing when the user gave up.
class ChatSecurityDialogs
{
public:
    virtual ~ChatSecurityDialogs() = default;
    virtual QCoro::Task<std::optional<ChatResponse>> presentSecurityDialog(ChatResponse reply) = 0;
};

// Where reminders of the chat go: the reminder dialog, and the hand-off of
// detected reminders to the system store or the local schedule.
class ChatReminderHandOff
{
public:
    virtual ~ChatReminderHandOff() = default;
    virtual void showReminderDialog(QString prefilledContent) = 0;
    virtual QCoro::Task<> syncRemindersToSystem(QList<DetectedReminder> reminders) = 0;
};

struct ChatPageParts
{
    std::shared_ptr<ChatSpeechInput> speech;
    std::shared_ptr<ChatShortcutDonor> shortcuts;
    std::shared_ptr<ChatQuickButtons> quickButtons;
    std::shared_ptr<ChatAttachments> attachments;
    std::shared_ptr<ChatSecurityDialogs> security;
    std::shared_ptr<ChatReminderHandOff> reminders;
};

using ChatPagePartsFactory = std::function<ChatPageParts(MainChatPageState &page)>;

// Fills every empty part with one that does nothing (speech reports itself unavailable).
ChatPageParts completeWithInertParts(ChatPageParts parts);
