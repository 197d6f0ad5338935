#include "dialog_answer.h"

#include <QCoroSignal>
#include <chrono>

void DialogAnswer::answer(std::optional<QVariant> value)
{
    if (m_done)
        return;
    m_done = true;
    m_result = std::move(value);
    emit answered();
}

QCoro::Task<std::optional<QVariant>> awaitDialogAnswer(std::shared_ptr<DialogAnswer> answer)
{
    // The timeout only bounds each single wait; the loop ends with the answer.
    while (!answer->done())
        co_await qCoro(answer.get(), &DialogAnswer::answered, std::chrono::seconds(1));
    co_return answer->result();
}
