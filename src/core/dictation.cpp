/*
 * Runs dictations on a shared recogniser and turns its callbacks into signals. start() gives each
 * dictation a number, and a callback counts only while that number is the newest: a further
 * start() or a close() during a dictation outdates it, stop() does not. start() and stop() watch
 * the object through a QPointer, as it may be destroyed while they wait, and their own shared
 * handle keeps the recogniser alive meanwhile.
 */
#include "dictation.h"

#include "api_error.h"
#include "async.h"
#include "log_service.h"

#include <QPointer>

Dictation::Dictation(QString owner, QObject *parent)
    : QObject(parent)
    , m_owner(std::move(owner))
{}

void Dictation::setListening(bool listening)
{
    if (m_listening == listening)
        return;
    m_listening = listening;
    emit listeningChanged();
}

// Nothing after the wait touches a member, so no QPointer is needed; a standard exception ends
// here as a printed line.
QCoro::Task<> Dictation::initialize()
{
    const std::shared_ptr<ChatSpeechInput> speech = m_input;
    if (!speech)
        co_return;
    try {
        QCoro::Task<bool> starting = speech->initialize();
        const bool ready = co_await std::move(starting);
        print(ready ? QStringLiteral("✅ 语音识别初始化成功") : QStringLiteral("❌ 语音识别初始化失败"));
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 语音识别初始化失败: ") + describeFailure(error));
    }
}

QCoro::Task<> Dictation::start()
{
    QPointer<Dictation> self(this);
    const std::shared_ptr<ChatSpeechInput> speech = m_input;
    if (!speech || m_closed)
        co_return;
    if (speech->isListening()) {
        // Perhaps still listening for the other page.
        QCoro::Task<> stopping = speech->stopListening();
        co_await std::move(stopping);
        if (!self || m_closed)
            co_return;
    }
    // Raised only after the wait, so that what this object's earlier dictation delivers while
    // being stopped still counts.
    const int number = ++m_number;
    setListening(true);
    emit started(number);
    if (!self)
        co_return;
    const QString owner = m_owner;
    // If dictation 1 reports while 2 is the newest, the numbers differ and the call is dropped.
    // The owner's name is a copy because the object may be gone by then.
    const auto current = [self, number, owner](const char *what) {
        if (self && self->m_number == number)
            return true;
        print(QStringLiteral("⏭️ [") + owner + QStringLiteral("] 忽略旧语音回调: ") + QString::fromLatin1(what));
        return false;
    };
    // Started in a statement of its own: g++ 12 destroys callback temporaries of a co_await twice.
    QCoro::Task<> listening = speech->startListening(
        [self, current](QString words) {
            if (current("result"))
                emit self->heard(words);
        },
        [self, current, number] {
            if (!current("done"))
                return;
            // A slot of listeningChanged may destroy the object, hence the second look at self
            // before ended() is emitted.
            self->setListening(false);
            if (self)
                emit self->ended(number);
        },
        [self, current](QString message) {
            if (!current("error"))
                return;
            self->setListening(false);
            if (self)
                emit self->failed(message);
        });
    co_await std::move(listening);
}

QCoro::Task<> Dictation::stop()
{
    QPointer<Dictation> self(this);
    const std::shared_ptr<ChatSpeechInput> speech = m_input;
    if (!speech)
        co_return;
    QCoro::Task<> stopping = speech->stopListening();
    co_await std::move(stopping);
    if (self)
        setListening(false);
}

void Dictation::toggle()
{
    if (m_listening)
        runDetached(stop(), m_owner + QStringLiteral(".stopListening"));
    else
        runDetached(start(), m_owner + QStringLiteral(".startListening"));
}

void Dictation::close()
{
    // Set before the early return, so a start() still waiting for the recogniser to stop gives up
    // when it resumes.
    m_closed = true;
    if (!m_listening || !m_input)
        return;
    m_listening = false;
    // The dictation that was running must not reach an owner that is gone.
    ++m_number;
    runDetached(m_input->stopListening(), m_owner + QStringLiteral(".stopListening"));
}
