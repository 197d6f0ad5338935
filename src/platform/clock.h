#pragma once

#include <QDateTime>
#include <QtGlobal>

// Where the code reads the time. Schedules, countdowns, expiries and the run
// identifier take it from here so tests can move time without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 currentMSecsSinceEpoch() const = 0;
    virtual qint64 currentUSecsSinceEpoch() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch()); }

    // The clock of the machine, shared by the whole process.
    static Clock &system();
};

class SystemClock final : public Clock
{
public:
    qint64 currentMSecsSinceEpoch() const override;
    qint64 currentUSecsSinceEpoch() const override;
};
