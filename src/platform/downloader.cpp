/*
 * Downloads a URL into a file through a Sink that sorts the reply's bytes by HTTP status. Reply
 * signals call Sink::take() while data arrives, and download() calls it once more after the wait,
 * then decides between committing the file and throwing a DownloadError. The file is a QSaveFile,
 * so the target path changes only at commit(). Each download shares ownership of the network
 * manager and checks m_alive on resuming, so it can outlast the downloader.
 */
#include "downloader.h"

#include <QCoroNetworkReply>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace {

// Deletion waits for the event loop, so an object can be released while one of its own signals is
// still being handled.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

constexpr qint64 kReadBuffer = 1 << 20;
// Of a refused download only enough to find its message is kept.
constexpr qint64 kMaxRefusalBody = 64 * 1024;

// Our own words for what went wrong: Qt's would name the address.
QString networkFailure(QNetworkReply::NetworkError error)
{
    // Qt reports an elapsed transfer time-out as a cancelled operation, hence the shared text.
    // Aborts made by Sink::fail() don't get this far, as download() checks the sink's failure
    // first.
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError: return QString::fromUtf8(HttpDownloader::kTimedOut);
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("无法连接到服务器");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("连接在下载完成前中断");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到服务器");
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("无法建立安全连接");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("网络不可用");
    default: return QStringLiteral("下载中断 (错误 %1)").arg(int(error));
    }
}

QString refusalText(int status, const QByteArray &body)
{
    // A body that isn't a JSON object gives an empty one, so both lookups miss and the status is
    // used. An empty "message" falls through to "error".
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    for (const char *key : {"message", "error"}) {
        const QJsonValue value = reply.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return QStringLiteral("服务器返回状态 ") + QString::number(status);
}

// Where the reply's bytes go: the file while the status is 200, else a
// small buffer for the refusal's text.
struct Sink
{
    explicit Sink(const QString &path)
        : file(path)
    {}

    QSaveFile file;
    int status = 0;
    bool started = false;
    QByteArray refusal;
    QString failure;

    bool writing() const { return status == 200 && failure.isEmpty(); }

    void take(QNetworkReply *reply)
    {
        if (!failure.isEmpty() || !reply->isOpen())
            return;
        if (!started) {
            // There is no status until the headers have arrived. If none ever comes, started stays
            // false and download() reports a network failure.
            const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!code.isValid())
                return;
            started = true;
            status = code.toInt();
            if (status == 200 && !file.open(QIODevice::WriteOnly))
                fail(reply, QStringLiteral("无法写入文件: ") + QFileInfo(file.fileName()).fileName());
        }
        if (!failure.isEmpty())
            return;
        const QByteArray bytes = reply->readAll();
        if (status != 200) {
            // With 60 KiB held and 10 KiB arriving, 4 KiB is kept; once full, further bytes are
            // read and dropped.
            refusal += bytes.left(kMaxRefusalBody - refusal.size());
            return;
        }
        if (file.write(bytes) != bytes.size())
            fail(reply, QStringLiteral("无法写入文件: ") + QFileInfo(file.fileName()).fileName());
    }

    void fail(QNetworkReply *reply, const QString &text)
    {
        // The text is stored before abort(), which can emit signals at once: a nested take() then
        // returns at its first check.
        failure = text;
        reply->abort();
    }
};

} // namespace

HttpDownloader::HttpDownloader()
    : m_network(new QNetworkAccessManager, DeleteLater())
{
    // The address carries the token: it never goes to another origin.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpDownloader::~HttpDownloader()
{
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
}

QCoro::Task<> HttpDownloader::download(QUrl url, QString path, TransferProgress onProgress)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_timeout.count()));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const std::weak_ptr<const bool> alive = m_alive;
    // Held across the wait: the manager outlives this reply even if the downloader goes.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
    reply->setReadBufferSize(kReadBuffer);
    auto sink = std::make_shared<Sink>(path);
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, sink] { sink->take(raw); });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, sink, onProgress](qint64 received, qint64 total) {
                         // Taking the bytes first settles the status, so progress is passed on
                         // only for a 200 reply that has not failed.
                         sink->take(raw);
                         if (sink->writing() && onProgress)
                             onProgress(received, total);
                     });

    co_await qCoro(raw).waitForFinished();
    if (alive.expired()) {
        sink->file.cancelWriting();
        throw DownloadError(QStringLiteral("下载已取消"));
    }
    // Collects what is still buffered when the reply finishes, before any outcome is judged.
    sink->take(raw);
    // Checked before the reply's own error, since fail() aborts the reply and the resulting
    // cancellation would read as a time-out.
    if (!sink->failure.isEmpty()) {
        sink->file.cancelWriting();
        throw DownloadError(sink->failure);
    }
    // Comes before the network error because Qt also sets an error for statuses such as 404, which
    // would hide the server's message.
    if (sink->started && sink->status != 200)
        throw DownloadError(refusalText(sink->status, sink->refusal));
    // A 200 reply cut off midway has started but carries an error, so its partial file is
    // discarded.
    if (raw->error() != QNetworkReply::NoError || !sink->started) {
        sink->file.cancelWriting();
        throw DownloadError(networkFailure(raw->error()));
    }
    // Permissions are set on the temporary file, so it is already owner-only when commit() puts it
    // at the target path.
    if (!sink->file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !sink->file.commit())
        throw DownloadError(QStringLiteral("无法写入文件: ") + QFileInfo(path).fileName());
}
