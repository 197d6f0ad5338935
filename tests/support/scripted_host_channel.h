#pragma once

#include "platform/host_channel.h"

#include <QHash>
#include <QList>
#include <optional>

// A host channel whose host side the test scripts: per method an answer or
// a failure (an unscripted method fails as not implemented), every call
// recorded in order, and calls from the host made on the test's word.
class ScriptedHostChannel final : public HostChannel
{
public:
    struct Call
    {
        QString method;
        QVariantMap arguments;
    };

    QList<Call> calls;

    // Every later call of `method` gives `value` (of any form: the host may answer wrongly).
    void answer(const QString &method, QVariant value) { m_script.insert(method, Reply{std::move(value), {}}); }
    // Every later call of `method` fails so.
    void fail(const QString &method, const QString &code, const QString &message)
    {
        m_script.insert(method, Reply{{}, HostChannelError(code, message)});
    }

    QStringList methods() const
    {
        QStringList names;
        for (const Call &call : calls)
            names << call.method;
        return names;
    }

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override
    {
        calls.append({method, arguments});
        const auto reply = m_script.constFind(method);
        if (reply == m_script.constEnd())
            throw HostChannelError::notImplemented(method);
        if (reply->failure)
            throw *reply->failure;
        co_return reply->value;
    }

    // A call the host makes to us, through the handler set on the channel.
    QCoro::Task<QVariant> callFromHost(QString method, QVariantMap arguments = {})
    {
        return deliverFromHost(std::move(method), std::move(arguments));
    }

private:
    struct Reply
    {
        QVariant value;
        std::optional<HostChannelError> failure;
    };
    QHash<QString, Reply> m_script;
};
