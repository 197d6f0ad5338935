#pragma once

#include "test_http_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The demo's file store: each user's uploaded files and images in memory,
// the file list, statistics and deletion, and the addresses a file is
// downloaded or shown from (which carry the token as the query, as the
// client sends it). Seeded with a few pictures and documents.
class DemoFiles
{
public:
    using UserOf = std::function<std::optional<qint64>(const QString &token)>;
    using Served = std::function<void(const QByteArray &method, const QString &path, int status)>;

    DemoFiles(TestHttpServer &http, QString webRoot, UserOf userOf, Served served, std::function<QDateTime()> now);

    void addRoutes();
    void seed(qint64 userId);
    // Every change (a POST) answers this much later: for trying slow calls by hand.
    void setChangeDelay(std::chrono::milliseconds delay) { m_changeDelay = delay; }
    // A file `ownerId` sent `readerId` in a private chat, under its own id:
    // both may download it; it is in the owner's list only.
    void addShared(qint64 id, qint64 ownerId, qint64 readerId, QString name, QString mime, QByteArray bytes);
    // What a private message shows of a file `userId` may read: its "path"
    // and "filename"; none for a file that is not there or not theirs.
    std::optional<QJsonObject> messageInfoOf(qint64 userId, qint64 id) const;

private:
    struct File
    {
        qint64 id = 0;
        qint64 userId = 0;
        QString name;
        QString mime;
        QString description;
        QString createdAt;
        QString path; // "uploads/<id>_<name>"
        QByteArray bytes;
        qint64 readerId = 0; // who it was sent to, besides its owner
        bool readableBy(qint64 user) const { return userId == user || readerId == user; }
    };

    void serve(const QByteArray &method, const QString &path,
               std::function<ScriptedResponse(qint64 userId, const QJsonObject &body)> handler);
    ScriptedResponse upload(qint64 userId, const QJsonObject &body, const QString &dataKey);
    const File &add(File file);
    const File &keep(File file);
    void serveBytes(qint64 id);
    std::optional<qint64> userOfRequest(const RecordedRequest &request) const;
    QJsonObject record(const File &file) const;

    TestHttpServer &m_http;
    QString m_root;
    UserOf m_userOf;
    Served m_served;
    std::function<QDateTime()> m_now;
    std::chrono::milliseconds m_changeDelay{0};
    QHash<qint64, File> m_files;
    qint64 m_nextId = 1;
};
