#pragma once

#include "platform/app_lifecycle_source.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/downloader.h"
#include "platform/file_picker.h"
#include "platform/haptics.h"
#include "platform/image_picker.h"
#include "platform/preference_store.h"
#include "platform/url_opener.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUrl>

// A clock the test moves by hand.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(qint64 msecs = 1'700'000'000'000, qint64 extraMicros = 0)
        : m_micros(msecs * 1000 + extraMicros)
    {}
    qint64 currentMSecsSinceEpoch() const override { return m_micros / 1000; }
    qint64 currentUSecsSinceEpoch() const override { return m_micros; }
    void setMSecsSinceEpoch(qint64 msecs) { m_micros = msecs * 1000; }
    void setUSecsSinceEpoch(qint64 micros) { m_micros = micros; }
    void advance(qint64 msecs) { m_micros += msecs * 1000; }

private:
    qint64 m_micros;
};

class MemoryPreferenceStore final : public PreferenceStore
{
public:
    std::optional<QString> value(const QString &key) const override
    {
        if (!m_values.contains(key))
            return std::nullopt;
        return m_values.value(key);
    }
    void setValue(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

    QMap<QString, QString> m_values;
};

// An in-memory credential store that can be told to fail each kind of call.
class FakeCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<ReadResult> read(QString key) override
    {
        calls << QStringLiteral("read:") + key;
        if (!failReadWith.isEmpty())
            co_return ReadResult{ReadResult::Status::Failed, {}, failReadWith};
        if (!entries.contains(key))
            co_return ReadResult{ReadResult::Status::Absent, {}, {}};
        co_return ReadResult{ReadResult::Status::Found, entries.value(key), {}};
    }
    QCoro::Task<WriteResult> write(QString key, QString value) override
    {
        calls << QStringLiteral("write:") + key;
        if (!failWriteWith.isEmpty())
            co_return WriteResult{failWriteWith};
        entries.insert(key, value);
        co_return WriteResult{};
    }
    QCoro::Task<WriteResult> remove(QString key) override
    {
        calls << QStringLiteral("remove:") + key;
        if (!failRemoveWith.isEmpty())
            co_return WriteResult{failRemoveWith};
        entries.remove(key);
        co_return WriteResult{};
    }

    QMap<QString, QString> entries;
    QString failReadWith;
    QString failWriteWith;
    QString failRemoveWith;
    QStringList calls;
};

// Records what it was asked to open. It refuses what the desktop opener
// refuses (addresses by the same rule, files the test names) and fails
// everything else when told to.
class FakeUrlOpener final : public UrlOpener
{
public:
    QCoro::Task<bool> openWebPage(QUrl url) override
    {
        webPages << url;
        co_return desktopSucceeds &&isWebPageUrl(url);
    }
    bool canOpenLocalFile(const QString &path) const override { return !refusedFiles.contains(path); }
    QCoro::Task<bool> openLocalFile(QString path) override
    {
        localFiles << path;
        co_return desktopSucceeds &&canOpenLocalFile(path);
    }

    bool desktopSucceeds = true;
    QStringList refusedFiles;
    QList<QUrl> webPages;
    QStringList localFiles;
};

// Records each tap.
class FakeHaptics final : public Haptics
{
public:
    void tap(Tap kind) override { taps << kind; }
    QList<Tap> taps;
};

// Answers each dialog with the next scripted answer and records what it was
// asked; with no answer left a dialog counts as cancelled. `failWith` makes
// every dialog fail as a picker does.
class FakeFilePicker final : public FilePicker
{
public:
    QCoro::Task<QStringList> openFiles(OpenFilesRequest request) override
    {
        openRequests << request;
        if (!failWith.isEmpty())
            throw PickerError(failWith);
        co_return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }
    QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override
    {
        saveRequests << request;
        if (!failWith.isEmpty())
            throw PickerError(failWith);
        co_return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
    QCoro::Task<std::optional<QString>> chooseFolder(FolderRequest request) override
    {
        folderRequests << request;
        if (!failWith.isEmpty())
            throw PickerError(failWith);
        co_return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
    }

    QList<QStringList> openAnswers;
    QList<std::optional<QString>> saveAnswers;
    QList<std::optional<QString>> folderAnswers;
    QString failWith;
    QList<OpenFilesRequest> openRequests;
    QList<SaveFileRequest> saveRequests;
    QList<FolderRequest> folderRequests;
};

// Answers from a script: the library's next list (none left: cancelled) and
// the camera's next photo; `failWith` makes both fail as a picker does.
class FakeImagePicker final : public ImagePicker
{
public:
    QCoro::Task<QList<PickedImage>> pickFromLibrary(bool multiple, std::optional<ImageLimits> limits) override
    {
        libraryRequests << qMakePair(multiple, limits.has_value());
        if (!failWith.isEmpty())
            throw PickerError(failWith);
        co_return libraryAnswers.isEmpty() ? QList<PickedImage>() : libraryAnswers.takeFirst();
    }
    QCoro::Task<std::optional<PickedImage>> takePhoto(std::optional<ImageLimits> limits) override
    {
        photoRequests << limits.has_value();
        if (!failWith.isEmpty())
            throw PickerError(failWith);
        co_return photoAnswers.isEmpty() ? std::nullopt : photoAnswers.takeFirst();
    }

    QList<QList<PickedImage>> libraryAnswers;
    QList<std::optional<PickedImage>> photoAnswers;
    QString failWith;
    QList<QPair<bool, bool>> libraryRequests; // (several, with limits)
    QList<bool> photoRequests;                // with limits
};

// Records each download and writes `bytes` to its path at once, reporting
// the whole as one step of progress; `failWith` fails every download instead.
class FakeDownloader final : public Downloader
{
public:
    QCoro::Task<> download(QUrl url, QString path, TransferProgress onProgress) override
    {
        requests << qMakePair(url, path);
        if (!failWith.isEmpty())
            throw DownloadError(failWith);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw DownloadError(QStringLiteral("无法写入文件"));
        if (onProgress)
            onProgress(bytes.size(), bytes.size());
        co_return;
    }

    QByteArray bytes = "picture";
    QString failWith;
    QList<QPair<QUrl, QString>> requests;
};

// A lifecycle the test moves by hand.
class ScriptedLifecycleSource final : public AppLifecycleSource
{
public:
    void emitEvent(Event event) { emit lifecycleChanged(event); }
};
