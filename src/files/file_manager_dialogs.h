#pragma once

#include "core/friend_choice.h"
#include "ui/dialog_state.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class WindowDialogHost;

// The file manager's own dialogs: where an upload's files come from, the
// batch's description, and the friend a file is sent to. Each has an opener
// that its flows await; the window's opener shows the view, tests answer
// with doubles.

enum class UploadSource { Library, Camera, Files };

// The sheet "从相册选择照片" / "拍照" / "选择文件" / "取消".
class UploadSourceSheetState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the upload-source opener")

public:
    using DialogState::DialogState;
    Q_INVOKABLE void chooseLibrary() { finish(QVariant(int(UploadSource::Library))); }
    Q_INVOKABLE void chooseCamera() { finish(QVariant(int(UploadSource::Camera))); }
    Q_INVOKABLE void chooseFiles() { finish(QVariant(int(UploadSource::Files))); }
};

class UploadSourceOpener
{
public:
    virtual ~UploadSourceOpener() = default;
    // None for "取消" or the sheet closed otherwise.
    virtual QCoro::Task<std::optional<UploadSource>> openUploadSource() = 0;
};

// "添加文件描述": "确认" gives the text trimmed, "跳过" (or closing) none.
class FileDescriptionDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the file-description opener")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    using DialogState::DialogState;
    QString text() const { return m_text; }
    void setText(const QString &text);
    Q_INVOKABLE void confirm() { finish(QVariant(m_text.trimmed())); }
    Q_INVOKABLE void skip() { finish(std::nullopt); }

signals:
    void textChanged();

private:
    QString m_text;
};

class FileDescriptionOpener
{
public:
    virtual ~FileDescriptionOpener() = default;
    // The batch's description; none when skipped (the batch goes up without one).
    virtual QCoro::Task<std::optional<QString>> openDescription() = 0;
};

// The row's initial: the name's first character upper-cased; empty for an empty name.
QString friendInitial(const QString &name);

// "选择好友": one row per friend; a tap answers with its index in the list.
class FriendPickerState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the friend-picker opener")
    // {name, initial} per friend, in list order.
    Q_PROPERTY(QVariantList friends READ friends CONSTANT)
    Q_PROPERTY(QColor colour READ colour CONSTANT)

public:
    FriendPickerState(QList<FriendChoice> friends, QColor colour, QObject *parent = nullptr);
    QVariantList friends() const;
    QColor colour() const { return m_colour; }
    Q_INVOKABLE void choose(int index);

private:
    QList<FriendChoice> m_friends;
    QColor m_colour;
};

class FriendPickerOpener
{
public:
    virtual ~FriendPickerOpener() = default;
    // The chosen friend; none for "取消" or closed otherwise. `colour` fills the initials' circles.
    virtual QCoro::Task<std::optional<FriendChoice>> openFriendPicker(QList<FriendChoice> friends, QColor colour) = 0;
};

// All three on the window's dialog host.
class WindowFileManagerDialogs final : public UploadSourceOpener,
                                       public FileDescriptionOpener,
                                       public FriendPickerOpener
{
public:
    explicit WindowFileManagerDialogs(WindowDialogHost *host)
        : m_host(host)
    {}
    QCoro::Task<std::optional<UploadSource>> openUploadSource() override;
    QCoro::Task<std::optional<QString>> openDescription() override;
    QCoro::Task<std::optional<FriendChoice>> openFriendPicker(QList<FriendChoice> friends, QColor colour) override;

private:
    WindowDialogHost *m_host;
};
