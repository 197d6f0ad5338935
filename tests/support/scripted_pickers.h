#pragma once

#include "scripted_dialogs.h"
#include "ui/date_picker.h"
#include "ui/time_wheel.h"

// The date picker and the time wheel as doubles: each records what it was
// opened with and gives what the test answers (a QDate or a QTime), or none.
class ScriptedDatePicker final : public DatePickerOpener
{
public:
    bool canOpen() const override { return dialogs.available; }
    QCoro::Task<std::optional<QDate>> openDatePicker(DatePickerRequest request) override
    {
        const std::optional<QVariant> answer = co_await dialogs.open(request);
        if (!answer)
            co_return std::nullopt;
        co_return answer->toDate();
    }

    ScriptedDialogs<DatePickerRequest> dialogs;
};

class ScriptedTimeWheel final : public TimeWheelOpener
{
public:
    bool canOpen() const override { return dialogs.available; }
    QCoro::Task<std::optional<QTime>> openTimeWheel(QTime initial) override
    {
        const std::optional<QVariant> answer = co_await dialogs.open(initial);
        if (!answer)
            co_return std::nullopt;
        co_return answer->toTime();
    }

    ScriptedDialogs<QTime> dialogs;
};
