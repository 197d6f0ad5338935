#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

// Bytes moved so far and in all; the total is -1 when the server gives none.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// A download that did not end in a complete file. Its text is for the user
// after the action's prefix; it never holds the address, which may carry
// the sign-in token.
class DownloadError : public std::runtime_error
{
public:
    explicit DownloadError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Fetches an address into a local file.
class Downloader
{
public:
    virtual ~Downloader() = default;
    // Streams the reply into `path` as it arrives. Only a complete reply
    // with status 200 becomes the file (replacing one of that name, readable
    // by its owner only); any failure leaves what was there before.
    virtual QCoro::Task<> download(QUrl url, QString path, TransferProgress onProgress = {}) = 0;
};

// Over HTTP: never more than a small buffer of the reply in memory, and a
// download during which no byte arrives for the transfer time-out fails
// with "下载超时". A status other than 200 fails with the reply's "message"
// or "error", else "服务器返回状态 " + the status.
class HttpDownloader final : public Downloader
{
public:
    HttpDownloader();
    ~HttpDownloader() override;

    static constexpr std::chrono::milliseconds kTransferTimeout{60000};
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    QCoro::Task<> download(QUrl url, QString path, TransferProgress onProgress = {}) override;

    static constexpr auto kTimedOut = "下载超时";

private:
    // Shared with every download in flight: a manager that dies under a
    // pending reply crashes QCoro, so the last download lets it go.
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout = kTransferTimeout;
    // Gone with the downloader: a download resuming after it touches nothing of it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
