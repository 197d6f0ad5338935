/*
 * Carries one dialog to its single answer and counts the calls running meanwhile. A dismissal
 * during a call is remembered, and the last endCall() delivers it through finish(). DialogCall
 * pairs beginCall() with endCall().
 */
#include "dialog_state.h"

DialogState::DialogState(std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : QObject(parent)
    , m_answer(answer ? std::move(answer) : std::make_shared<DialogAnswer>())
{}

DialogState::~DialogState()
{
    // Its view or window went first: a dismissal.
    m_answer->answer(std::nullopt);
}

void DialogState::dismiss()
{
    if (busy()) {
        m_dismissWaiting = !answered();
        return;
    }
    finish(std::nullopt);
}

void DialogState::finish(std::optional<QVariant> result)
{
    if (m_answer->done())
        return;
    // A receiver of answered() may end this state's dialog.
    const QPointer<DialogState> self(this);
    m_answer->answer(std::move(result));
    if (!self)
        return;
    emit answeredChanged();
    emit closeRequested();
}

void DialogState::beginCall()
{
    if (++m_calls == 1)
        emit busyChanged();
}

void DialogState::endCall()
{
    // With two calls running, the first end leaves the count at 1 and returns; the second goes on.
    if (m_calls == 0 || --m_calls > 0)
        return;
    const QPointer<DialogState> self(this);
    emit busyChanged();
    if (self && m_dismissWaiting) {
        m_dismissWaiting = false;
        finish(std::nullopt);
    }
}

DialogCall::DialogCall(DialogState &state)
    : m_state(&state)
{
    state.beginCall();
}

DialogCall::~DialogCall()
{
    end();
}

void DialogCall::end()
{
    if (DialogState *state = m_state.data()) {
        // Cleared before endCall(), so a later end(), the destructor's included, finds no state
        // and cannot count down twice.
        m_state.clear();
        state->endCall();
    }
}
