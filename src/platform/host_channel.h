#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

// A call on a host channel that failed: the host answered with an error, or
// nothing on the host side knows the method. `code` is the host's short
// reason ("unavailable", "not_implemented", ...), `message` the text for people.
class HostChannelError : public std::runtime_error
{
public:
    HostChannelError(QString code, QString message);

    static constexpr auto kNotImplemented = "not_implemented";

    QString code() const { return m_code; }
    QString message() const { return m_message; }

    // What a channel answers for a method it has no implementation of.
    static HostChannelError notImplemented(const QString &method);

private:
    QString m_code;
    QString m_message;
};

// A named channel to the host application (the system Reminders store, the
// desktop's shortcuts): we call methods by name with arguments and get a value
// or a HostChannelError; the host calls us through the one handler.
// A handler must not itself be a capturing lambda coroutine: let it call a
// member coroutine and return that task.
class HostChannel
{
public:
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariantMap arguments)>;

    virtual ~HostChannel() = default;

    // Calls `method` on the host; throws HostChannelError when it fails.
    virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) = 0;

    // Where the host's calls go; a later handler replaces the earlier one, an
    // empty one makes the host's calls fail as not implemented.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    bool hasHandler() const { return bool(m_handler); }

protected:
    // For implementations: hands one call from the host to the handler and
    // gives its answer. The handler is taken before the wait, so the channel
    // may go away while the call runs.
    QCoro::Task<QVariant> deliverFromHost(QString method, QVariantMap arguments);

private:
    Handler m_handler;
};
