#pragma once

#include "ui/dialog_state.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The dialogs of the guestbook wall, each with its opener: the reply dialog
// and the reaction picker. Flows await the answer in C++; tests answer with a
// double.

// "回复留言": a text with the emoji palette; "发送" answers the trimmed text
// and does nothing while it is empty.
class ReplyDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(QColor fieldColor READ fieldColor CONSTANT)

public:
    explicit ReplyDialogState(QString themeKey, QObject *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QStringList palette() const;
    // The typed text follows the user's theme; the field is filled to match.
    QColor textColor() const;
    QColor fieldColor() const;

    Q_INVOKABLE void appendEmoji(const QString &emoji);
    Q_INVOKABLE void send();

signals:
    void textChanged();

private:
    bool isDark() const;

    QString m_themeKey;
    QString m_text;
};

// "选择表情回应": one tile per reaction type; a tile answers its key.
class ReactionPickerState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheet opener")
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    explicit ReactionPickerState(QList<QPair<QString, QString>> types, QObject *parent = nullptr);
    QVariantList entries() const; // {"key", "emoji"}
    Q_INVOKABLE void choose(const QString &key);

private:
    QList<QPair<QString, QString>> m_types;
};

// The wall's picture viewer: a full-window pager from one picture on; its
// download button is told to the wall.
class GuestbookImageViewerState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(QStringList sources READ sources CONSTANT)
    Q_PROPERTY(int startIndex READ startIndex CONSTANT)
    Q_PROPERTY(bool showsCounter READ showsCounter CONSTANT)

public:
    GuestbookImageViewerState(QStringList sources, int startIndex, std::function<void()> download,
                              QObject *parent = nullptr);
    QStringList sources() const { return m_sources; }
    int startIndex() const { return m_startIndex; }
    bool showsCounter() const { return m_sources.size() >= 2; } // "2 / 3" only with several pictures
    Q_INVOKABLE void download();

private:
    QStringList m_sources;
    int m_startIndex;
    std::function<void()> m_download;
};

class GuestbookDialogs
{
public:
    virtual ~GuestbookDialogs() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<> openImageViewer(QStringList sources, int startIndex, std::function<void()> download) = 0;
    virtual QCoro::Task<std::optional<QString>> openReplyDialog(QString themeKey) = 0;
    // (type, emoji) pairs; gives the chosen type.
    virtual QCoro::Task<std::optional<QString>> openReactionPicker(QList<QPair<QString, QString>> types) = 0;
};

#include "sticky_note_composer.h"
#include "ui/window_dialog_host.h"

// The wall's and the composer's dialogs as views of the application window.
class WindowGuestbookDialogs final : public GuestbookDialogs, public FriendSelectorOpener
{
public:
    // The host is the window's, shared with its other dialogs.
    explicit WindowGuestbookDialogs(std::shared_ptr<WindowDialogHost> host)
        : m_host(std::move(host))
    {}
    bool canOpen() const override { return m_host->canOpen(); }
    QCoro::Task<> openFriendSelector(QList<FriendChoice> friends, QList<qint64> chosen,
                                     FriendSelectorState::Toggled toggled) override;
    QCoro::Task<std::optional<QString>> openReplyDialog(QString themeKey) override;
    QCoro::Task<std::optional<QString>> openReactionPicker(QList<QPair<QString, QString>> types) override;
    QCoro::Task<> openImageViewer(QStringList sources, int startIndex, std::function<void()> download) override;

private:
    std::shared_ptr<WindowDialogHost> m_host;
};
