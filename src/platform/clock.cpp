/*
 * Reads the system's wall clock in milliseconds or microseconds since the epoch, and provides one
 * shared instance on demand.
 */
#include "clock.h"

#include <chrono>

qint64 SystemClock::currentMSecsSinceEpoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::currentUSecsSinceEpoch() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
