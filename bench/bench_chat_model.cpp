// The chat page's message model: appending and classifying messages of mixed
// kinds, at 1,000, 10,000 and 50,000 messages, with the resident memory per message.

#include "chat/chat_message_model.h"
#include "chat/message_classifier.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace {

// Reads the second field of statm, the resident size in pages, and multiplies by the page size in
// KiB: with 4096-byte pages, 500 pages give 2000. The result is -1 when the file can't be opened
// or has fewer than two fields.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Text, long text, image, file card, category header, empty category list, in turn.
ChatMessage messageOfKind(int i)
{
    ChatMessage message;
    // Six is even, so i and i % 6 have the same parity: short text, image and category header are
    // always the user's, while long text, file card and empty list never are.
    message.isUser = i % 2 == 0;
    message.timestamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i);
    switch (i % 6) {
    case 0: message.text = QStringLiteral("今天下午三点开会，记得带上报告 %1").arg(i); break;
    case 1: message.text = QString(160, QChar(u'长')) + QStringLiteral("\n第二行\n第三行\n第四行"); break;
    case 2:
        message.text = QStringLiteral("发送了图片");
        message.imageUrl = QStringLiteral("http://127.0.0.1/ai/api/files/%1/download?token=t").arg(i);
        break;
    case 3:
        message.text = QStringLiteral("发送了文件: 报告.pdf");
        message.fileName = QStringLiteral("报告%1.pdf").arg(i);
        message.mimeType = QStringLiteral("application/pdf");
        break;
    // In this case i is 4, 10, 16 and so on, so the count comes out as 5, 2, 8, then repeats.
    case 4: message.text = QStringLiteral("当前工作（共 %1 项）").arg(i % 9 + 1); break;
    default:
        message.text = QStringLiteral("学习类别暂无待办");
        message.emptyList = true;
        message.addAction = true;
        message.subcategoryName = QStringLiteral("学习");
        break;
    }
    return message;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%8s %14s %16s %16s %14s\n", "messages", "append µs/msg", "classify all ms", "classify µs/msg",
                "RSS B/msg");
    for (const int size : {1000, 10000, 50000}) {
        QList<ChatMessage> messages;
        // The input is built in full before the first memory reading and the timer, so neither
        // figure includes making it.
        messages.reserve(size);
        for (int i = 0; i < size; ++i)
            messages.append(messageOfKind(i));

        const long before = residentKiB();
        auto *model = new ChatMessageModel;
        QElapsedTimer timer;
        timer.start();
        for (const ChatMessage &message : messages)
            model->append(message);
        // Taken before the memory is read again, so the time spent on /proc stays out of the
        // append figure.
        const double appendNs = double(timer.nsecsElapsed());
        const long after = residentKiB();

        timer.restart();
        int texts = 0;
        for (const ChatMessage &message : messages)
            texts += classifyMessage(message).kind == BubbleContent::Kind::Text ? 1 : 0;
        const double classifyNs = double(timer.nsecsElapsed());

        // A growth of 5000 KiB over 10,000 messages prints as 512 bytes each.
        std::printf("%8d %14.2f %16.2f %16.2f %14.0f\n", size, appendNs / size / 1000.0, classifyNs / 1e6,
                    classifyNs / size / 1000.0, double(after - before) * 1024.0 / size);
        if (texts == 0)
            std::printf("(no text bubbles)\n");
        // Deleted before the next size starts, so two models never exist at once.
        delete model;
    }
    return 0;
}
