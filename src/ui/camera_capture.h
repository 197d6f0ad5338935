#pragma once

#include "dialog_state.h"
#include "platform/image_picker.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class WindowDialogHost;

// The capture dialog: the camera's preview until "拍摄", then the photo with
// "重拍" and "使用照片"; "取消" at any time. Its answer is the kept photo's
// path, or the camera's failure. A photo not kept is deleted.
class CameraCaptureState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window's camera")
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString photoTarget READ photoTarget NOTIFY phaseChanged)
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY phaseChanged)

public:
    enum class Phase {
        Starting,  // waiting for the view to say whether there is a camera
        Preview,   // the camera shows; "拍摄" takes a photo
        Capturing, // the photo is being written
        Review,    // the photo shows; "重拍" or "使用照片"
    };
    Q_ENUM(Phase)

    explicit CameraCaptureState(QString folder, QObject *parent = nullptr);
    ~CameraCaptureState() override;

    Phase phase() const { return m_phase; }
    // Where the next photo is written: a new name in the folder.
    QString photoTarget() const { return m_target; }
    QUrl photoUrl() const;

    // From the view: how many cameras the desktop has.
    Q_INVOKABLE void camerasFound(int count);
    // "拍摄" was pressed and the camera began writing the photo.
    Q_INVOKABLE void captureStarted();
    // The camera wrote the photo at `path`.
    Q_INVOKABLE void photoSaved(const QString &path);
    Q_INVOKABLE void retake();
    Q_INVOKABLE void usePhoto();
    // The camera or the capture failed with `message`.
    Q_INVOKABLE void cameraFailed(const QString &message);

    // The answer's forms.
    static QVariant keptAnswer(const QString &path);
    static QVariant failedAnswer(const QString &message);

signals:
    void phaseChanged();

private:
    void setPhase(Phase phase);
    void discardPhoto();
    QString nextTarget() const;

    QString m_folder;
    Phase m_phase = Phase::Starting;
    QString m_target;
    QString m_photo;
    bool m_kept = false;
};

// The camera as a dialog of the application window (Qt Multimedia, loaded
// only when the dialog first opens).
class WindowPhotoCamera final : public PhotoCamera
{
public:
    explicit WindowPhotoCamera(WindowDialogHost *host);
    QCoro::Task<std::optional<QString>> capturePhoto(QString folder) override;

private:
    WindowDialogHost *m_host;
};
