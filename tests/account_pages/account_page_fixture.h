#pragma once

#include "api_fixture.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "shell/account_page_state.h"
#include "shell/page_routes.h"
#include "shell/tessel_app_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

// A root on the test server with fake time, a memory store and a fake
// browser: what every account page is handed. Members go in reverse order.
struct AccountPageFixture
{
    ApiFixture fx;
    NotificationService notifications;
    WebSocketService socket;
    std::unique_ptr<TesselAppState> app;
    std::shared_ptr<FakeUrlOpener> urls = std::make_shared<FakeUrlOpener>();

    [[nodiscard]] bool start()
    {
        if (!fx.start())
            return false;
        app =
            std::make_unique<TesselAppState>(TesselAppState::Services{fx.api.get(), &notifications, &socket, nullptr});
        app->setClock(&fx.clock);
        app->setTimers(fx.timers);
        return true;
    }

    AccountPageServices services() const { return {fx.preferences, urls, nullptr, nullptr}; }

    QString shownMessage() const
    {
        const auto current = app->messageBar()->current();
        return current ? current->text : QString();
    }

    // The last request to `path` (after the web root), its body as an object.
    QJsonObject lastBody(const QString &path) const
    {
        const auto requests = fx.server.requests(QStringLiteral("/ai") + path);
        return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.constLast().body).object();
    }

    int requestCount(const QString &path) const { return int(fx.server.requests(QStringLiteral("/ai") + path).size()); }

    QStringList routes() const { return app->navigator()->routeNames(); }
};
