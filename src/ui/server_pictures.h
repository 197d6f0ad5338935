#pragma once

#include "platform/picture_cache.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class ApiService;
class Downloader;

// The server's pictures for views, by user id and server path, through the
// disk cache: a view's source is `address(userId, path)`, which holds no
// token; the token is read on the UI thread only when a picture is fetched.
// Signing out (the token cleared) wipes the cache.
class ServerPictures : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kProviderId = "serverpictures";

    ServerPictures(ApiService *api, std::shared_ptr<Downloader> downloader, std::unique_ptr<PictureCache> cache,
                   QObject *parent = nullptr);
    ~ServerPictures() override;

    // The run's, over the process-wide ApiService and the user's cache folder.
    static ServerPictures &instance();

    // "image://serverpictures/<user id>/<path percent-encoded>".
    static QString address(qint64 userId, const QString &path);
    // The user id and path of an address's id part (what follows the provider's name); none for another form.
    static std::optional<std::pair<qint64, QString>> parseId(const QString &id);

    // Hands `done` the local file of the picture (or, failing, an empty
    // path and a text that never holds the address), fetched into the cache
    // first when it is not there. Asks for one picture while it downloads
    // share that download. `done` may run before this returns (a kept picture).
    using Done = std::function<void(const QString &file, const QString &error)>;
    void request(qint64 userId, const QString &path, Done done);

    PictureCache &cache() { return *m_cache; }

private:
    QCoro::Task<> fetch(QString key, qint64 userId, QString path);

    QPointer<ApiService> m_api;
    std::shared_ptr<Downloader> m_downloader;
    std::unique_ptr<PictureCache> m_cache;
    QHash<QString, QList<Done>> m_pending;
};

// The picture at `path` decoded to fit within `size` (never enlarged; an
// invalid or empty size keeps its own), turned upright by its orientation.
QImage decodeFitted(const QString &path, QSize size);

// Qt Quick's way in: loads each picture through ServerPictures (on the UI
// thread) and decodes it off it, at the size the view asks.
class ServerPictureProvider final : public QQuickAsyncImageProvider
{
public:
    explicit ServerPictureProvider(ServerPictures *pictures);
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    ServerPictures *m_pictures; // outlives every engine that asks it
};
