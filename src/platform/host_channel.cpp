/*
 * Builds the errors of a host channel and passes the host's calls to the handler, or throws when
 * none is set.
 */
#include "host_channel.h"

// The base class is built first, so it reads message before m_message takes it by move.
HostChannelError::HostChannelError(QString code, QString message)
    : std::runtime_error(message.toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
{}

HostChannelError HostChannelError::notImplemented(const QString &method)
{
    return HostChannelError(QString::fromLatin1(kNotImplemented), QStringLiteral("没有实现的方法: ") + method);
}

QCoro::Task<QVariant> HostChannel::deliverFromHost(QString method, QVariantMap arguments)
{
    const Handler handler = m_handler;
    if (!handler)
        throw HostChannelError::notImplemented(method);
    QCoro::Task<QVariant> call = handler(std::move(method), std::move(arguments));
    co_return co_await std::move(call);
}
