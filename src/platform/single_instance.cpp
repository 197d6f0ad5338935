/*
 * Settles which start of the client owns a local socket and carries launch requests to it. claim()
 * first acts as a client through handOver(), and only if no connection comes about does it clear
 * the path and listen. On the listening side accept() registers each connection, read() collects
 * its bytes up to a newline, and forget() ends it. m_pending and m_order list the same sockets and
 * must change together.
 */
#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr int kConnectMs = 2000;
constexpr int kWriteMs = 5000;
constexpr int kLockMs = 10000;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
{}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::socketPathFor(const QString &runtimeFolder, const QString &settingsFolder)
{
    // Cleaning the absolute path gives "/a/b/" and "/a/./b" the same name. The 16 hex digits kept
    // are the first 64 bits of the hash.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(QFileInfo(settingsFolder).absoluteFilePath()).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(runtimeFolder).absoluteFilePath(QStringLiteral("marlow-") + QString::fromLatin1(digest));
}

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    // The folder the preference store's file lies in.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("marlow"),
                             QStringLiteral("marlow"));
    return socketPathFor(runtime, QFileInfo(settings.fileName()).absolutePath());
}

SingleInstance::Claim SingleInstance::claim(const LaunchRequest &request)
{
    if (m_path.isEmpty() || m_server)
        return m_server ? Claim::Primary : Claim::Alone;
    // Held until claim() returns, so the probe, the removal and listen() are one step; otherwise
    // two starts could both find nobody and one would remove the other's new socket.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockMs))
        return Claim::Alone;
    if (handOver(request.toLine() + '\n'))
        return Claim::HandedOver;
    // Nobody answers there: a socket left by a client that ended without closing it.
    QLocalServer::removeServer(m_path);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        delete server;
        return Claim::Alone;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::Primary;
}

bool SingleInstance::handOver(const QByteArray &line)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(line);
    // One wait may send only part of the line. A failed wait ends the loop, yet the result stays
    // true because the connection was made.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteMs))
            break;
    }
    // The running client answered the connection; whatever it makes of the
    // line, this start has nothing more to do.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteMs);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Evicting before the insert keeps the count at 8: a ninth connection pushes out the
        // first.
        if (m_order.size() >= kMaxPendingConnections)
            forget(m_order.constFirst());
        m_pending.insert(socket, {});
        m_order.append(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Picks up bytes that came just before the close; forget() then does nothing if read()
            // already dropped the socket.
            read(socket);
            forget(socket);
        });
        // Data may have arrived before readyRead was connected.
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    const auto pending = m_pending.find(socket);
    if (pending == m_pending.end())
        return;
    QByteArray &buffer = *pending;
    // Asks only for the room left, so the buffer cannot outgrow the limit.
    buffer += socket->read(LaunchRequest::kMaxLineBytes - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        // No line within the limit: the rest is not read at all.
        if (buffer.size() >= LaunchRequest::kMaxLineBytes)
            forget(socket);
        return;
    }
    const std::optional<LaunchRequest> request = LaunchRequest::fromLine(buffer.left(end));
    // `buffer` refers into m_pending and dangles from here on.
    forget(socket);
    if (request)
        emit requestReceived(*request);
}

void SingleInstance::forget(QLocalSocket *socket)
{
    if (!m_pending.remove(socket))
        return;
    m_order.removeOne(socket);
    // Disconnected first, since abort() can emit disconnected and re-enter the handler. Deletion
    // is deferred because the socket may be emitting right now.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
