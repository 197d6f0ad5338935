// The file manager's two costs that grow with the data: an upload's memory
// (the Base64 body is written while Qt sends it, so the process should not
// grow with the file: 10 MiB to 1 GiB to a local sink that reads and drops
// the body), and the filter by chip and search over 1,000 to 50,000
// records. Prints the upload's time and the growth of the peak resident
// size, and the filter's time per pass.

#include "await_task.h"
#include "core/api_service.h"
#include "fakes.h"
#include "files/file_rules.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The peak is a high-water mark for the whole process, in KiB on Linux, and never falls. A
// difference between two readings therefore shows only growth beyond everything the process has
// needed before.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads each request to the end of its Content-Length, keeps none of it,
// and answers with a success.
class Sink : public QTcpServer
{
public:
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // pending.
    Sink()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }

private:
    // Handles a socket as a small state machine held in `left`: -1 while the header is being
    // gathered, then the number of body bytes still to come, with zero triggering the answer. Both
    // values are shared pointers captured by the lambda, so they last between readyRead signals
    // and go with the connection.
    void serve(QTcpSocket *socket)
    {
        auto header = std::make_shared<QByteArray>();
        auto left = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, header, left] {
            while (socket->bytesAvailable() > 0) {
                if (*left < 0) {
                    header->append(socket->read(4096));
                    const qsizetype end = header->indexOf("\r\n\r\n");
                    // The header can arrive in pieces; what has come is kept and the search runs
                    // again over the whole of it.
                    if (end < 0)
                        continue;
                    // The lower-case copy has the same length, so the position also fits the
                    // original; 15 is the length of the name with its colon. Body bytes read along
                    // with the header are subtracted: with a Content-Length of 1000, 300 bytes
                    // gathered and the blank line at 196, 100 body bytes are already in and 900
                    // are left.
                    const qsizetype at = header->toLower().indexOf("content-length:");
                    const qsizetype lineEnd = header->indexOf("\r\n", at);
                    *left = header->mid(at + 15, lineEnd - at - 15).trimmed().toLongLong() - (header->size() - end - 4);
                    header->clear();
                } else {
                    *left -= socket->read(qMin<qint64>(*left, 1 << 16)).size();
                }
                // Also reached right after the header, when the body is empty or came in with it.
                if (*left == 0) {
                    const QByteArray body = R"({"success":true})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only once the pending answer has been written; the disconnected
                    // signal then deletes the socket.
                    socket->disconnectFromHost();
                    *left = -1;
                }
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// Holds both parameters by reference across each co_await, so the caller must keep them alive
// until the task ends.
QCoro::Task<> benchUploads(ApiService &api, const QString &folder)
{
    std::printf("| file | upload s | MiB/s | peak RSS before KiB | after KiB | growth KiB |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    // Sizes must rise: since the peak never falls, a small file after a large one would show no
    // growth whatever it used.
    for (const qint64 mebibytes : {10, 100, 1024}) {
        const QString path = folder + QStringLiteral("/upload-%1.bin").arg(mebibytes);
        QFile file(path);
        // resize gives the file its length without the process holding the content, so making it
        // doesn't raise the peak by the file's size.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(mebibytes * 1024 * 1024)) {
            std::printf("cannot make %s\n", qPrintable(path));
            co_return;
        }
        file.close();
        const long before = peakResidentKiB();
        QElapsedTimer timer;
        timer.start();
        co_await api.uploadFile(path, QStringLiteral("bench"), [](qint64, qint64) {});
        const double seconds = double(timer.elapsed()) / 1000.0;
        const long after = peakResidentKiB();
        std::printf("| %lld MiB | %.2f | %.0f | %ld | %ld | %ld |\n", static_cast<long long>(mebibytes), seconds,
                    double(mebibytes) / seconds, before, after, after - before);
        // Only one test file takes up the folder at a time.
        QFile::remove(path);
    }
}

// The fields cycle with different periods so that chips and searches meet mixed combinations.
// Record 9 is named 第1季度报告-9.dat, is audio/mpeg, has the description "会议 Notes 9" and a size of
// 333.
QList<QJsonObject> records(int count)
{
    static const char *const mimes[] = {"image/png",  "application/pdf", "video/mp4",
                                        "audio/mpeg", "application/zip", "text/plain"};
    QList<QJsonObject> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list << QJsonObject{
            {QStringLiteral("id"), i},
            {QStringLiteral("original_name"), QStringLiteral("第%1季度报告-%2.dat").arg(i % 4).arg(i)},
            {QStringLiteral("mime_type"), QString::fromLatin1(mimes[i % 6])},
            {QStringLiteral("description"), i % 3 == 0 ? QStringLiteral("会议 Notes %1").arg(i) : QString()},
            {QStringLiteral("file_size"), i * 37}};
    }
    return list;
}

void benchFilter()
{
    std::printf("\n| records | chip | search | passes | ms per pass | µs per record |\n");
    std::printf("|---:|---|---|---:|---:|---:|\n");
    struct Case
    {
        QString chip;
        QString search;
    };
    // The search words are chosen to occur in the data: 季度 is in each name, and every third
    // description has "Notes" with a capital, while the search is in lower case.
    const QList<Case> cases{{FileRules::kAll, QString()},
                            {QStringLiteral("图片"), QString()},
                            {FileRules::kAll, QStringLiteral("notes")},
                            {QStringLiteral("文档"), QStringLiteral("季度")}};
    for (const int count : {1000, 10000, 50000}) {
        const QList<QJsonObject> list = records(count);
        for (const Case &c : cases) {
            constexpr int kPasses = 20;
            qsizetype shown = 0;
            QElapsedTimer timer;
            timer.start();
            for (int pass = 0; pass < kPasses; ++pass) {
                for (const QJsonObject &record : list)
                    shown += FileRules::passes(record, c.chip, c.search) ? 1 : 0;
            }
            // A total of 400 ms is 20 ms per pass, and over 10,000 records 2 µs per record.
            const double ms = double(timer.nsecsElapsed()) / 1e6 / kPasses;
            std::printf("| %d | %s | %s | %d | %.2f | %.3f |\n", count, qPrintable(c.chip),
                        c.search.isEmpty() ? "-" : qPrintable(c.search), kPasses, ms, ms * 1000.0 / count);
            // The sum starts at zero and only grows, so this never prints; it gives the result a
            // reader, so the timed calls aren't work without a use.
            if (shown < 0)
                std::printf("unreachable\n");
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Sink sink;
    // No port is given, so the system picks a free one; serverPort() can be asked only after this
    // has succeeded.
    if (!sink.listen(QHostAddress::LocalHost)) {
        std::printf("cannot listen\n");
        return 1;
    }
    QTemporaryDir folder;
    auto credentials = std::make_shared<FakeCredentialStore>();
    // Has to be in the store before loadSavedToken() runs below.
    credentials->entries.insert(QStringLiteral("auth_token"), QStringLiteral("bench"));
    ApiService api({ServerAddress{QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sink.serverPort()))}, credentials,
                    std::make_shared<MemoryPreferenceStore>(), nullptr});
    if (!awaitTask(api.loadSavedToken()))
        return 1;
    // The path is a temporary that the coroutine refers to, and it lives until the end of this
    // statement, so the task is created and awaited in one expression.
    awaitTask(benchUploads(api, folder.path()), 600000);
    benchFilter();
    return 0;
}
