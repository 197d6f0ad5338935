#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>

class Clock;

// The demo's social side: a few other users, the demo user's friends and
// friend requests, private conversations with seeded messages (a picture and
// a file among them), and friends who answer a message a few seconds later
// (the answer is also pushed as a "new_message" event). Users found by the
// search can be asked; such a request is accepted a little later.
class DemoSocial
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
    // One event for a user's sockets.
    struct Event
    {
        qint64 userId = 0;
        QJsonObject frame;
    };

    static constexpr int kReplyDelaySecs = 4;
    static constexpr int kAcceptDelaySecs = 10;
    static constexpr auto kPicturePath = "/uploads/demo/sunset.png";

    explicit DemoSocial(const Clock *clock);

    // Friends, requests and conversations of `userId`, as of now.
    void seed(qint64 userId, const QString &username);
    // A registered user, found by search; no friends yet.
    void addPerson(qint64 userId, const QString &username);
    // The lowest id no person holds.
    qint64 nextPersonId() const;
    // The calls under /api/social/ (friends, users, messages, report).
    QList<Route> routes();
    // Whether a reminder may go from `userId` to `friendId`.
    bool isFriendOf(qint64 userId, qint64 friendId) const { return areFriends(userId, friendId); }
    // The pictures the seeded messages show: path and PNG bytes.
    QList<QPair<QString, QByteArray>> files() const;
    // A file the seeded messages carry, for the file store to serve.
    struct Attachment
    {
        qint64 fileId = 0;
        qint64 sender = 0;
        qint64 receiver = 0;
        QString name;
        QString mime;
        QByteArray bytes;
    };
    QList<Attachment> attachments() const { return m_attachments; }
    // What a sent picture or file message shows of its file ("path",
    // "filename"); none when the sender may not send that file.
    using FileInfoOf = std::function<std::optional<QJsonObject>(qint64 userId, qint64 fileId)>;
    void setFileInfoOf(FileInfoOf infoOf) { m_fileInfoOf = std::move(infoOf); }
    // Answers and acceptances that fell due since the last call, made real;
    // gives the events to push.
    QList<Event> takeDue();

private:
    struct Person
    {
        qint64 id = 0;
        QString username;
    };
    struct Message
    {
        qint64 id = 0;
        qint64 sender = 0;
        qint64 receiver = 0;
        QString content;
        QString type = QStringLiteral("text");
        std::optional<qint64> fileId;
        QJsonObject imageInfo;
        bool read = false;
        QDateTime at; // not shown before this
    };
    enum class Status { Pending, Accepted };
    struct Friendship
    {
        qint64 id = 0;
        qint64 from = 0; // who asked
        qint64 to = 0;
        Status status = Status::Pending;
        QDateTime acceptAt; // set for a request the demo user sent
        QDateTime requestedAt;
    };

    QDateTime now() const;
    const Person *person(qint64 id) const;
    const Friendship *friendshipOf(qint64 a, qint64 b) const;
    bool areFriends(qint64 a, qint64 b) const;
    QJsonObject messageJson(const Message &message) const;
    QList<const Message *> conversationOf(qint64 user, qint64 other) const;
    void addMessage(qint64 sender, qint64 receiver, QString content, const QDateTime &at, bool read);

    Reply friends(const Call &call) const;
    Reply search(const Call &call) const;
    Reply request(const Call &call);
    Reply requests(const Call &call) const;
    Reply answerRequest(const Call &call, bool accept);
    Reply removeFriend(const Call &call, bool block);
    Reply conversations(const Call &call) const;
    Reply conversation(const Call &call) const;
    Reply send(const Call &call);
    Reply markRead(const Call &call);
    Reply unreadCount(const Call &call) const;
    Reply report(const Call &call) const;

    const Clock *m_clock;
    QList<Person> m_people;
    QList<Friendship> m_friendships;
    QList<Message> m_messages;
    QList<qint64> m_blocked; // by the demo user
    QList<Attachment> m_attachments;
    FileInfoOf m_fileInfoOf;
    qint64 m_nextMessageId = 1;
    qint64 m_nextFriendshipId = 100;
    int m_nextAnswer = 0;
};
