#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

// A chat page's own speech recogniser (the assistant chat and the private
// chat each hold one). Callbacks may arrive at any time until stopListening
// or dispose; the page tells dictations apart itself.
class ChatSpeechInput
{
public:
    virtual ~ChatSpeechInput() = default;
    virtual QCoro::Task<bool> initialize() = 0;
    virtual bool isListening() const = 0;
    virtual QCoro::Task<> startListening(std::function<void(QString words)> onResult, std::function<void()> onDone,
                                         std::function<void(QString message)> onError) = 0;
    virtual QCoro::Task<> stopListening() = 0;
    virtual void dispose() = 0;
};

// A recogniser that reports itself unavailable; a dictation ends at once.
std::shared_ptr<ChatSpeechInput> makeInertSpeechInput();
