/*
 * Holds the day and minute chosen in a dialog and changes them through two pickers. Both rows
 * start the same coroutine, choose(), detached; it awaits the picker and passes the result to
 * set(), which signals only the part that changed. The clock and zone given with the pickers
 * decide what now is.
 */
#include "day_time_choice.h"

#include "core/async.h"
#include "core/iso_date_time.h"
#include "date_picker.h"
#include "platform/clock.h"
#include "time_wheel.h"

DayTimeChoice::DayTimeChoice(DayTimePickers pickers, DialogState *dialog)
    : QObject(dialog)
    , m_pickers(std::move(pickers))
    , m_dialog(dialog)
{
    const QDateTime opened = now();
    m_date = opened.date();
    m_time = QTime(opened.time().hour(), opened.time().minute());
}

QDateTime DayTimeChoice::now() const
{
    const Clock &clock = m_pickers.clock ? *m_pickers.clock : Clock::system();
    const qint64 msecs = clock.currentMSecsSinceEpoch();
    return m_pickers.zone ? QDateTime::fromMSecsSinceEpoch(msecs, *m_pickers.zone)
                          : QDateTime::fromMSecsSinceEpoch(msecs);
}

QDateTime DayTimeChoice::moment() const
{
    return isotime::wallClock(m_date, m_time, m_pickers.zone.value_or(QTimeZone::systemTimeZone()));
}

void DayTimeChoice::set(QDate date, QTime time)
{
    const QTime minute(time.hour(), time.minute());
    if (date != m_date) {
        m_date = date;
        emit dateChanged();
    }
    if (minute != m_time) {
        m_time = minute;
        emit timeChanged();
    }
}

void DayTimeChoice::pickDate()
{
    runDetached(choose(true), QStringLiteral("DayTimeChoice.pickDate"));
}

void DayTimeChoice::pickTime()
{
    runDetached(choose(false), QStringLiteral("DayTimeChoice.pickTime"));
}

QCoro::Task<> DayTimeChoice::choose(bool date)
{
    // The dialog, and this object with it, may be gone by the time the picker closes, so `self` is
    // tested before any member is touched.
    QPointer<DayTimeChoice> self(this);
    if (date) {
        const std::shared_ptr<DatePickerOpener> picker = m_pickers.datePicker;
        if (!picker || !picker->canOpen())
            co_return;
        // Read again at each tap, so a dialog left open past midnight offers days from the new
        // date. A tap on 7 March 2025 allows days up to 7 March 2026.
        const QDateTime tapped = now();
        const DatePickerRequest request{m_date, tapped.date(), tapped.addSecs(kPickerSpanSeconds).date(),
                                        tapped.date()};
        const std::optional<QDate> picked = co_await picker->openDatePicker(request);
        if (self && picked && mayChange())
            set(*picked, m_time);
        co_return;
    }
    const std::shared_ptr<TimeWheelOpener> wheel = m_pickers.timeWheel;
    if (!wheel || !wheel->canOpen())
        co_return;
    const std::optional<QTime> picked = co_await wheel->openTimeWheel(m_time);
    if (self && picked && mayChange())
        set(m_date, *picked);
}
