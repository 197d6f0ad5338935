/*
 * Shows the file manager's three dialogs on the window's dialog host and turns their answers back
 * into typed values. An opener hands the host a view and its state object, then waits; the state's
 * finish call supplies a QVariant, which the opener converts. A dialog that is skipped, cancelled
 * or closed has no value, and that is passed on as an empty optional.
 */
#include "file_manager_dialogs.h"

#include "ui/window_dialog_host.h"

#include <QUrl>
#include <QVariantMap>

namespace {

QUrl view(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Marlow/files/") + QString::fromLatin1(file));
}

} // namespace

void FileDescriptionDialogState::setText(const QString &text)
{
    // An unchanged text sends no signal, which keeps a two-way QML binding from looping.
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

QString friendInitial(const QString &name)
{
    if (name.isEmpty())
        return {};
    // One character as the user sees it: a surrogate pair stays whole.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

FriendPickerState::FriendPickerState(QList<FriendChoice> friends, QColor colour, QObject *parent)
    : DialogState(nullptr, parent)
    , m_friends(std::move(friends))
    , m_colour(colour)
{}

QVariantList FriendPickerState::friends() const
{
    QVariantList rows;
    for (const FriendChoice &choice : m_friends)
        rows << QVariantMap{{QStringLiteral("name"), choice.name},
                            {QStringLiteral("initial"), friendInitial(choice.name)}};
    return rows;
}

void FriendPickerState::choose(int index)
{
    // An index outside the list is ignored and does not finish the dialog.
    if (index >= 0 && index < m_friends.size())
        finish(QVariant(index));
}

QCoro::Task<std::optional<UploadSource>> WindowFileManagerDialogs::openUploadSource()
{
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(view("UploadSourceSheet.qml"), QStringLiteral("dialog"),
                                                              std::make_unique<UploadSourceSheetState>());
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer)
        co_return std::nullopt;
    // The int is the enum value that the sheet's choose methods stored, so Camera travels as 1.
    co_return UploadSource(answer->toInt());
}

QCoro::Task<std::optional<QString>> WindowFileManagerDialogs::openDescription()
{
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(
        view("FileDescriptionDialog.qml"), QStringLiteral("dialog"), std::make_unique<FileDescriptionDialogState>());
    const std::optional<QVariant> answer = co_await std::move(shown);
    // None is kept apart from an empty text, which comes from confirming a blank field.
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<std::optional<FriendChoice>> WindowFileManagerDialogs::openFriendPicker(QList<FriendChoice> friends,
                                                                                    QColor colour)
{
    // The parameter is moved into the state, so this copy is what the answered index is looked up
    // in afterwards.
    const QList<FriendChoice> listed = friends;
    auto state = std::make_unique<FriendPickerState>(std::move(friends), colour);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(view("FriendPickerDialog.qml"), QStringLiteral("dialog"), std::move(state));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer)
        co_return std::nullopt;
    const int index = answer->toInt();
    if (index < 0 || index >= listed.size())
        co_return std::nullopt;
    co_return listed.at(index);
}
