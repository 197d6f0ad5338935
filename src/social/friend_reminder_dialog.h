#pragma once

#include "social_page_environment.h"
#include "ui/day_time_choice.h"
#include "ui/dialog_state.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class Clock;
class DatePickerOpener;
class MessageBarQueue;
class TimeWheelOpener;
class WindowDialogHost;

struct FriendReminderSetup
{
    ApiService *api = nullptr;
    MessageBarQueue *messageBar = nullptr;
    const Clock *clock = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();
    std::shared_ptr<DatePickerOpener> datePicker;
    std::shared_ptr<TimeWheelOpener> timeWheel;
};

// One open "给 … 设置提醒": a text of at most 200 characters and a day and
// minute (an hour from now at first), sent as a one-time reminder for the
// friend. It answers true once the server made it; a refusal keeps it open
// with its text. It is busy while the call runs.
class FriendReminderDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the friend reminder opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY contentChanged)
    Q_PROPERTY(DayTimeChoice *moment READ moment CONSTANT)

public:
    static constexpr int kLimit = 200;

    FriendReminderDialogState(qint64 friendId, QString friendName, FriendReminderSetup setup,
                              std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);

    qint64 friendId() const { return m_friendId; }
    QString title() const;
    QString content() const { return m_content; }
    void setContent(const QString &content);
    QString counterText() const;
    DayTimeChoice *moment() const { return m_moment; }
    QString dateText() const { return m_moment->dateText(); }
    QString timeText() const { return m_moment->timeText(); }
    // "2025-03-07 09:05:00": the chosen local day and minute.
    QString remindTimeText() const;

    // "创建".
    Q_INVOKABLE void create();
    // The date row (true) or the time row.
    QCoro::Task<> choose(bool date) { return m_moment->choose(date); }
    QCoro::Task<> createReminder();

signals:
    void contentChanged();
    void contentReplaced();

private:
    void show(const QString &text, bool failure);

    qint64 m_friendId;
    QString m_friendName;
    FriendReminderSetup m_setup;
    QPointer<MessageBarQueue> m_messageBar;
    QString m_content;
    DayTimeChoice *m_moment;
};

// The dialog over the application window, with the window's pickers.
class WindowFriendReminderOpener final : public FriendReminderOpener
{
public:
    explicit WindowFriendReminderOpener(std::shared_ptr<WindowDialogHost> host);
    void openFriendReminder(const SocialPageSetup &page, qint64 friendId, QString friendName) override;

private:
    QCoro::Task<> show(FriendReminderSetup setup, qint64 friendId, QString friendName);

    std::shared_ptr<WindowDialogHost> m_host;
};
