/*
 * Holds the state behind the four quick-button dialogs and opens them through the window's dialog
 * host. Each opener hands a fresh state object to open(), waits for the dialog, and turns the
 * optional QVariant into its own result type. The management, add and delete dialogs answer
 * through finish(), while the hide dialog does its work as boxes are ticked and its answer is
 * ignored. addCategory() can outlast its dialog, so it tests a QPointer to itself after the wait.
 */
#include "quick_button_dialogs.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "quick_buttons.h"
#include "ui/message_bar_queue.h"
#include "ui/text_limit.h"

void CategoryManageDialogState::choose(const QString &action)
{
    finish(QVariant(action));
}

// m_setup is declared before m_messageBar and so is filled first; reading the bar from m_setup
// relies on that order, since setup has been moved from by then. The QPointer lets show() skip a
// bar that has been destroyed.
AddCategoryDialogState::AddCategoryDialogState(AddCategorySetup setup, std::shared_ptr<DialogAnswer> answer,
                                               QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_setup(std::move(setup))
    , m_messageBar(m_setup.messageBar)
{}

void AddCategoryDialogState::setName(const QString &name)
{
    if (!TextLimit::keepWithin(m_name, name, kNameLimit))
        return;
    emit nameChanged();
    // The stored name can differ from the text passed in; nameReplaced then tells listeners that
    // their text isn't what was kept.
    if (m_name != name)
        emit nameReplaced();
}

QString AddCategoryDialogState::counterText() const
{
    return TextLimit::counterText(m_name, kNameLimit);
}

void AddCategoryDialogState::show(const QString &text)
{
    if (m_messageBar)
        m_messageBar->show(text);
}

void AddCategoryDialogState::confirm()
{
    // One add at a time: Enter again while it runs adds nothing twice.
    if (!busy())
        runDetached(addCategory(), QStringLiteral("AddCategoryDialog.confirm"));
}

QCoro::Task<> AddCategoryDialogState::addCategory()
{
    QPointer<AddCategoryDialogState> self(this);
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        show(QStringLiteral("类别名称不能为空"));
        co_return;
    }
    // The 20th can still be added; the 21st never reaches the server.
    if (m_setup.categoryCount && m_setup.categoryCount() >= kCategoryLimit) {
        show(QStringLiteral("自定义类别已达上限（最多20个）"));
        co_return;
    }
    ApiService *api = m_setup.api;
    DialogCall call(*this);
    auto adding = api->addCustomCategory(name);
    const std::optional<QString> failure = co_await failureOf(std::move(adding));
    if (!self)
        co_return;
    if (failure) {
        show(QStringLiteral("添加失败: ") + *failure);
        co_return;
    }
    show(QStringLiteral("添加成功"));
    finish(QVariant(true));
}

DeleteCategoryDialogState::DeleteCategoryDialogState(QStringList names, std::shared_ptr<DialogAnswer> answer,
                                                     QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_names(std::move(names))
{}

// The row indexes the list given to the constructor: with 3 names, 0 to 2 are answers and anything
// else, -1 included, is ignored.
void DeleteCategoryDialogState::choose(int row)
{
    if (row >= 0 && row < m_names.size())
        finish(QVariant(row));
}

// The names offered are copied once here, so the boxes keep their order; which of them are hidden
// is read live from m_buttons, and the forwarded signal announces each change. Without buttons
// there are no names and no connection.
HideButtonsDialogState::HideButtonsDialogState(QuickButtonsState *buttons, std::shared_ptr<DialogAnswer> answer,
                                               QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_buttons(buttons)
    , m_names(buttons ? buttons->hideCandidates() : QStringList())
{
    if (buttons)
        connect(buttons, &QuickButtonsState::hiddenButtonsChanged, this, &HideButtonsDialogState::hiddenNamesChanged);
}

QStringList HideButtonsDialogState::hiddenNames() const
{
    return m_buttons ? m_buttons->hiddenButtons() : QStringList();
}

// Names A, B, C with only C hidden give false, false, true.
QList<bool> HideButtonsDialogState::hiddenFlags() const
{
    const QStringList hidden = hiddenNames();
    QList<bool> flags;
    for (const QString &name : m_names)
        flags << hidden.contains(name);
    return flags;
}

// Nothing changes here yet: the flags follow when QuickButtonsState::setHidden() has its reply and
// emits hiddenButtonsChanged. After a failure they stay as they were.
void HideButtonsDialogState::setHidden(const QString &name, bool hidden)
{
    if (m_buttons)
        runDetached(m_buttons->setHidden(name, hidden), QStringLiteral("HideButtonsDialog.setHidden"));
}

void HideButtonsDialogState::done()
{
    finish(QVariant(true));
}

// Not a coroutine itself, so a missing host throws at the call, inside the opener's coroutine, and
// the error reaches whoever awaits that opener. Ownership of the state passes to the host.
QCoro::Task<std::optional<QVariant>> WindowQuickButtonDialogs::open(const char *view,
                                                                    std::unique_ptr<DialogState> state)
{
    if (!m_host)
        throw DialogError("no dialog host for the quick-button dialogs");
    return m_host->open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/chat/") + QString::fromLatin1(view)),
                        QStringLiteral("dialogState"), std::move(state));
}

QCoro::Task<std::optional<QString>> WindowQuickButtonDialogs::openCategoryManage()
{
    QCoro::Task<std::optional<QVariant>> shown =
        open("CategoryManageDialog.qml", std::make_unique<CategoryManageDialogState>());
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

QCoro::Task<bool> WindowQuickButtonDialogs::openAddCategory(AddCategorySetup setup)
{
    QCoro::Task<std::optional<QVariant>> shown =
        open("AddCategoryDialog.qml", std::make_unique<AddCategoryDialogState>(std::move(setup)));
    const std::optional<QVariant> result = co_await std::move(shown);
    // No answer counts as false, so the caller reloads its categories only after
    // finish(QVariant(true)).
    co_return result && result->toBool();
}

QCoro::Task<std::optional<int>> WindowQuickButtonDialogs::openDeleteCategory(QStringList names)
{
    QCoro::Task<std::optional<QVariant>> shown =
        open("DeleteCategoryDialog.qml", std::make_unique<DeleteCategoryDialogState>(std::move(names)));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return result->toInt();
}

QCoro::Task<> WindowQuickButtonDialogs::openHideButtons(QuickButtonsState *buttons)
{
    QCoro::Task<std::optional<QVariant>> shown =
        open("HideButtonsDialog.qml", std::make_unique<HideButtonsDialogState>(buttons));
    co_await std::move(shown);
}
