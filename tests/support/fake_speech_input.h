/*
 * Stands in for speech input with plain public state: a start stores its callbacks, and the test
 * calls them itself to deliver text, an end or an error.
 */
#pragma once

#include "core/speech_input.h"

#include <QList>

// A recogniser the test drives: it keeps each dictation's callbacks.
class FakeSpeechInput final : public ChatSpeechInput
{
public:
    struct Dictation
    {
        std::function<void(QString)> onResult;
        std::function<void()> onDone;
        std::function<void(QString)> onError;
    };

    QCoro::Task<bool> initialize() override { co_return true; }
    bool isListening() const override { return listening; }
    QCoro::Task<> startListening(std::function<void(QString)> onResult, std::function<void()> onDone,
                                 std::function<void(QString)> onError) override
    {
        listening = true;
        dictations.append({std::move(onResult), std::move(onDone), std::move(onError)});
        co_return;
    }
    QCoro::Task<> stopListening() override
    {
        // Stopping runs no callback and keeps the stored ones, so a test can still call those of a
        // stopped dictation.
        listening = false;
        ++stops;
        co_return;
    }
    void dispose() override { disposed = true; }

    bool listening = false;
    int stops = 0;
    bool disposed = false;
    QList<Dictation> dictations;
};
