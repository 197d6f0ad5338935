/*
 * Turns a tap on a category list's buttons into a detached coroutine that asks the user through a
 * dialog, sends the change to the server and then reloads the category through the shared caches.
 * setup() has to come first: until it has supplied both an api and caches, the three button calls
 * do nothing. The coroutines hold a QPointer to this object and test it after a wait before using
 * members, because the object can be destroyed while a dialog or request is pending.
 */
#include "category_list_flows.h"

#include "bubble_caches.h"
#include "chat_page_parts.h"
#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "ui/message_bar_queue.h"

#include <chrono>

CategoryListFlows::CategoryListFlows(QObject *parent)
    : QObject(parent)
{}

void CategoryListFlows::setup(Setup setup)
{
    m_setup = std::move(setup);
    // Fills the empty openers, so the flows can call canOpen() on them without a null check; a
    // dialog that was not given simply ends its flow there.
    m_setup.dialogs = completeWithInertDialogs(std::move(m_setup.dialogs));
    m_ready = m_setup.api && m_setup.caches;
}

bool CategoryListFlows::isWork(const QString &category) const
{
    return category == QString::fromUtf8(kWorkCategory);
}

User CategoryListFlows::user() const
{
    // Asked anew at each call instead of being stored, so a reload uses the id of the user at that
    // moment; without a callback it is a default User.
    return m_setup.user ? m_setup.user() : User();
}

void CategoryListFlows::show(const QString &text, bool failure)
{
    if (m_setup.messageBar)
        m_setup.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal,
                                 MessageBarQueue::kDefaultDuration);
}

void CategoryListFlows::complete(const QString &category, qint64 id, const QString &rowText)
{
    if (m_ready)
        runDetached(completeItem(category, id, rowText), QStringLiteral("CategoryList.complete"));
}

void CategoryListFlows::add(const QString &category)
{
    if (m_ready)
        runDetached(addItem(category), QStringLiteral("CategoryList.add"));
}

void CategoryListFlows::edit(const QString &category)
{
    if (m_ready)
        runDetached(editCategory(category), QStringLiteral("CategoryList.edit"));
}

QCoro::Task<bool> CategoryListFlows::refresh(QString category)
{
    QPointer<CategoryListFlows> self(this);
    // A copy of the pointer keeps the caches alive through the reload, even if this object and its
    // m_setup go away meanwhile.
    const std::shared_ptr<BubbleCaches> caches = m_setup.caches;
    auto reload = caches->refreshCategory(user().id, category);
    const std::optional<QString> failure = co_await failureOf(std::move(reload));
    if (self && failure)
        show(QStringLiteral("⚠️ 列表刷新失败: ") + *failure, true);
    co_return !failure;
}

QCoro::Task<> CategoryListFlows::completeItem(QString category, qint64 id, QString rowText)
{
    QPointer<CategoryListFlows> self(this);
    const std::shared_ptr<ConfirmOpener> confirm = m_setup.dialogs.confirm;
    if (!confirm->canOpen())
        co_return;
    ConfirmRequest question;
    question.title = QStringLiteral("确认完成");
    question.text = QStringLiteral("确认完成这项工作吗？\n\n") + rowText;
    question.confirmText = QStringLiteral("确定");
    question.destructive = false;
    const bool yes = co_await confirm->openConfirm(question);
    if (!self || !yes)
        co_return;
    ApiService *api = m_setup.api;
    // Work items have a call of their own that needs only the id; a record of another category is
    // given the status "completed".
    QCoro::Task<> completion =
        isWork(category) ? api->updateWorkTask(id) : api->updateRecord(id, QStringLiteral("completed"));
    const std::optional<QString> failure = co_await failureOf(std::move(completion));
    if (!self)
        co_return;
    if (failure) {
        show(QStringLiteral("❌ 操作失败: ") + *failure, true);
        co_return;
    }
    // The server took it: that is said first, whatever the reload does.
    show(QStringLiteral("✅ 已完成，正在刷新列表..."), false);
    co_await refresh(category);
}

QCoro::Task<> CategoryListFlows::addItem(QString category)
{
    QPointer<CategoryListFlows> self(this);
    const std::shared_ptr<AddRecordDialogOpener> dialog = m_setup.dialogs.addRecord;
    if (!dialog->canOpen())
        co_return;
    const std::optional<QString> text = co_await dialog->openAddRecord(category, m_setup.speech);
    // A cancelled dialog and a text of nothing but blanks end alike, with nothing sent and nothing
    // shown.
    if (!self || !text || text->trimmed().isEmpty())
        co_return;
    const QString title = text->trimmed();
    ApiService *api = m_setup.api;
    QCoro::Task<> adding = isWork(category) ? api->addWorkTask(title) : api->addRecord(category, title);
    const std::optional<QString> failure = co_await failureOf(std::move(adding));
    if (!self)
        co_return;
    if (failure) {
        show(QStringLiteral("❌ 添加失败: ") + *failure, true);
        co_return;
    }
    show(QStringLiteral("✅ 添加成功"), false);
    co_await refresh(category);
}

QCoro::Task<> CategoryListFlows::editCategory(QString category)
{
    QPointer<CategoryListFlows> self(this);
    const std::shared_ptr<CategoryEditSheetOpener> sheet = m_setup.dialogs.editSheet;
    if (!sheet->canOpen())
        co_return;
    // A user without a theme hands the sheet an empty string. The result is kept whole because
    // either of its two flags is reason enough to reload.
    const CategoryEditSheetResult result = co_await sheet->openEditSheet(category, user().theme.value_or(QString()));
    // Whatever closed the sheet: a change it made must reach every list.
    if (self && (result.saved || result.changedServer))
        co_await refresh(category);
}
