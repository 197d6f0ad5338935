#pragma once

#include "reminders/reminder_action_sheet.h"
#include "ui/dialog_answer.h"

#include <QList>
#include <memory>

// Records every sheet it is asked to open and answers each one when the test says so.
class FakeSheetOpener final : public ReminderSheetOpener
{
public:
    struct Opened
    {
        ReminderPresentation reminder;
        std::shared_ptr<DialogAnswer> answer;
    };

    bool available = true;
    QList<Opened> opened;

    bool canOpen() const override { return available; }

    QCoro::Task<std::optional<QString>> openSheet(ReminderPresentation reminder) override
    {
        auto answer = std::make_shared<DialogAnswer>();
        opened.append({reminder, answer});
        const std::optional<QVariant> result = co_await awaitDialogAnswer(answer);
        if (!result)
            co_return std::nullopt;
        co_return result->toString();
    }

    int openCount() const
    {
        int count = 0;
        for (const Opened &sheet : opened)
            count += sheet.answer->done() ? 0 : 1;
        return count;
    }

    void answer(qsizetype index, std::optional<QString> result)
    {
        opened[index].answer->answer(result ? std::optional<QVariant>(*result) : std::nullopt);
    }

    // Ends every sheet still open (a dismissal), so no wait outlives the test.
    void dismissAll()
    {
        for (const Opened &sheet : opened)
            sheet.answer->answer(std::nullopt);
    }
};
