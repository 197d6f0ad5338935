/*
 * Holds the states behind the guestbook's dialogs and opens them over the window. Each open method
 * builds a state, hands it to the host with its QML view and waits until the dialog closes. The
 * reply and reaction dialogs answer through finish, and that value comes back as text, or as
 * nothing when there was no answer. The friend selector and the image viewer return nothing; they
 * act through the callbacks they are given.
 */
#include "guestbook_dialogs.h"

#include "guestbook_rules.h"

#include <QColor>
#include <QVariantMap>

ReplyDialogState::ReplyDialogState(QString themeKey, QObject *parent)
    : DialogState(nullptr, parent)
    , m_themeKey(std::move(themeKey))
{}

void ReplyDialogState::setText(const QString &text)
{
    // An unchanged text signals nothing, so a field that writes back what it has just read starts
    // no loop.
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

QStringList ReplyDialogState::palette() const
{
    return guestbook::replyEmojiPalette();
}

bool ReplyDialogState::isDark() const
{
    // Any key but "dark" gets the light colours.
    return m_themeKey == QLatin1String("dark");
}

QColor ReplyDialogState::textColor() const
{
    return isDark() ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21);
}

QColor ReplyDialogState::fieldColor() const
{
    return isDark() ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white);
}

void ReplyDialogState::appendEmoji(const QString &emoji)
{
    // Added at the end of the text, and through setText so that the field hears of it.
    setText(m_text + emoji);
}

void ReplyDialogState::send()
{
    // " hi " is sent as "hi"; a text of spaces alone sends nothing and leaves the dialog open.
    const QString trimmed = m_text.trimmed();
    if (!trimmed.isEmpty())
        finish(trimmed);
}

// Clamps the start to the images there are: of three, 7 becomes 2 and -1 becomes 0. With none, the
// inner qMax keeps the upper bound at 0 instead of -1, since qBound needs a range that isn't
// reversed.
GuestbookImageViewerState::GuestbookImageViewerState(QStringList sources, int startIndex,
                                                     std::function<void()> download, QObject *parent)
    : DialogState(nullptr, parent)
    , m_sources(std::move(sources))
    , m_startIndex(qBound(0, startIndex, qMax(0, int(m_sources.size()) - 1)))
    , m_download(std::move(download))
{}

void GuestbookImageViewerState::download()
{
    // Doesn't finish the dialog, so the viewer stays open; without a callback the button does
    // nothing.
    if (m_download)
        m_download();
}

ReactionPickerState::ReactionPickerState(QList<QPair<QString, QString>> types, QObject *parent)
    : DialogState(nullptr, parent)
    , m_types(std::move(types))
{}

// Turns the pairs into maps, whose fields QML can read by name, in the order given.
QVariantList ReactionPickerState::entries() const
{
    QVariantList entries;
    for (const auto &[key, emoji] : m_types)
        entries.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("emoji"), emoji}});
    return entries;
}

void ReactionPickerState::choose(const QString &key)
{
    // Answers with the type's key, not the emoji shown for it.
    finish(key);
}

namespace {

QUrl guestbookView(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Marlow/social/") + QString::fromLatin1(file));
}

// Keeps "closed without an answer" apart from an answer that is an empty text, which toString
// alone would blur.
std::optional<QString> textOf(const std::optional<QVariant> &answer)
{
    if (!answer)
        return std::nullopt;
    return answer->toString();
}

} // namespace

QCoro::Task<std::optional<QString>> WindowGuestbookDialogs::openReplyDialog(QString themeKey)
{
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(
        guestbookView("ReplyDialog.qml"), QStringLiteral("dialog"), std::make_unique<ReplyDialogState>(themeKey));
    const std::optional<QVariant> answer = co_await std::move(shown);
    co_return textOf(answer);
}

QCoro::Task<std::optional<QString>> WindowGuestbookDialogs::openReactionPicker(QList<QPair<QString, QString>> types)
{
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(guestbookView("ReactionPickerSheet.qml"), QStringLiteral("dialog"),
                     std::make_unique<ReactionPickerState>(std::move(types)));
    const std::optional<QVariant> answer = co_await std::move(shown);
    co_return textOf(answer);
}

// The choice travels through toggled while the dialog is open, so the end of the wait says just
// that it closed.
QCoro::Task<> WindowGuestbookDialogs::openFriendSelector(QList<FriendChoice> friends, QList<qint64> chosen,
                                                         FriendSelectorState::Toggled toggled)
{
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(guestbookView("FriendSelectorDialog.qml"), QStringLiteral("dialog"),
                     std::make_unique<FriendSelectorState>(std::move(friends), std::move(chosen), std::move(toggled)));
    co_await std::move(shown);
}

QCoro::Task<> WindowGuestbookDialogs::openImageViewer(QStringList sources, int startIndex,
                                                      std::function<void()> download)
{
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(guestbookView("GuestbookImageViewer.qml"), QStringLiteral("dialog"),
                     std::make_unique<GuestbookImageViewerState>(std::move(sources), startIndex, std::move(download)));
    co_await std::move(shown);
}
