#include "time_wheel.h"

#include <QWheelEvent>

namespace {

const QUrl kTimeWheelView(QStringLiteral("qrc:/qt/qml/Marlow/ui/TimeWheelSheet.qml"));

int wrapped(int value, int size)
{
    return ((value % size) + size) % size;
}

QStringList countedTexts(int count)
{
    QStringList texts;
    for (int value = 0; value < count; ++value)
        texts << TimeWheelState::twoDigits(value);
    return texts;
}

} // namespace

TimeWheelState::TimeWheelState(QTime initial, std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
{
    if (initial.isValid()) {
        m_hour = initial.hour();
        m_minute = initial.minute();
    }
}

void TimeWheelState::setHour(int hour)
{
    if (hour < 0 || hour >= kHours || hour == m_hour)
        return;
    m_hour = hour;
    emit hourChanged();
}

void TimeWheelState::setMinute(int minute)
{
    if (minute < 0 || minute >= kMinutes || minute == m_minute)
        return;
    m_minute = minute;
    emit minuteChanged();
}

QString TimeWheelState::twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QStringList TimeWheelState::hourTexts() const
{
    return countedTexts(kHours);
}

QStringList TimeWheelState::minuteTexts() const
{
    return countedTexts(kMinutes);
}

void TimeWheelState::stepHour(int steps)
{
    setHour(wrapped(m_hour + steps, kHours));
}

void TimeWheelState::stepMinute(int steps)
{
    setMinute(wrapped(m_minute + steps, kMinutes));
}

int TimeWheelState::notches(int &turned, int angleDelta)
{
    turned += angleDelta;
    const int whole = turned / QWheelEvent::DefaultDeltasPerStep;
    turned -= whole * QWheelEvent::DefaultDeltasPerStep;
    return whole;
}

void TimeWheelState::turnHour(int angleDelta)
{
    stepHour(-notches(m_hourTurned, angleDelta));
}

void TimeWheelState::turnMinute(int angleDelta)
{
    stepMinute(-notches(m_minuteTurned, angleDelta));
}

void TimeWheelState::confirm()
{
    finish(QVariant(QTime(m_hour, m_minute)));
}

QCoro::Task<std::optional<QTime>> WindowTimeWheelOpener::openTimeWheel(QTime initial)
{
    if (!m_host)
        throw DialogError("no dialog host for the time wheel");
    auto state = std::make_unique<TimeWheelState>(initial);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kTimeWheelView, QStringLiteral("wheel"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return result->toTime();
}
