// The image picker: the library is a file dialog for pictures; without
// limits the chosen files are handed on as they are, with limits each is
// turned upright, scaled down (never up) and re-encoded into the transfer
// folder, a photo too large to decode whole included; a photo comes from
// the camera into the transfer folder and is fitted the same way, and without
// a camera the picker fails by its message.

#include "await_task.h"
#include "fakes.h"
#include "platform/image_picker.h"
#include "platform/transfer_folder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A JPEG whose EXIF data says "turn it a quarter to the right" (orientation 6).
QByteArray withOrientation6(const QByteArray &jpeg)
{
    // The lengths are given explicitly because these literals contain zero bytes, at which a
    // QByteArray made without a length would stop.
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2)
                            + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray(4, '\0');
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker. Here the TIFF part has
    // 26 bytes and the Exif prefix 6, so the length is 32 + 2 = 34, written high byte first.
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment += app1;
    QByteArray bytes = jpeg;
    // The first two bytes of a JPEG are its start marker; the segment goes straight after them,
    // ahead of everything else.
    bytes.insert(2, segment);
    return bytes;
}

// A camera whose photo, refusal or failure the test scripts; it records the folders it was asked to write to.
class ScriptedCamera final : public PhotoCamera
{
public:
    // Has to be set before a photo is asked for, as calling an empty function throws. Giving
    // nothing back means no photo was taken; throwing means the camera failed.
    std::function<std::optional<QString>(const QString &folder)> take;
    QStringList folders;

    QCoro::Task<std::optional<QString>> capturePhoto(QString folder) override
    {
        // Noted before take runs, so a capture that throws is recorded too.
        folders << folder;
        co_return take(folder);
    }
};

} // namespace

// A fake file picker supplies the paths a user would choose and a scripted camera writes its photo
// where it is told. The tests then look at the names, sizes, formats and files that come out, with
// source pictures and transfer folder both inside one temporary folder.
class TestImagePicker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<FakeFilePicker> m_files;
    std::shared_ptr<TransferFolder> m_folder;

    // Gives the path of the written picture, or an empty one when writing failed. Ask for "turned"
    // with JPEG only, since it inserts a JPEG segment.
    QString writeImage(const QString &name, const QSize &size, const char *format, bool transparent = false,
                       bool turned = false)
    {
        QImage image(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(transparent ? QColor(0, 128, 255, 100) : QColor(0, 128, 255));
        QByteArray bytes;
        // The picture is encoded in memory first, so that the orientation can be put into its
        // bytes before they reach the disk.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        if (turned)
            bytes = withOrientation6(bytes);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    QString transfers() const { return m_dir.filePath(QStringLiteral("transfers")); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_files = std::make_shared<FakeFilePicker>();
        m_folder = std::make_shared<TransferFolder>(transfers());
    }

    // The decoding limit holds for the whole process, so the low one set by a test must not reach
    // the next. Here it is put back even when that test fails halfway.
    void cleanup() { QImageReader::setAllocationLimit(256); }

    void theLibraryIsAFileDialogForPictures()
    {
        DesktopImagePicker picker(m_files, m_folder);
        const QString a = writeImage(QStringLiteral("a.png"), {10, 10}, "png");
        const QString b = writeImage(QStringLiteral("照片 b.jpg"), {10, 10}, "jpeg");
        // Each entry of openAnswers is the list of files one dialog returns.
        m_files->openAnswers << QStringList{a, b};
        const QList<PickedImage> picked = awaitTask(picker.pickFromLibrary(true, std::nullopt));
        // Without limits: the files themselves, unchanged.
        QCOMPARE(picked, (QList<PickedImage>{{QStringLiteral("a.png"), a}, {QStringLiteral("照片 b.jpg"), b}}));
        QCOMPARE(m_files->openRequests.size(), 1);
        QVERIFY(m_files->openRequests.at(0).multiple);
        const QString filter = m_files->openRequests.at(0).nameFilters.value(0);
        QVERIFY(filter.startsWith(QStringLiteral("图片 (")));
        QVERIFY(filter.contains(QLatin1String("*.jpeg")) && filter.contains(QLatin1String("*.png")));
        // With nothing to re-encode, the transfer folder is not even created.
        QVERIFY(!QFileInfo::exists(transfers()));
    }

    void aCancelledDialogPicksNothing()
    {
        DesktopImagePicker picker(m_files, m_folder);
        // No answer is queued for the dialog. The result is an empty list and not a PickerError,
        // although limits are given.
        QVERIFY(awaitTask(picker.pickFromLibrary(false, ImageLimits{100, 100, 80})).isEmpty());
        QVERIFY(!m_files->openRequests.at(0).multiple);
    }

    void withLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QByteArray>("expectedFormat");
        // Width is the tighter side: 1920 / 4000 = 0.48, and 3000 × 0.48 = 1440.
        QTest::newRow("large photo scaled down") << "IMG_1.jpg" << QSize(4000, 3000) << QByteArray("jpeg") << false
                                                 << false << QSize(1920, 1440) << "IMG_1.jpg" << QByteArray("jpeg");
        // Both sides are within 1920 already, so the size stays. The name still changes, because a
        // re-encoded JPEG gets the suffix .jpg.
        QTest::newRow("small picture never scaled up") << "small.jpeg" << QSize(800, 600) << QByteArray("jpeg") << false
                                                       << false << QSize(800, 600) << "small.jpg" << QByteArray("jpeg");
        // One long side is enough to shrink both: 1920 / 3000 = 0.64, which makes the height of
        // 100 into 64. The suffix follows the new format.
        QTest::newRow("opaque PNG becomes JPEG") << "shot.png" << QSize(3000, 100) << QByteArray("png") << false
                                                 << false << QSize(1920, 64) << "shot.jpg" << QByteArray("jpeg");
        // JPEG has no alpha channel, so a picture with transparency keeps its format and its name
        // while it is scaled.
        QTest::newRow("transparent PNG stays PNG") << "logo.png" << QSize(2000, 2000) << QByteArray("png") << true
                                                   << false << QSize(1920, 1920) << "logo.png" << QByteArray("png");
        // Stored as 4000 × 2000, it stands upright at 2000 × 4000, and 0.48 of that is 960 × 1920.
        // QImageReader::size() does not apply an orientation, so the written pixels themselves
        // must have been turned.
        QTest::newRow("EXIF orientation turns it upright")
            << "turned.jpg" << QSize(4000, 2000) << QByteArray("jpeg") << false << true << QSize(960, 1920)
            << "turned.jpg" << QByteArray("jpeg");
    }

    void withLimits()
    {
        QFETCH(QString, name);
        QFETCH(QSize, stored);
        QFETCH(QByteArray, format);
        QFETCH(bool, transparent);
        QFETCH(bool, turned);
        QFETCH(QSize, expected);
        QFETCH(QString, expectedName);
        QFETCH(QByteArray, expectedFormat);
        const QString source = writeImage(name, stored, format.constData(), transparent, turned);
        // The bytes are read before the picking, to be compared with the file afterwards.
        const QByteArray before = [&] {
            QFile file(source);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        m_files->openAnswers << QStringList{source};
        DesktopImagePicker picker(m_files, m_folder);
        const QList<PickedImage> picked = awaitTask(picker.pickFromLibrary(false, ImageLimits{1920, 1920, 85}));
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.at(0).name, expectedName);
        QCOMPARE(QFileInfo(picked.at(0).path).absolutePath(), m_folder->path());
        QImageReader reader(picked.at(0).path);
        QCOMPARE(reader.format(), expectedFormat);
        QCOMPARE(reader.size(), expected);
        // Of these bits none may be set: the copy is not executable for its owner and not readable
        // for group or others.
        QCOMPARE(QFileInfo(picked.at(0).path).permissions() & (QFile::ExeOwner | QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // The original is left as it was.
        QFile original(source);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
    }

    void twoPicturesOfOneBaseNameKeepBoth()
    {
        // Both pictures are opaque, so both become JPEG and want the name IMG.jpg. The first in
        // the list gets it and the second is numbered.
        const QString first = writeImage(QStringLiteral("IMG.png"), {10, 10}, "png");
        const QString second = writeImage(QStringLiteral("IMG.jpeg"), {10, 10}, "jpeg");
        m_files->openAnswers << QStringList{first, second};
        DesktopImagePicker picker(m_files, m_folder);
        const QList<PickedImage> picked = awaitTask(picker.pickFromLibrary(true, ImageLimits{100, 100, 85}));
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked.at(0).name, QStringLiteral("IMG.jpg"));
        QCOMPARE(picked.at(1).name, QStringLiteral("IMG (2).jpg"));
    }

    // One of several that cannot be read fails the picking, and the copies
    // fitted before it do not stay in the transfer folder.
    void aPictureThatCannotBeReadLeavesNoCopies()
    {
        const QString first = writeImage(QStringLiteral("a.png"), {10, 10}, "png");
        QFile text(m_dir.filePath(QStringLiteral("notes.jpg")));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
        text.close();
        // The readable picture comes first, so a copy of it has already been made when the second
        // one fails.
        m_files->openAnswers << QStringList{first, text.fileName()};
        DesktopImagePicker picker(m_files, m_folder);
        // The whole picking fails; the caller does not get a shorter list.
        QVERIFY_THROWS_EXCEPTION(PickerError, awaitTask(picker.pickFromLibrary(true, ImageLimits{100, 100, 85})));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList());
    }

    // With Qt's decoding limit set to 4 MiB, a 3000 × 3000 photo (36 MB
    // decoded) cannot be read whole; fitted to 480 × 480 it is read at that size.
    void aHugePhotoIsNeverDecodedWhole()
    {
        const QString source = writeImage(QStringLiteral("huge.jpg"), {3000, 3000}, "jpeg");
        QImageReader::setAllocationLimit(4);
        // Shows that the limit really bites. Without this check the test could pass even if the
        // photo had been decoded whole.
        QVERIFY(QImageReader(source).read().isNull());
        // At four bytes a pixel the fitted picture needs 480 × 480 × 4 = 921,600 bytes, well under
        // the limit, against 36,000,000 for the full one.
        PickedImage picked = fitImage(source, ImageLimits{480, 480, 85}, *m_folder);
        QCOMPARE(QImageReader(picked.path).size(), QSize(480, 480));
    }

    void failuresDescribeThemselvesByTheirMessage_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a picture") << "text"
                                       << "无法读取图片: notes.jpg";
        // Neither the picker nor the run has a camera in this row, so the failure comes before any
        // photo is tried.
        QTest::newRow("the camera") << "camera"
                                    << "没有可用的摄像头";
    }

    void photosComeFromTheCameraIntoTheTransferFolder_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::newRow("unchanged") << false;
        QTest::newRow("fitted") << true;
    }

    void photosComeFromTheCameraIntoTheTransferFolder()
    {
        QFETCH(bool, limited);
        auto camera = std::make_shared<ScriptedCamera>();
        // Stands for a camera that saves into the folder it is given. Saving does not create
        // folders, so the picker must have made the transfer folder beforehand; otherwise no photo
        // comes back and the test fails.
        camera->take = [this](const QString &folder) -> std::optional<QString> {
            QImage photo(QSize(400, 300), QImage::Format_RGB32);
            photo.fill(Qt::darkGreen);
            const QString path = QDir(folder).filePath(QStringLiteral("photo.jpg"));
            return photo.save(path, "jpeg") ? std::optional(path) : std::nullopt;
        };
        DesktopImagePicker picker(m_files, m_folder, camera);
        const std::optional<ImageLimits> limits =
            limited ? std::optional(ImageLimits{200, 200, 80}) : std::optional<ImageLimits>();
        const std::optional<PickedImage> photo = awaitTask(picker.takePhoto(limits));
        QVERIFY(photo);
        QCOMPARE(camera->folders, QStringList{m_folder->path()});
        QCOMPARE(QFileInfo(photo->path).absolutePath(), QFileInfo(m_folder->path()).absoluteFilePath());
        QCOMPARE(QFileInfo(photo->path).fileName(), photo->name);
        // Fitted into 200 × 200, the photo is halved: 400 × 300 becomes 200 × 150.
        QCOMPARE(QImageReader(photo->path).size(), limited ? QSize(200, 150) : QSize(400, 300));
        // Only the photo handed on is left: the camera's file went once it was fitted.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{photo->name});
    }

    void noPhotoTakenGivesNone()
    {
        auto camera = std::make_shared<ScriptedCamera>();
        camera->take = [](const QString &) { return std::nullopt; };
        DesktopImagePicker picker(m_files, m_folder, camera);
        // Having no photo is an ordinary outcome and not a failure, and with limits given nothing
        // may try to fit the absent file.
        QCOMPARE(awaitTask(picker.takePhoto(ImageLimits{200, 200, 80})), std::optional<PickedImage>());
    }

    void theRunsCameraServesPickersMadeWithoutOne()
    {
        auto camera = std::make_shared<ScriptedCamera>();
        camera->take = [](const QString &) -> std::optional<QString> {
            throw PickerError(QStringLiteral("摄像头被占用"));
        };
        // Set for the whole process, and before the picker is made, which is given no camera of
        // its own.
        PhotoCamera::setRunCamera(camera);
        DesktopImagePicker picker(m_files, m_folder);
        // The camera's own PickerError reaches the caller of takePhoto().
        QVERIFY_THROWS_EXCEPTION(PickerError, awaitTask(picker.takePhoto(std::nullopt)));
        // Taken back because the setting outlasts this test, and the camera row of the failure
        // test further down expects that there is none.
        PhotoCamera::setRunCamera(nullptr);
        QCOMPARE(camera->folders.size(), 1);
    }

    void failuresDescribeThemselvesByTheirMessage()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        DesktopImagePicker picker(m_files, m_folder);
        try {
            // Each row runs one of the two branches, and both must end in the handler below. The
            // QFAIL after them is reached only when nothing was thrown.
            if (what == QLatin1String("camera")) {
                awaitTask(picker.takePhoto(ImageLimits{1920, 1920, 85}));
            } else {
                QFile notes(m_dir.filePath(QStringLiteral("notes.jpg")));
                QVERIFY(notes.open(QIODevice::WriteOnly));
                notes.write("not a picture");
                // Closed before the picking, so that the text is on disk when the picker reads it.
                notes.close();
                m_files->openAnswers << QStringList{notes.fileName()};
                // The limits matter here: without them the file would be handed on as it is, with
                // no attempt to read it as a picture.
                awaitTask(picker.pickFromLibrary(false, ImageLimits{100, 100, 85}));
            }
            QFAIL("no failure");
        } catch (const PickerError &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }
};

QTEST_GUILESS_MAIN(TestImagePicker)
#include "tst_image_picker.moc"
