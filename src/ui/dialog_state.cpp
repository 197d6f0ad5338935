#include "dialog_state.h"

#include <QPointer>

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
