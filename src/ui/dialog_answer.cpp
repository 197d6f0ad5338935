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
    while (!answer->done()) {
        // QCoro queues the signal's word for the object it watches and drops
        // only its connection when the timeout wins, so an answer given just
        // as a wait runs out would reach that wait once it is gone. Each wait
        // watches a relay of its own instead, and what is queued for the
        // relay goes with it.
        DialogAnswer relay;
        QObject::connect(answer.get(), &DialogAnswer::answered, &relay, &DialogAnswer::answered);
        co_await qCoro(&relay, &DialogAnswer::answered, std::chrono::seconds(1));
    }
    co_return answer->result();
}
