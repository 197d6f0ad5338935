#pragma once

#include "chat/bubble_caches.h"
#include "chat/chat_page_parts.h"
#include "fake_speech_input.h"

#include <QCoroSignal>
#include <QObject>
#include <chrono>

// Category items nobody asks for in these suites.
class NoItemsSource final : public CategoryItemsSource
{
public:
    QCoro::Task<QList<QJsonObject>> pendingItems(QString) override { co_return QList<QJsonObject>(); }
};

// Records what the chat hands on; a hand-off stays open until released.
class RecordingReminderHandOff final : public QObject, public ChatReminderHandOff
{
    Q_OBJECT
public:
    void showReminderDialog(QString prefilledContent) override { dialogs << prefilledContent; }
    QCoro::Task<> syncRemindersToSystem(QList<DetectedReminder> reminders) override
    {
        synced << reminders;
        co_await qCoro(this, &RecordingReminderHandOff::released, std::chrono::seconds(5));
        ++finished;
    }

    QStringList dialogs;
    QList<QList<DetectedReminder>> synced;
    int finished = 0;

signals:
    void released();
};

// Security dialogs that give back a scripted resumed reply.
class ScriptedSecurityDialogs final : public ChatSecurityDialogs
{
public:
    QCoro::Task<std::optional<ChatResponse>> presentSecurityDialog(ChatResponse reply) override
    {
        presented << reply;
        co_return std::exchange(resumed, std::nullopt);
    }

    QList<ChatResponse> presented;
    std::optional<ChatResponse> resumed;
};
