#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One result of a dictation: the words heard so far, and whether they are final.
struct SpeechResult
{
    QString words;
    bool isFinal = false;
};

// How a dictation listens.
struct ListenSettings
{
    std::optional<QString> localeId; // none: the system's default
    bool partialResults = true;
    bool dictationMode = true;
    std::chrono::seconds pauseFor{5};   // ends after this long without speech
    std::chrono::seconds listenFor{60}; // and after this long in all
    bool onDeviceOnly = false;
};

// The host's one speech recogniser, shared by every chat page. Statuses
// ("listening", "notListening", ...) and errors arrive through the handlers
// given at initialisation.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;
    virtual QCoro::Task<bool> initialize(std::function<void(QString status)> onStatus,
                                         std::function<void(QString message)> onError) = 0;
    virtual QCoro::Task<bool> hasPermission() = 0;
    // The ids of the locales it recognises, such as "zh_CN".
    virtual QCoro::Task<QStringList> locales() = 0;
    virtual QCoro::Task<> listen(ListenSettings settings, std::function<void(SpeechResult)> onResult) = 0;
    virtual QCoro::Task<> stop() = 0;

    // The process's recogniser.
    static std::shared_ptr<SpeechRecognizer> desktop();
};

// The desktop has no Chinese recogniser: initialisation answers false, so a
// dictation ends on the unavailable path.
class DesktopSpeechRecognizer final : public SpeechRecognizer
{
public:
    QCoro::Task<bool> initialize(std::function<void(QString)>, std::function<void(QString)>) override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<QStringList> locales() override;
    QCoro::Task<> listen(ListenSettings settings, std::function<void(SpeechResult)> onResult) override;
    QCoro::Task<> stop() override;
};
