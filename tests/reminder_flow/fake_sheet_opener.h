#pragma once

#include "reminders/reminder_action_sheet.h"

#include <QCoroSignal>
#include <QList>
#include <chrono>
#include <memory>

// Records every sheet it is asked to open and answers each one when the test says so.
class FakeSheetOpener final : public ReminderSheetOpener
{
public:
    struct Opened
    {
        ReminderPresentation reminder;
        std::shared_ptr<ReminderSheetAnswer> answer;
    };

    bool available = true;
    QList<Opened> opened;

    bool canOpen() const override { return available; }

    QCoro::Task<std::optional<QString>> openSheet(ReminderPresentation reminder) override
    {
        auto answer = std::make_shared<ReminderSheetAnswer>();
        opened.append({reminder, answer});
        while (!answer->done)
            co_await qCoro(answer.get(), &ReminderSheetAnswer::answered, std::chrono::milliseconds(200));
        co_return answer->result;
    }

    int openCount() const
    {
        int count = 0;
        for (const Opened &sheet : opened)
            count += sheet.answer->done ? 0 : 1;
        return count;
    }

    void answer(qsizetype index, std::optional<QString> result) { opened[index].answer->answer(std::move(result)); }

    // Ends every sheet still open (a dismissal), so no wait outlives the test.
    void dismissAll()
    {
        for (const Opened &sheet : opened)
            sheet.answer->answer(std::nullopt);
    }
};
