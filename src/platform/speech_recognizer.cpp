/*
 * Supplies one shared recogniser that recognises nothing: queries answer false or an empty list,
 * and listen() fails.
 */
#include "speech_recognizer.h"

#include <stdexcept>

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::desktop()
{
    static const std::shared_ptr<SpeechRecognizer> recognizer = std::make_shared<DesktopSpeechRecognizer>();
    return recognizer;
}

QCoro::Task<bool> DesktopSpeechRecognizer::initialize(std::function<void(QString)>, std::function<void(QString)>)
{
    co_return false;
}

QCoro::Task<bool> DesktopSpeechRecognizer::hasPermission()
{
    co_return false;
}

QCoro::Task<QStringList> DesktopSpeechRecognizer::locales()
{
    co_return QStringList();
}

QCoro::Task<> DesktopSpeechRecognizer::listen(ListenSettings, std::function<void(SpeechResult)>)
{
    throw std::runtime_error("no speech recogniser on this desktop");
    // Never reached, but it makes this function a coroutine, so the exception surfaces when the
    // task is awaited.
    co_return;
}

QCoro::Task<> DesktopSpeechRecognizer::stop()
{
    co_return;
}
