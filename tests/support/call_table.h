#pragma once

#include "api_fixture.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QTest>
#include <functional>

// Tables of server calls: each row holds one call of ApiService, run to its
// end with its result dropped, beside what it must send or how it must fail.
using CallInvoker = std::function<void(ApiService &)>;
Q_DECLARE_METATYPE(CallInvoker)

template<typename T> CallInvoker invoke(std::function<QCoro::Task<T>(ApiService &)> call)
{
    return [call](ApiService &api) { awaitTask(call(api)); };
}

// The description of what the call raised, or "<no failure>".
inline QString failureOf(const CallInvoker &call, ApiService &api)
{
    try {
        call(api);
    } catch (const ApiError &error) {
        return error.description();
    }
    return QStringLiteral("<no failure>");
}

// How the raising calls wrap every failure.
inline const QString kWrapped = QStringLiteral("Exception: 网络错误: ");

// The call sends exactly one request: `method` to `path` (after the web root,
// with its query as sent), `body` byte for byte, with the token.
inline void checkSentRequest(ApiFixture &fx, const CallInvoker &call, const QByteArray &method, const QString &path,
                             const QByteArray &body)
{
    fx.route(method, path.section(QLatin1Char('?'), 0, 0), 200, R"({"success":true})");
    call(*fx.api);
    QCOMPARE(fx.server.requests().size(), 1);
    const RecordedRequest request = fx.server.requests().constFirst();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QStringLiteral("/ai") + path);
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
}

// Given `status` and `reply` at `path`, the call raises a failure that begins with `failure`.
inline void checkRaisedFailure(ApiFixture &fx, const CallInvoker &call, const QByteArray &method, const QString &path,
                               int status, const QByteArray &reply, const QString &failure)
{
    fx.route(method, path, status, reply);
    const QString got = failureOf(call, *fx.api);
    QVERIFY2(got.startsWith(failure), qPrintable(got));
}
