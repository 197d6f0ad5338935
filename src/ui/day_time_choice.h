#pragma once

#include "dialog_state.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class Clock;
class DatePickerOpener;
class TimeWheelOpener;

// What a dialog's day and minute are picked with.
struct DayTimePickers
{
    const Clock *clock = nullptr;  // the system clock when none
    std::optional<QTimeZone> zone; // the local time when none
    std::shared_ptr<DatePickerOpener> datePicker;
    std::shared_ptr<TimeWheelOpener> timeWheel;
};

// The day and minute of a reminder dialog, each row opening its picker: the
// calendar from the day of the tap to a year later, opening on the chosen
// day, and the time wheel at the chosen minute. A pick only counts while its
// dialog has not answered; a closed picker changes nothing.
class DayTimeChoice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its dialog's state")
    Q_PROPERTY(QString dateText READ dateText NOTIFY dateChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeChanged)

public:
    static constexpr qint64 kPickerSpanSeconds = 365 * 86400;

    // Made as a child of its dialog's state; it starts at the day and minute of now.
    DayTimeChoice(DayTimePickers pickers, DialogState *dialog);

    QDateTime now() const;
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    // The chosen day and minute as one moment of the zone (seconds zero); a
    // minute the clock skips is the one as far past the skip.
    QDateTime moment() const;
    // Seconds are dropped.
    void set(QDate date, QTime time);
    QString dateText() const { return m_date.toString(QStringLiteral("yyyy-MM-dd")); } // "2025-03-07"
    QString timeText() const { return m_time.toString(QStringLiteral("HH:mm")); }      // "09:05"

    // The date row and the time row.
    Q_INVOKABLE void pickDate();
    Q_INVOKABLE void pickTime();
    QCoro::Task<> choose(bool date);

signals:
    void dateChanged();
    void timeChanged();

private:
    bool mayChange() const { return m_dialog && !m_dialog->answered(); }

    DayTimePickers m_pickers;
    QPointer<DialogState> m_dialog;
    QDate m_date;
    QTime m_time;
};
