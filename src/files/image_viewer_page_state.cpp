/*
 * Backs a page that steps through pictures, shows details of the current one and shares it. The
 * route carries the records as variant maps, and setImages turns them back into JSON objects, from
 * which the sources, the name and the info rows are derived. Pictures are displayed from
 * pageSource, while sharing downloads from imageAddress into the transfer folder and then hands
 * the local file to the share sheet. Sharing needs its parts first, either given through setParts
 * or made by ensureParts once a window is set.
 */
#include "image_viewer_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "file_rules.h"
#include "platform/downloader.h"
#include "platform/share_sheet.h"
#include "platform/transfer_folder.h"
#include "ui/image_pager_rules.h"
#include "ui/page_environment.h"
#include "ui/server_pictures.h"
#include "ui/window_dialog_host.h"

#include <QJsonValue>
#include <QScopeGuard>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>

namespace FileRoutes {

Route imageViewerPage(const QList<QJsonObject> &images, int initialIndex, std::optional<qint64> userId)
{
    QVariantList records;
    for (const QJsonObject &record : images)
        records << record.toVariantMap();
    // A missing user id travels as -1; pageSource treats a negative id as unknown.
    return {QStringLiteral("ImageViewerPage"),
            QUrl(QStringLiteral("qrc:/qt/qml/Marlow/files/ImageViewerPage.qml")),
            {{QStringLiteral("images"), records},
             {QStringLiteral("initialIndex"), initialIndex},
             {QStringLiteral("userId"), userId.value_or(-1)}}};
}

} // namespace FileRoutes

namespace {

QVariantMap infoRow(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

ImageViewerPageState::ImageViewerPageState(QObject *parent)
    : QObject(parent)
{}

ImageViewerPageState::~ImageViewerPageState() = default;

void ImageViewerPageState::setParts(FileManagerParts parts)
{
    m_parts = std::move(parts);
    m_hasParts = true;
}

// The id is part of the addresses pageSource builds for server paths, so a new one has to announce
// the sources again.
void ImageViewerPageState::setUserId(qint64 id)
{
    if (m_userId == id)
        return;
    m_userId = id;
    emit sourcesChanged();
}

void ImageViewerPageState::setEnvironment(PageEnvironment *environment)
{
    if (m_environment == environment)
        return;
    m_environment = environment;
    emit environmentChanged();
    emit sourcesChanged();
}

void ImageViewerPageState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

QVariantList ImageViewerPageState::images() const
{
    QVariantList records;
    for (const QJsonObject &record : m_records)
        records << record.toVariantMap();
    return records;
}

void ImageViewerPageState::setImages(const QVariantList &images)
{
    QList<QJsonObject> records;
    for (const QVariant &image : images)
        records << QJsonObject::fromVariantMap(image.toMap());
    m_records = std::move(records);
    // Starts from m_initialIndex, not from the page on show, so a new list drops the user's
    // position. setInitialIndex does the same calculation, so the two may be set in either order:
    // the later call sees both values.
    m_current = pagerSteppedIndex(m_initialIndex, 0, count());
    emit imagesChanged();
    emit sourcesChanged();
    emit currentIndexChanged();
}

void ImageViewerPageState::setInitialIndex(int index)
{
    if (m_initialIndex == index)
        return;
    m_initialIndex = index;
    m_current = pagerSteppedIndex(index, 0, count());
    emit imagesChanged();
    emit currentIndexChanged();
}

QString ImageViewerPageState::imageAddress(const QJsonObject &record) const
{
    const QString path = FileRules::text(record, QStringLiteral("file_path"));
    // The prefix covers both http and https addresses, which are used as they stand; other paths
    // need the API service, and without one the address is empty.
    if (path.startsWith(QLatin1String("http")))
        return path;
    ApiService *api = m_environment ? m_environment->api() : nullptr;
    return api ? api->buildProtectedFileUrl(path) : QString();
}

QString ImageViewerPageState::pageSource(const QJsonObject &record) const
{
    const QString path = FileRules::text(record, QStringLiteral("file_path"));
    if (path.startsWith(QLatin1String("http")))
        return path;
    // Server paths give an empty source until the user id is known; setUserId then emits
    // sourcesChanged so that they are asked for again. Full web addresses were returned above and
    // need no id.
    if (m_userId < 0 || path.isEmpty())
        return QString();
    return ServerPictures::address(m_userId, path);
}

// Keeps one entry per record, empty ones included, so that a position in this list is also the
// position in m_records.
QStringList ImageViewerPageState::sources() const
{
    QStringList addresses;
    for (const QJsonObject &record : m_records)
        addresses << pageSource(record);
    return addresses;
}

void ImageViewerPageState::setCurrentIndex(int index)
{
    // The index is adjusted before the comparison, so a request that ends on the page already
    // shown emits nothing.
    index = pagerSteppedIndex(index, 0, count());
    if (m_current == index)
        return;
    m_current = index;
    emit currentIndexChanged();
}

void ImageViewerPageState::setShowControls(bool shown)
{
    if (m_showControls == shown)
        return;
    m_showControls = shown;
    emit showControlsChanged();
}

QString ImageViewerPageState::counterText() const
{
    return pagerCounterText(m_current, count());
}

QJsonObject ImageViewerPageState::current() const
{
    // An index outside the list yields an empty record rather than a failed access. The callers
    // then read empty texts, and the size row reads "0 B".
    return m_current >= 0 && m_current < m_records.size() ? m_records.at(m_current) : QJsonObject();
}

QString ImageViewerPageState::currentName() const
{
    return FileRules::text(current(), QStringLiteral("original_name"));
}

QVariantList ImageViewerPageState::infoRows() const
{
    const QJsonObject record = current();
    QVariantList rows{
        infoRow(QStringLiteral("文件名"), FileRules::text(record, QStringLiteral("original_name"))),
        // A numeric text counts as the list counts it.
        infoRow(QStringLiteral("大小"),
                FileRules::imageSizeText(FileRules::byteCount(record.value(QStringLiteral("file_size"))))),
        infoRow(QStringLiteral("上传时间"), FileRules::text(record, QStringLiteral("created_at"))),
    };
    const QString description = FileRules::text(record, QStringLiteral("description"));
    // The description row appears only when there is text for it; the three rows above are present
    // even when their values are empty.
    if (!description.isEmpty())
        rows << infoRow(QStringLiteral("描述"), description);
    return rows;
}

void ImageViewerPageState::ensureParts()
{
    // Parts from setParts are kept. Without a window nothing is made and m_hasParts stays false,
    // so a later call can still succeed. A host made just for this page is owned by m_host.
    if (m_hasParts || !m_window)
        return;
    m_parts = FileManagerParts::desktopIn(m_window, m_environment, m_host);
    m_hasParts = true;
}

void ImageViewerPageState::goBack()
{
    if (Navigator *navigator = m_environment ? m_environment->navigator() : nullptr)
        navigator->pop();
}

void ImageViewerPageState::setPreparingShare(bool preparing)
{
    if (m_preparingShare == preparing)
        return;
    m_preparingShare = preparing;
    emit preparingShareChanged();
}

void ImageViewerPageState::shareCurrent()
{
    runDetached(shareImage(), QStringLiteral("分享图片"));
}

// Downloads the current picture and then opens the share sheet on the local copy. The page may be
// destroyed while either step is awaited, so the coroutine holds a QPointer to it and checks that
// before touching members again.
QCoro::Task<> ImageViewerPageState::shareImage()
{
    ensureParts();
    // m_sharing turns away a second request while one is running, from the download until the
    // share sheet's call has finished.
    if (m_sharing || !m_parts.downloader || !m_parts.share || !m_parts.folder || m_records.isEmpty())
        co_return;
    QPointer<ImageViewerPageState> self(this);
    m_sharing = true;
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_sharing = false;
    });
    // The copies hold the shared parts alive if the page goes away, and keep the record chosen at
    // the start even if the user moves to another picture during the download.
    const FileManagerParts parts = m_parts;
    const QJsonObject record = current();
    // Downloaded from the server's own address, whatever the pictures load from.
    const QString address = imageAddress(record);
    try {
        const QString local =
            parts.folder->filePath(FileRules::text(record, QStringLiteral("filename")), QStringLiteral("image.jpg"));
        setPreparingShare(true);
        // Clears the flag when the download throws. On success it is already cleared before the
        // sheet opens, and this second call changes nothing because setPreparingShare ignores an
        // equal value.
        const auto fetched = qScopeGuard([self] {
            if (self)
                self->setPreparingShare(false);
        });
        co_await parts.downloader->download(QUrl(address), local);
        // Without the page the share sheet is not opened; the downloaded file stays where it was
        // written.
        if (!self)
            co_return;
        setPreparingShare(false);
        const QStringList paths{local};
        co_await parts.share->shareFiles(paths, FileRules::text(record, QStringLiteral("description")));
    } catch (const std::exception &error) {
        // Failures of both the download and the sharing arrive here. self is tested first because
        // m_environment is a member of a page that may be gone.
        if (self && m_environment && m_environment->messageBar())
            m_environment->messageBar()->show(QStringLiteral("分享失败: ") + describeFailure(error),
                                              MessageBarQueue::Tone::Error);
    }
}
