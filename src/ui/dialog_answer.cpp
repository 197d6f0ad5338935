#include "dialog_answer.h"

#include "core/async.h"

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
    // Named first: g++ 12 destroys a lambda written inside a co_await expression twice.
    auto wait = awaitSignalledUntil(answer.get(), &DialogAnswer::answered, [answer] { return answer->done(); });
    co_await std::move(wait);
    co_return answer->result();
}
