#pragma once

#include "reminders/reminder_presentation.h"
#include "reminders/reminder_schedule_hooks.h"
#include "ui/navigator.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class ApiService;
class ReminderSheetOpener;

// Opens what a tapped notification names once the root has let it through:
// the private chat of a new message, the social centre for several, or the
// action sheet of a reminder, completing a reminder that lacks its id or
// content from the server's unconfirmed lists and carrying out the sheet's
// answer (confirm, snooze, resync of the local schedule).
class NotificationRouter : public QObject
{
    Q_OBJECT

public:
    struct Setup
    {
        ApiService *api = nullptr;
        Navigator *navigator = nullptr;
        ReminderSheetOpener *sheets = nullptr;
        ReminderPresentationRegistry *registry = nullptr; // the process-wide one when null
        // Keeps a payload for the next main page when there is nowhere to show it.
        std::function<void(const QString &payload)> holdPayload;
        // The social centre's page; the module's own when empty.
        std::function<Route()> socialCenterRoute;
        ReminderScheduleHooks schedule; // only syncFromServer is used here
    };

    explicit NotificationRouter(Setup setup, QObject *parent = nullptr);

    // Routes one payload that passed the root's gate (an empty one is the fallback).
    QCoro::Task<> route(QString payload);
    // Opens the sheet for a reminder without waiting for the answer.
    QCoro::Task<> presentReminderNotification(ReminderPresentation reminder);
    // The first unconfirmed reminder that matches the id, else the content;
    // without either, the first of the lists. Looks in the friend list first
    // for a friend's reminder, last otherwise.
    QCoro::Task<std::optional<ReminderPresentation>>
    loadReminderFromServer(std::optional<qint64> reminderId = {}, QString content = {}, qint64 isFriendReminder = 0);

    // The payload kept for a reminder that found nowhere to show:
    // {"type":"reminder","id","content","remind_time","is_friend_reminder","creator_name"}.
    static QByteArray heldForm(const ReminderPresentation &reminder);

signals:
    // A sheet was opened for this reminder (for observers; the answer is handled here).
    void reminderSheetOpened(const QJsonObject &reminder);

private:
    bool hasContext() const;
    void hold(const QString &payload);
    void openPrivateChat(const QJsonObject &payload);
    void openSocialCenter();
    QCoro::Task<> presentCompleted(QJsonObject payload);
    QCoro::Task<std::optional<qint64>> resolveId(QJsonValue rawId, QString content, qint64 flag);
    QCoro::Task<> confirmReminder(QJsonValue rawId, QString content, qint64 flag);
    QCoro::Task<> snoozeReminder(QJsonValue rawId, QString content, qint64 flag, QString snoozeType);

    Setup m_setup;
};
