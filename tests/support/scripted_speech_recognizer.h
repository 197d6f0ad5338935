#pragma once

#include "platform/speech_recognizer.h"

#include <QList>
#include <stdexcept>

// A recogniser the test scripts: what initialisation answers, the permission,
// the locales, whether listening fails; it keeps the handlers so the test
// can send statuses, errors and results as the host would.
class ScriptedSpeechRecognizer final : public SpeechRecognizer
{
public:
    QCoro::Task<bool> initialize(std::function<void(QString)> onStatus, std::function<void(QString)> onError) override
    {
        ++initializations;
        statusHandler = std::move(onStatus);
        errorHandler = std::move(onError);
        co_return initializes;
    }
    QCoro::Task<bool> hasPermission() override { co_return permitted; }
    // A copy: QCoro 0.8 moves a returned lvalue away.
    QCoro::Task<QStringList> locales() override { co_return QStringList(availableLocales); }
    QCoro::Task<> listen(ListenSettings settings, std::function<void(SpeechResult)> onResult) override
    {
        if (!listenFailure.isEmpty())
            throw std::runtime_error(listenFailure.toStdString());
        listens << settings;
        resultHandlers << onResult;
        resultHandler = std::move(onResult);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        if (!stopFailure.isEmpty())
            throw std::runtime_error(stopFailure.toStdString());
        co_return;
    }

    void result(const QString &words, bool isFinal) { resultHandler(SpeechResult{words, isFinal}); }
    // A result that the handler of an earlier listen still delivers, as a host may after a restart.
    void resultOf(int listen, const QString &words, bool isFinal)
    {
        resultHandlers.at(listen)(SpeechResult{words, isFinal});
    }

    bool initializes = true;
    bool permitted = true;
    QStringList availableLocales{QStringLiteral("zh_CN")};
    QString listenFailure;
    QString stopFailure;
    int initializations = 0;
    int stops = 0;
    QList<ListenSettings> listens;
    std::function<void(QString)> statusHandler;
    std::function<void(QString)> errorHandler;
    std::function<void(SpeechResult)> resultHandler;
    QList<std::function<void(SpeechResult)>> resultHandlers; // one per listen, oldest first
};
