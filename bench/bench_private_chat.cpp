// One reload tick of the private chat, from the reply's bytes to the applied
// list: parse, signature, apply to the model (only when the list changed),
// the unread ids to mark. Over 1,000 and 5,000 messages: the list unchanged,
// one message appended, one read flag changed. Prints the time per tick and
// the memory the model holds per message.

#include "core/api_service.h"
#include "social/private_message_model.h"
#include "social/social_records.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kMe = 1;
constexpr qint64 kFriend = 2;
constexpr int kTicks = 50;

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

QJsonObject message(int i, bool read)
{
    const bool mine = i % 2 == 0;
    QJsonObject json{
        {QStringLiteral("id"), i + 1},
        {QStringLiteral("sender_id"), mine ? kMe : kFriend},
        {QStringLiteral("receiver_id"), mine ? kFriend : kMe},
        {QStringLiteral("content"), QStringLiteral("周末一起去看日落吗？第 %1 条").arg(i)},
        {QStringLiteral("message_type"), QStringLiteral("text")},
        {QStringLiteral("is_read"), read ? 1 : 0},
        {QStringLiteral("created_at"), QStringLiteral("2025-03-07T02:%1:00Z").arg(i % 60, 2, 10, QChar(u'0'))},
        {QStringLiteral("sender_avatar_url"), QJsonValue::Null}};
    if (i % 10 == 3) {
        json.insert(QStringLiteral("message_type"), QStringLiteral("image"));
        json.insert(QStringLiteral("file_id"), i);
        json.insert(QStringLiteral("image_info"),
                    QJsonObject{{QStringLiteral("path"), QStringLiteral("/u/%1.png").arg(i)},
                                {QStringLiteral("filename"), QStringLiteral("图.png")}});
    }
    return json;
}

QByteArray replyOf(const QJsonArray &messages)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("messages"), messages}})
        .toJson(QJsonDocument::Compact);
}

// What a reload does with a reply once it is in.
struct Reloader
{
    PrivateMessageModel model;
    QString signature;
    qsizetype marked = 0;

    void tick(const QByteArray &bytes)
    {
        const QList<QJsonObject> reply =
            replyObjectList(requireReplyObject(QJsonDocument::fromJson(bytes).object()), QStringLiteral("messages"));
        const QString next = social::messageSignature(reply);
        if (next != signature) {
            model.apply(reply);
            signature = next;
        }
        marked += social::unreadIncomingIds(reply, kMe).size();
    }
};

// Microseconds per tick over `replies`, each applied after the one before.
double perTick(Reloader &reloader, const QList<QByteArray> &replies)
{
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &reply : replies)
        reloader.tick(reply);
    return double(timer.nsecsElapsed()) / double(replies.size()) / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%8s %14s %14s %14s %12s\n", "messages", "unchanged µs", "appended µs", "read flag µs", "model B/msg");
    for (const int size : {1000, 5000}) {
        QJsonArray base;
        for (int i = 0; i < size; ++i)
            base.append(message(i, true));
        const QByteArray baseBytes = replyOf(base);

        const long before = residentKiB();
        Reloader reloader;
        reloader.model.setCurrentUserId(kMe);
        reloader.tick(baseBytes);
        const long after = residentKiB();

        // The same reply again; the last message's read flag off and on; one
        // more message each tick.
        const QList<QByteArray> same(kTicks, baseBytes);
        QJsonArray flagged = base;
        flagged.replace(size - 1, message(size - 1, false));
        QList<QByteArray> toggled;
        for (int i = 0; i < kTicks; ++i)
            toggled.append(i % 2 == 0 ? replyOf(flagged) : baseBytes);
        QList<QByteArray> growing;
        QJsonArray grown = base;
        for (int i = 0; i < kTicks; ++i) {
            grown.append(message(size + i, true));
            growing.append(replyOf(grown));
        }

        const double unchanged = perTick(reloader, same);
        const double read = perTick(reloader, toggled);
        const double appended = perTick(reloader, growing);
        std::printf("%8d %14.0f %14.0f %14.0f %12.0f\n", size, unchanged, appended, read,
                    double(after - before) * 1024.0 / size);
        if (reloader.model.rowCount() != size + kTicks || reloader.marked == 0)
            std::printf("(the ticks did not apply)\n");
    }
    return 0;
}
