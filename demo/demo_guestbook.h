#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>

// The demo's guestbook wall: notes on the demo user's wall in several
// colours and tilts, with 0 to 3 pictures (served as image bytes), replies
// and reactions; posting, replying, reacting, deleting, the unread count and
// marking the wall viewed.
class DemoGuestbook
{
public:
    struct Call
    {
        qint64 userId = 0;
        QJsonObject body;
        QUrlQuery query;
    };
    struct Reply
    {
        int status = 200;
        QJsonObject body;
    };
    struct Route
    {
        QByteArray method;
        QString path;
        std::function<Reply(const Call &)> handler;
    };
    // The server path of an uploaded picture, by its image id.
    using PictureOf = std::function<std::optional<QString>(qint64 imageId)>;

    explicit DemoGuestbook(std::function<QDateTime()> now);

    // The wall of `userId` with its seeded notes; `names` are the other users.
    void seed(qint64 userId, const QString &username, const QHash<qint64, QString> &names);
    // The name a registered user's notes and replies are signed with.
    void addName(qint64 userId, const QString &username) { m_names.insert(userId, username); }
    void setPictureOf(PictureOf pictureOf) { m_pictureOf = std::move(pictureOf); }
    // The calls under /api/social/guestbook/.
    QList<Route> routes();
    // The seeded pictures: server path (no leading "/") and PNG bytes.
    QList<QPair<QString, QByteArray>> pictures() const;

private:
    struct Note
    {
        qint64 id = 0;
        qint64 authorId = 0;
        qint64 ownerId = 0;
        qint64 parentId = 0; // 0: a note, else the note a reply answers
        QString content;
        QString mood;
        QString color;
        QString rotation; // as text, as the server keeps it
        QStringList pictures;
        QHash<QString, int> reactions;
        QDateTime createdAt;
    };

    Note &add(Note note);
    QJsonObject noteJson(const Note &note) const;
    QString nameOf(qint64 userId) const;
    Reply list(const Call &call) const;
    Reply post(const Call &call);

    std::function<QDateTime()> m_now;
    PictureOf m_pictureOf;
    QHash<qint64, QString> m_names;
    QList<Note> m_notes;
    QHash<qint64, int> m_unread;
    qint64 m_nextId = 100;
};
