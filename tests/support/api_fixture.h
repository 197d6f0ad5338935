#pragma once

#include "await_task.h"
#include "core/api_service.h"
#include "fake_timer_factory.h"
#include "fakes.h"
#include "test_http_server.h"

#include <memory>

// A fresh ApiService on fakes, talking to an in-process server under "/ai":
// the setup most call and page tests share. Members are open so a test can
// script the server, read the stores and move the clock itself; the
// service's pauses wait on `timers`, which move the clock with them. Members
// go in reverse order, so the service is gone before the server closes.
struct ApiFixture
{
    TestHttpServer server;
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<MemoryPreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
    FakeClock clock;
    std::shared_ptr<FakeTimerFactory> timers = std::make_shared<FakeTimerFactory>(&clock);
    std::unique_ptr<ApiService> api;

    // Opens the server and makes the service; false when the server cannot listen.
    [[nodiscard]] bool start()
    {
        if (!server.listen())
            return false;
        api = std::make_unique<ApiService>(
            ApiService::Setup{ServerAddress{QUrl(server.baseUrl().toString() + QStringLiteral("/ai"))}, credentials,
                              preferences, &clock});
        api->setTimerFactory(timers);
        return true;
    }

    // `path` is after the web root, as the calls declare it.
    void route(const QByteArray &method, const QString &path, ScriptedResponse response)
    {
        server.addRoute(method, QStringLiteral("/ai") + path, std::move(response));
    }

    void route(const QByteArray &method, const QString &path, int status, const QByteArray &body)
    {
        route(method, path, ScriptedResponse::json(status, body));
    }

    // Puts a token in the store and lets the service load it as at start-up.
    [[nodiscard]] bool loadToken(const QString &token)
    {
        credentials->entries.insert(QStringLiteral("auth_token"), token);
        return awaitTask(api->loadSavedToken());
    }

    // Signs in against a scripted reply so the service holds `token`; the
    // sign-in request is forgotten so tests see only their own.
    void signIn(const QString &token)
    {
        route("POST", QStringLiteral("/api/auth/login"), 200,
              QStringLiteral(R"({"success":true,"token":"%1","user_id":1,"username":"li"})").arg(token).toUtf8());
        awaitTask(api->login(QStringLiteral("li"), QStringLiteral("pw")));
        server.clearRequests();
    }
};
