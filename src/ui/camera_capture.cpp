/*
 * Runs the camera dialog from start through preview, capture and review to one answer, a map
 * holding either the photo's path or an error text. Retaking leads from review back to preview.
 * The state owns the photo file until it is used, and deletes it on any other way out. The
 * coroutine at the end opens the dialog and turns its answer into a path, nothing or a
 * PickerError.
 */
#include "camera_capture.h"

#include "platform/file_picker.h"
#include "platform/transfer_folder.h"
#include "window_dialog_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr auto kPathKey = "path";
constexpr auto kErrorKey = "error";

} // namespace

// nextTarget reads m_folder, so m_folder must stay declared before m_target in the class.
CameraCaptureState::CameraCaptureState(QString folder, QObject *parent)
    : DialogState(nullptr, parent)
    , m_folder(std::move(folder))
    , m_target(nextTarget())
{}

CameraCaptureState::~CameraCaptureState()
{
    if (!m_kept)
        discardPhoto();
}

QUrl CameraCaptureState::photoUrl() const
{
    return m_photo.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_photo);
}

// Names already present in the folder are reported as taken, so a new capture does not aim at an
// existing file.
QString CameraCaptureState::nextTarget() const
{
    const QDir dir(m_folder);
    const QString name = QStringLiteral("photo.jpg");
    return dir.filePath(numberedFileName(
        name, [&dir](const QString &candidate) { return QFileInfo::exists(dir.filePath(candidate)); }));
}

void CameraCaptureState::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void CameraCaptureState::camerasFound(int count)
{
    // A camera count that arrives after the start phase or after the answer changes nothing.
    if (m_phase != Phase::Starting || answered())
        return;
    if (count <= 0) {
        cameraFailed(QString::fromUtf8(DesktopImagePicker::kNoCamera));
        return;
    }
    setPhase(Phase::Preview);
}

void CameraCaptureState::captureStarted()
{
    if (m_phase == Phase::Preview)
        setPhase(Phase::Capturing);
}

void CameraCaptureState::photoSaved(const QString &path)
{
    if (m_phase != Phase::Capturing || answered())
        return;
    // Only a file in the folder this dialog writes to counts as its photo.
    const QFileInfo saved(path);
    // m_photo is still unset here, so failing removes the dialog's own target and not the file at
    // a foreign path.
    if (!saved.exists() || saved.absoluteDir() != QDir(m_folder)) {
        cameraFailed(QStringLiteral("照片未能保存"));
        return;
    }
    m_photo = saved.absoluteFilePath();
    setPhase(Phase::Review);
}

void CameraCaptureState::retake()
{
    if (m_phase != Phase::Review)
        return;
    // Discarding comes first so that the old photo's name is free again when the next target is
    // chosen.
    discardPhoto();
    m_target = nextTarget();
    setPhase(Phase::Preview);
}

void CameraCaptureState::usePhoto()
{
    // If the file vanished during review, nothing is answered and the dialog stays in review.
    if (m_phase != Phase::Review || !QFileInfo::exists(m_photo))
        return;
    // Without this flag the destructor would delete the photo just handed to the caller.
    m_kept = true;
    finish(keptAnswer(m_photo));
}

void CameraCaptureState::cameraFailed(const QString &message)
{
    // A late camera error must not delete a photo that was already given out as the answer.
    if (answered())
        return;
    discardPhoto();
    finish(failedAnswer(message.isEmpty() ? QStringLiteral("摄像头出错") : message));
}

void CameraCaptureState::discardPhoto()
{
    if (!m_photo.isEmpty())
        QFile::remove(m_photo);
    // A capture still being written when the dialog goes leaves its target behind.
    if (m_phase == Phase::Capturing)
        QFile::remove(m_target);
    // Clearing the path keeps a later call, such as the destructor's, from removing that file
    // again.
    m_photo.clear();
}

QVariant CameraCaptureState::keptAnswer(const QString &path)
{
    return QVariantMap{{QString::fromLatin1(kPathKey), path}};
}

QVariant CameraCaptureState::failedAnswer(const QString &message)
{
    return QVariantMap{{QString::fromLatin1(kErrorKey), message}};
}

WindowPhotoCamera::WindowPhotoCamera(WindowDialogHost *host)
    : m_host(host)
{}

QCoro::Task<std::optional<QString>> WindowPhotoCamera::capturePhoto(QString folder)
{
    if (!m_host || !m_host->canOpen())
        throw PickerError(QString::fromUtf8(DesktopImagePicker::kNoCamera));
    auto state = std::make_unique<CameraCaptureState>(std::move(folder));
    std::optional<QVariant> answer;
    // Dialog errors are rethrown as PickerError, the type this method also uses for camera
    // failures.
    try {
        QCoro::Task<std::optional<QVariant>> shown =
            m_host->open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/ui/CameraCaptureDialog.qml")),
                         QStringLiteral("dialog"), std::move(state));
        answer = co_await std::move(shown);
    } catch (const DialogError &error) {
        throw PickerError(QString::fromUtf8(error.what()));
    }
    // No answer means the dialog closed with neither a photo nor an error.
    if (!answer)
        co_return std::nullopt;
    const QVariantMap map = answer->toMap();
    if (map.contains(QString::fromLatin1(kErrorKey)))
        throw PickerError(map.value(QString::fromLatin1(kErrorKey)).toString());
    co_return map.value(QString::fromLatin1(kPathKey)).toString();
}
