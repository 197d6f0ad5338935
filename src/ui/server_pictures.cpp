/*
 * Serves server pictures to Qt Quick from a disk cache, downloading a missing one first. A view's
 * request arrives on Qt Quick's loading thread, is queued to the thread of ServerPictures, where
 * the cache, the token and the list of waiting callbacks are used, and ends on the thread pool,
 * which decodes the file. A small mutex-guarded slot carries the result back, so a view may vanish
 * at each stage. The cache's generation number, compared before and after a download, tells
 * whether a sign-out happened in between.
 */
#include "server_pictures.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "platform/downloader.h"

#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickTextureFactory>
#include <QThreadPool>
#include <QUrl>

namespace {

const QString kScheme = QStringLiteral("image://");

// One view's ask, shared by the provider's thread, the UI thread and the
// decoding thread: the response goes when Qt Quick is done with it, the rest
// stays until the last of them lets go.
struct ResponseSlot
{
    QMutex mutex;
    QQuickImageResponse *response = nullptr;
    QImage image;
    QString error;
};

// The half that Qt Quick owns and may delete at a moment of its choosing. Background work holds
// the slot and never this object, so it reaches the response only through the slot's pointer and
// under its mutex.
class PictureResponse final : public QQuickImageResponse
{
public:
    PictureResponse()
        : m_slot(std::make_shared<ResponseSlot>())
    {
        m_slot->response = this;
    }
    ~PictureResponse() override
    {
        // Once the pointer is cleared, finish() emits nothing and wanted() answers false. The lock
        // also makes this wait for a finish() that is in the middle of emitting on another thread.
        QMutexLocker lock(&m_slot->mutex);
        m_slot->response = nullptr;
    }

    std::shared_ptr<ResponseSlot> slot() const { return m_slot; }

    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker lock(&m_slot->mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_slot->image);
    }
    QString errorString() const override
    {
        QMutexLocker lock(&m_slot->mutex);
        return m_slot->error;
    }

    // From any thread; nothing when the view has gone.
    static void finish(const std::shared_ptr<ResponseSlot> &slot, QImage image, QString error)
    {
        // The result is stored before the signal goes out, because finished() is what makes Qt
        // Quick ask for the texture or the error.
        QMutexLocker lock(&slot->mutex);
        slot->image = std::move(image);
        slot->error = std::move(error);
        if (slot->response)
            emit slot->response->finished();
    }

    static bool wanted(const std::shared_ptr<ResponseSlot> &slot)
    {
        QMutexLocker lock(&slot->mutex);
        return slot->response != nullptr;
    }

private:
    std::shared_ptr<ResponseSlot> m_slot;
};

} // namespace

ServerPictures::ServerPictures(ApiService *api, std::shared_ptr<Downloader> downloader,
                               std::unique_ptr<PictureCache> cache, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_downloader(std::move(downloader))
    , m_cache(std::move(cache))
{
    // Whatever was kept belongs to the sign-in that just ended.
    if (api)
        connect(api, &ApiService::tokenCleared, this, [this] { m_cache->wipe(); });
}

ServerPictures::~ServerPictures() = default;

// Built by the first call, on whose thread the object then lives. That has to be the UI thread,
// since the provider's queued calls are delivered there.
ServerPictures &ServerPictures::instance()
{
    static ServerPictures pictures(&ApiService::instance(), std::make_shared<HttpDownloader>(),
                                   std::make_unique<PictureCache>());
    return pictures;
}

QString ServerPictures::address(qint64 userId, const QString &path)
{
    return kScheme + QString::fromLatin1(kProviderId) + QLatin1Char('/') + QString::number(userId) + QLatin1Char('/')
           + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

std::optional<std::pair<qint64, QString>> ServerPictures::parseId(const QString &id)
{
    // The first slash ends the user id. An id with no slash, or with nothing before it, is refused
    // here; a non-numeric user id or an empty path is refused below.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 userId = id.left(slash).toLongLong(&ok);
    const QString path = QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1());
    if (!ok || path.isEmpty())
        return std::nullopt;
    return std::make_pair(userId, path);
}

// Uses the cache and m_pending without a lock, so it must be called on this object's thread.
void ServerPictures::request(qint64 userId, const QString &path, Done done)
{
    const QString key = PictureCache::key(userId, path);
    if (const std::optional<QString> kept = m_cache->lookup(key)) {
        done(*kept, QString());
        return;
    }
    // Looked up before the append, because operator[] creates the entry. The append in turn comes
    // before fetch() starts: with no token, fetch() fails without suspending and must already find
    // this callback in the list.
    const bool running = m_pending.contains(key);
    m_pending[key] << std::move(done);
    if (!running)
        runDetached(fetch(key, userId, path), QStringLiteral("加载图片"));
}

// Takes its arguments by value, as they have to live in the coroutine across the download. After
// the wait, `self` is checked before a member is touched. Each path that still has the object ends
// by answering the callbacks waiting for the key.
QCoro::Task<> ServerPictures::fetch(QString key, qint64 userId, QString path)
{
    Q_UNUSED(userId)
    QPointer<ServerPictures> self(this);
    const quint64 generation = m_cache->generation();
    // A share of its own keeps the downloader alive during the wait, even if this object goes.
    const std::shared_ptr<Downloader> downloader = m_downloader;
    QString file;
    QString error;
    try {
        if (!m_api || !m_api->token())
            throw DownloadError(QStringLiteral("未登录"));
        // The token is read here, on the UI thread, and goes no further than the request.
        const QUrl source(m_api->buildProtectedFileUrl(path));
        const QString target = m_cache->entryPath(key);
        co_await downloader->download(source, target);
        if (!self)
            co_return;
        if (m_cache->generation() != generation) {
            // Signed out meanwhile: the picture is not kept for the next sign-in.
            QFile::remove(target);
            throw DownloadError(QStringLiteral("未登录"));
        }
        // The cache can still refuse a finished download, which the callers then hear as a
        // failure.
        if (!m_cache->admit(key))
            throw DownloadError(QStringLiteral("图片过大"));
        // Set only after both checks, since an empty path is how callers recognise a failure.
        file = target;
    } catch (const std::exception &failure) {
        error = describeFailure(failure);
    }
    if (!self)
        co_return;
    // A sign-out during the download took the folder with it; that is the failure.
    if (!error.isEmpty() && m_cache->generation() != generation)
        error = QStringLiteral("未登录");
    // Taken out before the callbacks run, so one that asks for the same key again starts a new
    // fetch instead of joining a finished one.
    const QList<Done> waiting = m_pending.take(key);
    for (const Done &done : waiting)
        done(file, error);
}

QImage decodeFitted(const QString &path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The reader reports the stored size, before rotation. The bit tested next is part of each
    // quarter-turn transformation, mirrored ones and 270 degrees included.
    QSize own = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        own.transpose();
    if (size.isValid() && !size.isEmpty() && own.isValid()
        && (own.width() > size.width() || own.height() > size.height())) {
        // The scaled size applies before the rotation, so it is turned back to the stored
        // orientation. A 4000x3000 file with a quarter turn counts as 3000x4000; for 600x600 it
        // fits as 450x600, is decoded at 600x450 and comes out upright at 450x600.
        QSize fitted = own.scaled(size, Qt::KeepAspectRatio);
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            fitted.transpose();
        reader.setScaledSize(fitted);
    }
    return reader.read();
}

ServerPictureProvider::ServerPictureProvider(ServerPictures *pictures)
    : m_pictures(pictures)
{}

QQuickImageResponse *ServerPictureProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new PictureResponse;
    const std::shared_ptr<ResponseSlot> slot = response->slot();
    const std::optional<std::pair<qint64, QString>> picture = ServerPictures::parseId(id);
    ServerPictures *pictures = m_pictures;
    if (!picture || !pictures) {
        QThreadPool::globalInstance()->start(
            [slot] { PictureResponse::finish(slot, {}, QStringLiteral("无效的图片地址")); });
        return response;
    }
    // Asked on Qt Quick's loading thread; the cache and the token live on the UI thread.
    const qint64 userId = picture->first;
    const QString path = picture->second;
    QMetaObject::invokeMethod(
        pictures,
        [pictures, slot, userId, path, requestedSize] {
            // The view may have gone while the call was queued; then no download is started for
            // it.
            if (!PictureResponse::wanted(slot))
                return;
            pictures->request(userId, path, [slot, requestedSize](const QString &file, const QString &error) {
                if (file.isEmpty()) {
                    PictureResponse::finish(slot, {}, error);
                    return;
                }
                // The callback runs on the UI thread, so the slow decoding moves to the pool. The
                // view is checked once more there, as the download may have outlasted it.
                QThreadPool::globalInstance()->start([slot, file, requestedSize] {
                    if (!PictureResponse::wanted(slot))
                        return;
                    QImage image = decodeFitted(file, requestedSize);
                    const QString error = image.isNull() ? QStringLiteral("无法读取图片") : QString();
                    PictureResponse::finish(slot, std::move(image), error);
                });
            });
        },
        Qt::QueuedConnection);
    return response;
}
