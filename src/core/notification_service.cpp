#include "notification_service.h"

NotificationService &NotificationService::instance()
{
    static auto *service = new NotificationService();
    return *service;
}

NotificationService::NotificationService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> NotificationService::initialize()
{
    m_initialized = true;
    co_return;
}

QCoro::Task<std::optional<QString>> NotificationService::getNotificationAppLaunchDetails()
{
    co_return m_launchPayload;
}

void NotificationService::deliverTap(const QString &payload)
{
    if (!m_onTap)
        return;
    m_onTap(payload.isEmpty() ? QStringLiteral("{\"type\":\"notification_fallback\"}") : payload);
}
