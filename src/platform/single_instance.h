#pragma once

#include "launch_request.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running client per settings folder. The first start listens on a
// local socket only its user may open; a later start with the same folder
// hands its request over as one line and ends. A socket file nobody answers
// (a client that crashed) is replaced; starts that race are put in order by
// a lock file beside the socket.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        Primary,    // this start is the one client and listens
        HandedOver, // the running client took the request; this start ends
        Alone,      // neither worked (no runtime folder, lock or socket): run without hand-overs
    };

    // At most this many hand-overs are read at a time; a further one
    // drops the oldest, so idle connections cannot pile up.
    static constexpr int kMaxPendingConnections = 8;

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket for a settings folder: in the runtime folder, named by a
    // digest of the folder's absolute path (socket paths are short).
    static QString socketPathFor(const QString &runtimeFolder, const QString &settingsFolder);
    // The socket of this user's runtime folder and the client's settings folder.
    static QString defaultSocketPath();

    // Becomes the one client, or hands `request` to the running one.
    Claim claim(const LaunchRequest &request);

    QString socketPath() const { return m_path; }

signals:
    // A request a later start handed over (a line that is no request is dropped).
    void requestReceived(const LaunchRequest &request);

private:
    bool handOver(const QByteArray &line);
    void accept();
    void read(QLocalSocket *socket);
    void forget(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_pending;
    QList<QLocalSocket *> m_order;
};
