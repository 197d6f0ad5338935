#include "websocket_service.h"

WebSocketService &WebSocketService::instance()
{
    static auto *service = new WebSocketService();
    return *service;
}

WebSocketService::WebSocketService(QObject *parent)
    : QObject(parent)
{
}

void WebSocketService::connectTo(const QString &userId, const QString &token)
{
    m_userId = userId;
    m_token = token;
    m_reconnectAllowed = true;
    emit connectRequested(userId);
}

void WebSocketService::disconnect()
{
    m_reconnectAllowed = false;
    emit disconnected();
}
