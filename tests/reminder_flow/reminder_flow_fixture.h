/*
 * Gives a test an ApiService that talks to a local server with scripted success replies for the
 * reminder endpoints. start() comes first: it sets up the server, the service with its fake stores
 * and clock, and two empty lists. A test then fills a list with setList(), runs a flow, and reads
 * back the requests with paths() and bodyOf(), which need the server and so come before stop().
 */
#pragma once

#include "core/api_service.h"
#include "fakes.h"
#include "test_http_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <memory>

// The server side of the reminder flows: the two unconfirmed lists, the
// confirmations, the acknowledgement and the snooze, against a test server.
struct ReminderServerFixture
{
    static inline const QString kPersonal = QStringLiteral("/ai/api/reminders/unconfirmed");
    static inline const QString kFriends = QStringLiteral("/ai/api/social/reminders/unconfirmed");
    static inline const QString kConfirmPersonal = QStringLiteral("/ai/api/reminders/confirm");
    static inline const QString kConfirmFriend = QStringLiteral("/ai/api/social/reminders/confirm");
    static inline const QString kAck = QStringLiteral("/ai/api/reminder/ack");
    static inline const QString kSnooze = QStringLiteral("/ai/api/reminder/snooze");

    std::unique_ptr<TestHttpServer> server;
    FakeClock clock;
    std::unique_ptr<ApiService> api;

    bool start()
    {
        server = std::make_unique<TestHttpServer>();
        if (!server->listen())
            return false;
        // The base address ends in /ai, the prefix shared by the paths above. The service receives
        // a pointer to `clock`, so the fixture must stay in place while it lives.
        api = std::make_unique<ApiService>(ApiService::Setup{
            ServerAddress{QUrl(server->baseUrl().toString() + QStringLiteral("/ai"))},
            std::make_shared<FakeCredentialStore>(), std::make_shared<MemoryPreferenceStore>(), &clock});
        const QByteArray ok = R"({"success":true,"message":"ok"})";
        for (const QString &path : {kConfirmPersonal, kConfirmFriend, kAck})
            server->addRoute("POST", path, ScriptedResponse::json(200, ok));
        server->addRoute("POST", kSnooze, ScriptedResponse::json(200, R"({"success":true})"));
        setList(kPersonal, "[]");
        setList(kFriends, "[]");
        return true;
    }

    void stop()
    {
        api.reset();
        server.reset();
    }

    // `reminders` is pasted in as it is, so it must be a complete JSON array, such as "[]".
    void setList(const QString &path, const QByteArray &reminders)
    {
        server->addRoute("GET", path, ScriptedResponse::json(200, R"({"success":true,"reminders":)" + reminders + "}"));
    }

    // The paths of every request so far, in order.
    QStringList paths() const
    {
        QStringList list;
        for (const RecordedRequest &request : server->requests())
            list << request.path;
        return list;
    }

    // `index` counts only the requests to `path`, from 0. A missing request and an unreadable body
    // both give an empty object.
    QJsonObject bodyOf(const QString &path, qsizetype index = 0) const
    {
        const QList<RecordedRequest> requests = server->requests(path);
        return index < requests.size() ? QJsonDocument::fromJson(requests.at(index).body).object() : QJsonObject();
    }
};
