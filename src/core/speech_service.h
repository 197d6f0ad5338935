#pragma once

#include "speech_input.h"

#include <QStringList>
#include <memory>
#include <optional>

class SpeechRecognizer;
class TimerFactory;
class TimerHandle;

// One chat page's dictation over the process's recogniser: Chinese
// preferred, partial results, done 300 ms after a final result. Each
// instance keeps its own flags, so two pages never see each other's
// dictation. Nothing here raises to a page: what the user must know comes
// through onError.
class SpeechService final : public ChatSpeechInput
{
public:
    static constexpr std::chrono::milliseconds kDoneDelay{300};

    SpeechService(std::shared_ptr<SpeechRecognizer> recognizer, std::shared_ptr<TimerFactory> timers);
    ~SpeechService() override;

    // zh_CN, zh_Hans_CN, cmn_CN, zh, then the first beginning with "zh" in any case; else none.
    static std::optional<QString> preferredLocale(const QStringList &available);

    QCoro::Task<bool> initialize() override;
    bool isInitialized() const { return m_initialized; }
    bool isListening() const override { return m_listening; }
    QCoro::Task<> startListening(std::function<void(QString words)> onResult, std::function<void()> onDone,
                                 std::function<void(QString message)> onError) override;
    QCoro::Task<> stopListening() override;
    void dispose() override;

private:
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::shared_ptr<TimerFactory> m_timers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_initialized = false;
    bool m_listening = false;
    int m_run = 0; // the newest listen; results of older ones reach only the console
    std::unique_ptr<TimerHandle> m_done;
};
