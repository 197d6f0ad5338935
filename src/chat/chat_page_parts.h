#pragma once

#include "chat_dialogs.h"
#include "core/chat_records.h"
#include "core/speech_input.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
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

// The quick-button row: its buttons in order, their taps, and its loads
// when the page is made. The row binds to it.
class ChatQuickButtons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chat page's parts")
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY buttonsChanged)

public:
    using QObject::QObject;
    virtual void loadAll(MainChatPageState &page) = 0;
    virtual QStringList buttons() const = 0;
    // A tap on a button of the row.
    Q_INVOKABLE virtual void tap(const QString &name) = 0;

signals:
    void buttonsChanged();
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
    ChatDialogs dialogs; // of the category lists in replies
};

using ChatPagePartsFactory = std::function<ChatPageParts(MainChatPageState &page)>;

// Fills every empty part with one that does nothing (speech reports itself unavailable).
ChatPageParts completeWithInertParts(ChatPageParts parts);
