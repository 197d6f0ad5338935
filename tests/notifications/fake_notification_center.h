#pragma once

#include "platform/notification_center.h"

#include <QStringList>

// A notification center in memory: records every call, refuses when told to,
// and lets a test tap a notification or pretend one launched the application.
class FakeNotificationCenter final : public NotificationCenter
{
public:
    QCoro::Task<> initialize(QList<NotificationCategory> givenCategories, ResponseHandler onResponse) override
    {
        calls << QStringLiteral("initialize");
        if (!refuseWith.isEmpty())
            throw NotificationError(refuseWith);
        categories = std::move(givenCategories);
        m_handler = std::move(onResponse);
        co_return;
    }
    QCoro::Task<bool> requestPermission() override
    {
        calls << QStringLiteral("requestPermission");
        if (!refuseWith.isEmpty())
            throw NotificationError(refuseWith);
        co_return permissionGranted;
    }
    bool isAvailable() const override { return available; }
    QCoro::Task<> show(NotificationRequest request) override
    {
        calls << QStringLiteral("show:%1").arg(request.id);
        if (!refuseWith.isEmpty())
            throw NotificationError(refuseWith);
        shown.append(std::move(request));
        co_return;
    }
    QCoro::Task<> cancel(qint32 id) override
    {
        calls << QStringLiteral("cancel:%1").arg(id);
        if (!refuseWith.isEmpty())
            throw NotificationError(refuseWith);
        cancelled.append(id);
        co_return;
    }
    QCoro::Task<> cancelShown() override
    {
        calls << QStringLiteral("cancelShown");
        co_return;
    }
    QCoro::Task<std::optional<NotificationResponse>> launchDetails() override
    {
        calls << QStringLiteral("launchDetails");
        co_return launch;
    }

    // What the platform reports when the user taps a notification or one of its actions.
    void tap(std::optional<QString> actionId, std::optional<QString> payload, QString activationToken = {}) const
    {
        if (m_handler)
            m_handler(NotificationResponse{std::move(actionId), std::move(payload), std::move(activationToken)});
    }

    QStringList calls;
    QList<NotificationCategory> categories;
    QList<NotificationRequest> shown;
    QList<qint32> cancelled;
    QString refuseWith; // non-empty: every call but launchDetails throws this
    bool available = true;
    bool permissionGranted = true;
    std::optional<NotificationResponse> launch;

private:
    ResponseHandler m_handler;
};
