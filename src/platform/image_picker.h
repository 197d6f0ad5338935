#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FilePicker;
class TransferFolder;

// How a picked picture is fitted: scaled down (never up) to lie within
// maxWidth × maxHeight (0: no bound on that side) and re-encoded at
// `quality` (0 to 100).
struct ImageLimits
{
    int maxWidth = 0;
    int maxHeight = 0;
    int quality = 100;
};

struct PickedImage
{
    QString name; // the file name shown and sent
    QString path; // the local file
    bool operator==(const PickedImage &) const = default;
};

// Pictures from the picture library or the camera. Without limits a
// picture is handed on unchanged; with limits it is a new file in the
// transfer folder. Failures are PickerErrors (file_picker.h).
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // One or several pictures, in the order chosen; empty when cancelled.
    virtual QCoro::Task<QList<PickedImage>> pickFromLibrary(bool multiple, std::optional<ImageLimits> limits) = 0;
    // One photo; none when no photo was taken.
    virtual QCoro::Task<std::optional<PickedImage>> takePhoto(std::optional<ImageLimits> limits) = 0;
};

// A camera that takes one photo into a folder: the path of the photo the
// user kept, none when they gave up. No camera, or one that fails, is a
// PickerError ("没有可用的摄像头" or the camera's own text).
class PhotoCamera
{
public:
    virtual ~PhotoCamera() = default;
    virtual QCoro::Task<std::optional<QString>> capturePhoto(QString folder) = 0;

    // The run's camera, which main sets once the window is there; none: no camera.
    static std::shared_ptr<PhotoCamera> runCamera();
    static void setRunCamera(std::shared_ptr<PhotoCamera> camera);
};

// The desktop's library is a file dialog for pictures; a photo comes from
// the camera it is given, or else the run's camera, into the transfer folder.
class DesktopImagePicker final : public ImagePicker
{
public:
    DesktopImagePicker(std::shared_ptr<FilePicker> files, std::shared_ptr<TransferFolder> folder,
                       std::shared_ptr<PhotoCamera> camera = {});

    QCoro::Task<QList<PickedImage>> pickFromLibrary(bool multiple, std::optional<ImageLimits> limits) override;
    QCoro::Task<std::optional<PickedImage>> takePhoto(std::optional<ImageLimits> limits) override;

    static constexpr auto kNoCamera = "没有可用的摄像头";
    // "图片 (*.png *.jpg ...)": the formats this machine can read.
    static QString libraryNameFilter();

private:
    std::shared_ptr<FilePicker> m_files;
    std::shared_ptr<TransferFolder> m_folder;
    std::shared_ptr<PhotoCamera> m_camera;
};

// The picture at `path` fitted to `limits` into `folder` under its own base
// name: turned upright by its EXIF orientation, decoded at the fitted size
// where the format allows (so a huge photo is never decoded whole), written
// as JPEG at the limits' quality, or as PNG when it is transparent. Throws
// PickerError when it cannot be read or written.
PickedImage fitImage(const QString &path, const ImageLimits &limits, TransferFolder &folder);
