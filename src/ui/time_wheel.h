#pragma once

#include "dialog_state.h"
#include "window_dialog_host.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// Where the time wheel sheet is opened. Gives the hour and minute chosen
// with "确定", or none after "取消" or any other close.
class TimeWheelOpener
{
public:
    virtual ~TimeWheelOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<QTime>> openTimeWheel(QTime initial) = 0;
};

// One open time wheel: an hour wheel (00-23) and a minute wheel (00-59),
// both turning round. Turning a wheel only records its value; "确定" gives
// the recorded hour and minute.
class TimeWheelState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the time wheel opener")
    Q_PROPERTY(int hour READ hour WRITE setHour NOTIFY hourChanged)
    Q_PROPERTY(int minute READ minute WRITE setMinute NOTIFY minuteChanged)
    Q_PROPERTY(QString hourText READ hourText NOTIFY hourChanged)
    Q_PROPERTY(QString minuteText READ minuteText NOTIFY minuteChanged)
    Q_PROPERTY(QStringList hourTexts READ hourTexts CONSTANT)
    Q_PROPERTY(QStringList minuteTexts READ minuteTexts CONSTANT)

public:
    static constexpr int kHours = 24;
    static constexpr int kMinutes = 60;

    explicit TimeWheelState(QTime initial, std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);

    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    // Values outside the wheel are refused.
    void setHour(int hour);
    void setMinute(int minute);
    QString hourText() const { return twoDigits(m_hour); }
    QString minuteText() const { return twoDigits(m_minute); }
    // What each wheel shows: "00" to "23", "00" to "59".
    QStringList hourTexts() const;
    QStringList minuteTexts() const;

    // "08"
    static QString twoDigits(int value);
    // The keyboard and assistive technology: one step up or down, round the wheel.
    Q_INVOKABLE void stepHour(int steps);
    Q_INVOKABLE void stepMinute(int steps);
    // The mouse wheel or touchpad over a wheel: a notch (an angle of 120) a
    // step, smaller turns added up; turning down goes on to later values.
    Q_INVOKABLE void turnHour(int angleDelta);
    Q_INVOKABLE void turnMinute(int angleDelta);
    // "确定"
    Q_INVOKABLE void confirm();

signals:
    void hourChanged();
    void minuteChanged();

private:
    // Whole notches out of `turned`, which keeps the rest.
    static int notches(int &turned, int angleDelta);

    int m_hour = 0;
    int m_minute = 0;
    int m_hourTurned = 0;
    int m_minuteTurned = 0;
};

// Shows the time wheel sheet in the window through its dialog host.
class WindowTimeWheelOpener final : public TimeWheelOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowTimeWheelOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<QTime>> openTimeWheel(QTime initial) override;

private:
    WindowDialogHost *m_host;
};
