#pragma once

#include "ui/day_time_choice.h"
#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class Clock;
class DatePickerOpener;
class MessageBarQueue;
class TimeWheelOpener;

// Where the reminder for one item of the edit sheet is set ("创建提醒").
// Completes when the dialog has closed; true when a reminder was created.
class ItemReminderDialogOpener
{
public:
    virtual ~ItemReminderDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<bool> openItemReminder(QString content) = 0;
};

// What the reminder dialog of an item needs besides its content.
struct ItemReminderSetup
{
    ApiService *api = nullptr;
    MessageBarQueue *messageBar = nullptr;
    const Clock *clock = nullptr;
    std::shared_ptr<DatePickerOpener> datePicker;
    std::shared_ptr<TimeWheelOpener> timeWheel;
};

// One open "创建提醒" of the edit sheet: the content (at most 5000
// characters), the day (tomorrow at first, up to a year ahead), the time
// (the current hour and minute) and the repeat type ("once" at first, no
// hourly choice). "保存" sends the reminder with its local ISO-8601 time and
// closes once the server took it; it waits for the next schedule sync.
class ItemReminderDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the item reminder opener")
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY contentChanged)
    Q_PROPERTY(DayTimeChoice *moment READ moment CONSTANT)
    Q_PROPERTY(QString repeatType READ repeatType WRITE setRepeatType NOTIFY repeatTypeChanged)
    Q_PROPERTY(QStringList repeatLabels READ repeatLabels CONSTANT)
    Q_PROPERTY(QStringList repeatValues READ repeatValues CONSTANT)

public:
    static constexpr int kLimit = 5000;

    ItemReminderDialogState(QString content, ItemReminderSetup setup, std::shared_ptr<DialogAnswer> answer = nullptr,
                            QObject *parent = nullptr);

    QString content() const { return m_content; }
    void setContent(const QString &content);
    QString counterText() const;
    DayTimeChoice *moment() const { return m_moment; }
    QString dateText() const { return m_moment->dateText(); }
    QString timeText() const { return m_moment->timeText(); }
    QString repeatType() const { return m_repeatType; }
    void setRepeatType(const QString &type);
    QStringList repeatLabels() const;
    QStringList repeatValues() const;
    // "2025-03-08T08:05:00.000": the chosen local day and time, without a zone.
    QString remindTimeText() const;

    Q_INVOKABLE void save();
    // The date row (true) or the time row.
    QCoro::Task<> choose(bool date) { return m_moment->choose(date); }
    QCoro::Task<> saveReminder();

signals:
    void contentChanged();
    void contentReplaced();
    void repeatTypeChanged();

private:
    void show(const QString &text, bool failure, int durationMs);

    ItemReminderSetup m_setup;
    QPointer<MessageBarQueue> m_messageBar;
    QString m_content;
    DayTimeChoice *m_moment;
    QString m_repeatType = QStringLiteral("once");
};

class WindowItemReminderDialogOpener final : public ItemReminderDialogOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    WindowItemReminderDialogOpener(WindowDialogHost *host, ItemReminderSetup setup)
        : m_host(host)
        , m_setup(std::move(setup))
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<bool> openItemReminder(QString content) override;

private:
    WindowDialogHost *m_host;
    ItemReminderSetup m_setup;
};
