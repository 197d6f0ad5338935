// The camera's capture dialog: its state from preview to a kept photo, a
// retake and a dialog given up deleting what was not kept, failures as the
// answer; and the window's dialog itself on a machine without a camera,
// where taking a photo fails with "没有可用的摄像头".

#include "await_task.h"
#include "platform/file_picker.h"
#include "qml_test_support.h"
#include "ui/camera_capture.h"
#include "ui/window_dialog_host.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Phase = CameraCaptureState::Phase;

namespace {

// What the camera does when "拍摄" is pressed: writes the photo where it was told.
bool writePhoto(const QString &path)
{
    // A real, small image. The format is named in save(), so it does not depend on the file name's
    // ending; a failed write returns false and fails the caller's check.
    QImage photo(QSize(64, 48), QImage::Format_RGB32);
    photo.fill(Qt::blue);
    return photo.save(path, "jpeg");
}

// Empty in two cases: no answer yet, and answered without a value. A test that expects the second
// must check answered() as well.
std::optional<QVariant> answerOf(const CameraCaptureState &state)
{
    return state.answer()->done() ? state.answer()->result() : std::nullopt;
}

} // namespace

// Most tests play the camera themselves: they report cameras, a started capture and a saved photo
// to a CameraCaptureState, then look at its phase, its answer and the files left in the shared
// folder. The last two go through WindowPhotoCamera and a dialog host instead.
class TestCameraCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QStringList photos() const { return QDir(m_dir.path()).entryList(QDir::Files); }

    // A state taken to its review phase with a photo written.
    void shoot(CameraCaptureState &state)
    {
        // Needs a state in its preview phase, since a capture started earlier is ignored. The path
        // reported as saved has to be the state's own photoTarget(); another one counts as a
        // failure, as the "elsewhere" row shows.
        state.captureStarted();
        QCOMPARE(state.phase(), Phase::Capturing);
        QVERIFY(writePhoto(state.photoTarget()));
        state.photoSaved(state.photoTarget());
        QCOMPARE(state.phase(), Phase::Review);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QmlTestSupport::registerModule();
    }

    void init()
    {
        // The folder is shared by all tests, which compare its whole file list, so a leftover
        // photo would fail the next one.
        for (const QString &name : photos())
            QFile::remove(m_dir.filePath(name));
    }

    void aKeptPhotoIsTheAnswer()
    {
        // Lives outside the inner block so that the folder can be checked once the state is
        // destroyed: its destruction must not take the kept photo along.
        QString kept;
        {
            CameraCaptureState state(m_dir.path());
            QCOMPARE(state.phase(), Phase::Starting);
            state.captureStarted(); // nothing to shoot with yet
            QCOMPARE(state.phase(), Phase::Starting);
            state.camerasFound(1);
            QCOMPARE(state.phase(), Phase::Preview);
            QCOMPARE(QFileInfo(state.photoTarget()).absolutePath(), QDir(m_dir.path()).absolutePath());
            shoot(state);
            QCOMPARE(state.photoUrl(), QUrl::fromLocalFile(state.photoTarget()));

            // A retake deletes the first photo and writes the next one under a new name.
            const QString first = state.photoTarget();
            // The old path is saved beforehand because photoTarget() changes with the retake.
            state.retake();
            QCOMPARE(state.phase(), Phase::Preview);
            QVERIFY(!QFile::exists(first));
            QVERIFY(state.photoUrl().isEmpty());
            shoot(state);
            kept = state.photoTarget();
            state.usePhoto();
            QCOMPARE(answerOf(state), std::optional(CameraCaptureState::keptAnswer(kept)));
        }
        // Exactly one file: the second photo is still there, and the first did not come back.
        QCOMPARE(photos(), QStringList{QFileInfo(kept).fileName()});
    }

    void aPhotoNotKeptIsDeleted_data()
    {
        QTest::addColumn<bool>("reviewing");
        QTest::newRow("given up at the review") << true;
        QTest::newRow("given up while it was written") << false;
    }

    void aPhotoNotKeptIsDeleted()
    {
        QFETCH(bool, reviewing);
        {
            CameraCaptureState state(m_dir.path());
            // Two cameras lead to the preview just as one does.
            state.camerasFound(2);
            if (reviewing) {
                shoot(state);
            } else {
                // The file is already on disk, but photoSaved() has not been called, so the state
                // must delete its target without having been told that it exists.
                state.captureStarted();
                QVERIFY(writePhoto(state.photoTarget()));
            }
            state.dismiss();
            // Checked apart from the answer, as answerOf() is also empty for a state that is still
            // waiting.
            QVERIFY(state.answered());
            QCOMPARE(answerOf(state), std::optional<QVariant>());
        }
        // Looked at after the block, so the photo may go at the dismissal or when the state is
        // destroyed.
        QCOMPARE(photos(), QStringList());
    }

    void failuresAreTheAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("no camera") << "none" << QString::fromUtf8(DesktopImagePicker::kNoCamera);
        QTest::newRow("camera error") << "error"
                                      << "Camera is in use";
        QTest::newRow("camera error without text") << "silent"
                                                   << "摄像头出错";
        QTest::newRow("photo written elsewhere") << "elsewhere"
                                                 << "照片未能保存";
    }

    // In the "error" row the message is both what the camera reports and what is expected; in the
    // "silent" row the camera reports an empty text and the state has to supply the message. With
    // no camera the failure comes straight from the starting phase.
    void failuresAreTheAnswer()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        CameraCaptureState state(m_dir.path());
        if (how == QLatin1String("none")) {
            state.camerasFound(0);
        } else {
            state.camerasFound(1);
            state.captureStarted();
            if (how == QLatin1String("error"))
                state.cameraFailed(message);
            else if (how == QLatin1String("silent"))
                state.cameraFailed(QString());
            else
                state.photoSaved(QStringLiteral("/tmp/somewhere-else.jpg"));
        }
        QCOMPARE(answerOf(state), std::optional(CameraCaptureState::failedAnswer(message)));
        // Once answered, nothing else counts.
        state.camerasFound(1);
        // A late report would otherwise move the phase: a found camera from Starting to Preview, a
        // saved photo from Capturing to Review. Each row must stay in the phase in which it was
        // answered.
        state.photoSaved(state.photoTarget());
        QCOMPARE(state.phase(), how == QLatin1String("none") ? Phase::Starting : Phase::Capturing);
    }

    void withoutACameraTheWindowsDialogFails()
    {
        // Device nodes are neither plain files nor folders, so QDir lists them only with the
        // System filter. With a camera the dialog would go on to its preview instead of failing by
        // itself.
        if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
            QSKIP("this machine has a camera");
        QmlTestSupport::installWarningCollector();
        QmlTestSupport::warnings().clear();
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window =
            QmlTestSupport::createWindow(engine, "import QtQuick\nWindow { width: 800; height: 700; visible: true }");
        QVERIFY(window);
        WindowDialogHost host;
        host.setWindow(window.get());
        // QPointers turn null when their object is destroyed, which is how the test sees that the
        // dialog is gone.
        QList<QPointer<QObject>> dialogs;
        host.setDialogObserver([&dialogs](QObject *dialog) { dialogs << dialog; });

        WindowPhotoCamera camera(&host);
        // The failure comes out of awaitTask() as an exception; getting past that call means no
        // error was raised.
        try {
            awaitTask(camera.capturePhoto(m_dir.path()));
            QFAIL("a photo without a camera");
        } catch (const PickerError &error) {
            QCOMPARE(error.message(), QString::fromUtf8(DesktopImagePicker::kNoCamera));
        }
        QCOMPARE(dialogs.size(), 1);
        // Polled, because the dialog need not be deleted yet when the error arrives.
        QTRY_VERIFY(dialogs.constFirst().isNull());
        QCOMPARE(photos(), QStringList());
        // Copied, and the collector removed, before the check: a failing QVERIFY2 returns at once
        // and would leave the collector installed.
        const QStringList warnings = QmlTestSupport::warnings();
        QmlTestSupport::removeWarningCollector();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void withoutAWindowThereIsNoCamera()
    {
        // The host gets no window, so there is nowhere to show a dialog; the call must end in an
        // error instead of waiting for an answer.
        WindowDialogHost host;
        WindowPhotoCamera camera(&host);
        QVERIFY_THROWS_EXCEPTION(PickerError, awaitTask(camera.capturePhoto(m_dir.path())));
    }
};

QTEST_MAIN(TestCameraCapture)
#include "tst_camera_capture.moc"
