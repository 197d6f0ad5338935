/*
 * Supplies a recogniser that is never ready, so a page can hold one object and call it without a
 * null check.
 */
#include "speech_input.h"

namespace {

class InertSpeechInput final : public ChatSpeechInput
{
public:
    QCoro::Task<bool> initialize() override { co_return false; }
    bool isListening() const override { return false; }
    // QCoro tasks start eagerly, so onDone runs before this call returns to the page.
    QCoro::Task<> startListening(std::function<void(QString)>, std::function<void()> onDone,
                                 std::function<void(QString)>) override
    {
        // Nothing listens: the dictation ends at once.
        if (onDone)
            onDone();
        co_return;
    }
    QCoro::Task<> stopListening() override { co_return; }
    void dispose() override {}
};

} // namespace

std::shared_ptr<ChatSpeechInput> makeInertSpeechInput()
{
    return std::make_shared<InertSpeechInput>();
}
