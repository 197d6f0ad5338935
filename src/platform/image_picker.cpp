/*
 * Lets the user choose pictures through a file dialog or take one with a camera, and fits them to
 * size limits when there are any. Both ways go through fitImage, which writes a scaled copy into
 * the transfer folder; without limits the chosen file is handed on as it is. Errors of the
 * transfer folder are turned into PickerError on the way out. The run's camera is one slot shared
 * by the whole process.
 */
#include "image_picker.h"

#include "file_picker.h"
#include "transfer_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSize>

namespace {

// The size that fits `size` within the limits, never larger than it.
QSize fittedSize(const QSize &size, const ImageLimits &limits)
{
    // The smaller factor wins, so both sides fit. For 4000 × 3000 within 1000 × 1000 the factors
    // are 0.25 and 0.33, which gives 1000 × 750.
    double scale = 1.0;
    if (limits.maxWidth > 0 && size.width() > limits.maxWidth)
        scale = std::min(scale, double(limits.maxWidth) / size.width());
    if (limits.maxHeight > 0 && size.height() > limits.maxHeight)
        scale = std::min(scale, double(limits.maxHeight) / size.height());
    if (scale >= 1.0)
        return size;
    // Fractions are cut off, which keeps the result within the limits. A side that would become 0
    // is held at 1: 10000 × 3 at a width of 1000 gives 1000 × 1.
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

// An alpha channel alone is not enough: a picture whose pixels are all opaque can still become a
// JPEG.
bool isTransparent(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    // One known layout lets each line be read as QRgb values.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 255)
                return true;
        }
    }
    return false;
}

} // namespace

PickedImage fitImage(const QString &path, const ImageLimits &limits, TransferFolder &folder)
{
    const QFileInfo source(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Asks for the size without decoding the pixels; an unreadable file fails here.
    const QSize stored = reader.size();
    if (!stored.isValid())
        throw PickerError(QStringLiteral("无法读取图片: ") + source.fileName());
    // The limits hold for the upright picture; the reader scales before it turns it.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // For 4000 × 3000 stored sideways, upright is 3000 × 4000. Limits of 1000 × 1000 make the
    // target 750 × 1000, and the reader is told 1000 × 750.
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize target = fittedSize(upright, limits);
    if (target != upright)
        reader.setScaledSize(turned ? target.transposed() : target);
    const QImage image = reader.read();
    if (image.isNull())
        throw PickerError(QStringLiteral("无法读取图片: ") + source.fileName());

    const bool png = isTransparent(image);
    const QString dir = folder.path();
    const QString wanted = localFileName(source.completeBaseName(), QStringLiteral("image"))
                           + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    const QString name = numberedFileName(
        wanted, [&dir](const QString &candidate) { return QFileInfo::exists(QDir(dir).filePath(candidate)); });
    // QSaveFile puts the picture under its name only at commit, so a failure before that leaves no
    // half-written copy.
    QSaveFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        throw PickerError(QStringLiteral("无法保存图片: ") + name);
    QImageWriter writer(&file, png ? "png" : "jpeg");
    if (!png)
        writer.setQuality(std::clamp(limits.quality, 0, 100));
    // JPEG has no alpha, hence RGB32. The permissions are set before commit, so the file appears
    // under its name already limited to its owner.
    if (!writer.write(png ? image : image.convertToFormat(QImage::Format_RGB32))
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.commit())
        throw PickerError(QStringLiteral("无法保存图片: ") + name);
    return {name, file.fileName()};
}

namespace {
std::shared_ptr<PhotoCamera> &runCameraSlot()
{
    static std::shared_ptr<PhotoCamera> slot;
    return slot;
}
} // namespace

std::shared_ptr<PhotoCamera> PhotoCamera::runCamera()
{
    return runCameraSlot();
}

void PhotoCamera::setRunCamera(std::shared_ptr<PhotoCamera> camera)
{
    runCameraSlot() = std::move(camera);
}

DesktopImagePicker::DesktopImagePicker(std::shared_ptr<FilePicker> files, std::shared_ptr<TransferFolder> folder,
                                       std::shared_ptr<PhotoCamera> camera)
    : m_files(std::move(files))
    , m_folder(std::move(folder))
    , m_camera(std::move(camera))
{}

QString DesktopImagePicker::libraryNameFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("图片 (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QList<PickedImage>> DesktopImagePicker::pickFromLibrary(bool multiple, std::optional<ImageLimits> limits)
{
    // Copies of the shared pointers keep both objects alive while the dialog is open, even if the
    // picker itself goes away.
    const std::shared_ptr<FilePicker> files = m_files;
    const std::shared_ptr<TransferFolder> folder = m_folder;
    OpenFilesRequest request{QStringLiteral("选择图片"), {libraryNameFilter()}, multiple};
    const QStringList paths = co_await files->openFiles(std::move(request));
    QList<PickedImage> pictures;
    for (const QString &path : paths) {
        if (limits) {
            try {
                pictures << fitImage(path, *limits, *folder);
            } catch (const std::exception &error) {
                // None is handed on: the copies fitted so far are not left behind.
                for (const PickedImage &fitted : std::as_const(pictures))
                    folder->removeCopy(fitted.path);
                // Callers expect PickerError alone, so a folder error is converted and a
                // PickerError passes on unchanged.
                if (dynamic_cast<const TransferFolderError *>(&error))
                    throw PickerError(QString::fromUtf8(error.what()));
                throw;
            }
        } else {
            pictures << PickedImage{QFileInfo(path).fileName(), path};
        }
    }
    co_return pictures;
}

QCoro::Task<std::optional<PickedImage>> DesktopImagePicker::takePhoto(std::optional<ImageLimits> limits)
{
    // The run's camera is looked up at each photo, so one set after this picker was built is still
    // found.
    const std::shared_ptr<PhotoCamera> camera = m_camera ? m_camera : PhotoCamera::runCamera();
    const std::shared_ptr<TransferFolder> folder = m_folder;
    if (!camera)
        throw PickerError(QString::fromUtf8(kNoCamera));
    QString into;
    try {
        // The folder is asked for before the camera starts, so a folder error comes before any
        // photo is taken.
        into = folder->path();
    } catch (const TransferFolderError &error) {
        throw PickerError(QString::fromUtf8(error.what()));
    }
    const std::optional<QString> photo = co_await camera->capturePhoto(into);
    if (!photo)
        co_return std::nullopt;
    if (!limits)
        co_return PickedImage{QFileInfo(*photo).fileName(), *photo};
    try {
        PickedImage fitted = fitImage(*photo, *limits, *folder);
        // The camera's own file is not needed beside its fitted copy.
        if (QFileInfo(fitted.path) != QFileInfo(*photo))
            QFile::remove(*photo);
        co_return fitted;
    } catch (const TransferFolderError &error) {
        throw PickerError(QString::fromUtf8(error.what()));
    }
}
