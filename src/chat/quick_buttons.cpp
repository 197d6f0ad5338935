/*
 * Builds the row of quick buttons from four pieces of server state (custom categories, enabled
 * system categories, usage counts, hidden names) and carries out what a tap or a management dialog
 * asks for. loadAll() comes first: it stores the page that taps act on and starts the four loads.
 * The row is computed afresh from those members on each call, so a change to one of them ends with
 * changed(). Changes go to the server first, and the members follow after its reply. Coroutines
 * that use members after a wait hold a QPointer to this object and test it first.
 */
#include "quick_buttons.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "main_chat_page_state.h"
#include "quick_button_dialogs.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar_queue.h"

#include <QColor>
#include <algorithm>

namespace {

QString nameOf(const QJsonObject &category)
{
    const QJsonValue name = category.value(QStringLiteral("name"));
    if (name.isUndefined() || name.isNull())
        return {};
    return jsonread::valueText(name);
}

QStringList namesOf(const QList<QJsonObject> &categories)
{
    QStringList names;
    for (const QJsonObject &category : categories)
        names << nameOf(category);
    return names;
}

struct Warning
{
    QString title;
    QString text; // %1: the name
    QString confirmText;
    QColor colour;
};

// The three confirmations of a deletion, mildest first.
const QList<Warning> &deletionWarnings()
{
    // The position is the warningCount of confirmDeleteCategory(): 0, 1, 2. Another entry would
    // also need the "warningCount < 2" test there changed, as the deletion follows once that test
    // fails.
    static const QList<Warning> warnings{
        {QStringLiteral("⚠️ 第一次警告"),
         QStringLiteral("确定要删除类别\"%1\"吗？\n\n删除后，该类别下的所有任务将失去分类标记。"),
         QStringLiteral("继续"), QColor(0xFF, 0x98, 0x00)},
        {QStringLiteral("⚠️⚠️ 第二次警告"),
         QStringLiteral("再次确认：真的要删除类别\"%1\"吗？\n\n此操作不可恢复！"), QStringLiteral("继续"),
         QColor(0xFF, 0x57, 0x22)},
        {QStringLiteral("🚨 最后警告"), QStringLiteral("最后确认：删除类别\"%1\"？\n\n删除后无法恢复，请谨慎操作！"),
         QStringLiteral("确认删除"), QColor(0xF4, 0x43, 0x36)},
    };
    return warnings;
}

} // namespace

QuickButtonsState::QuickButtonsState(ApiService *api, MessageBarQueue *messageBar, Dialogs dialogs, QObject *parent)
    : ChatQuickButtons(parent)
    , m_api(api)
    , m_messageBar(messageBar)
    , m_dialogs(std::move(dialogs))
{}

// Compares the whole name, trimmed and in lower case: " Assistant " matches, "assistant 2"
// doesn't. An entry must be written in lower case to match at all.
bool QuickButtonsState::isLegacyName(const QString &name)
{
    static const QStringList legacy{QStringLiteral("marlow"), QStringLiteral("marlowe"), QStringLiteral("quillon"),
                                    QStringLiteral("ondine"), QStringLiteral("dorvik"),  QStringLiteral("assistant")};
    return legacy.contains(name.trimmed().toLower());
}

// Both category loads pass through here, so the member lists hold no category with a missing,
// blank or legacy name; the others keep the server's order.
QList<QJsonObject> QuickButtonsState::filterReviewSafe(const QList<QJsonObject> &categories)
{
    QList<QJsonObject> kept;
    for (const QJsonObject &category : categories) {
        const QString name = nameOf(category);
        if (!name.trimmed().isEmpty() && !isLegacyName(name))
            kept.append(category);
    }
    return kept;
}

// Sorts by count, highest first, with a missing count as 0; the stable sort leaves ties in the
// order kWork, system, custom. kReminder and kCustom stay outside the sort: the first leads unless
// hidden, the second is appended whatever is hidden. With categories A and B and counts A 2, B 5,
// the row is kReminder, B, A, kWork, kCustom.
QStringList QuickButtonsState::sortedButtons(const QList<QJsonObject> &systemCategories,
                                             const QList<QJsonObject> &customCategories, const QStringList &hidden,
                                             const QHash<QString, qint64> &counts)
{
    // Equal names stay two buttons.
    QStringList names{QString::fromUtf8(kWork)};
    names << namesOf(systemCategories) << namesOf(customCategories);
    names.removeIf([&hidden](const QString &name) { return hidden.contains(name); });
    std::stable_sort(names.begin(), names.end(),
                     [&counts](const QString &a, const QString &b) { return counts.value(a, 0) > counts.value(b, 0); });
    QStringList row;
    if (!hidden.contains(QString::fromUtf8(kReminder)))
        row << QString::fromUtf8(kReminder);
    row << names << QString::fromUtf8(kCustom);
    return row;
}

QStringList QuickButtonsState::buttons() const
{
    return sortedButtons(m_systemCategories, m_customCategories, m_hidden, m_counts);
}

// Names already hidden stay in this list, since the dialog must offer them for showing again.
// kCustom is left out, so the button that leads to that dialog can't be hidden from it. The counts
// don't affect the order.
QStringList QuickButtonsState::hideCandidates() const
{
    QStringList names{QString::fromUtf8(kWork), QString::fromUtf8(kReminder)};
    names << namesOf(m_systemCategories) << namesOf(m_customCategories);
    return names;
}

void QuickButtonsState::show(const QString &text)
{
    if (m_messageBar)
        m_messageBar->show(text);
}

void QuickButtonsState::changed()
{
    emit buttonsChanged();
}

void QuickButtonsState::loadAll(MainChatPageState &page)
{
    m_page = &page;
    // Together, none awaited: each redraws the row when it ends.
    runDetached(loadCustomCategories(), QStringLiteral("QuickButtons.loadCustomCategories"));
    runDetached(loadEnabledSystemCategories(), QStringLiteral("QuickButtons.loadEnabledSystemCategories"));
    runDetached(loadButtonUsageStats(), QStringLiteral("QuickButtons.loadButtonUsageStats"));
    runDetached(loadHiddenButtons(), QStringLiteral("QuickButtons.loadHiddenButtons"));
}

QCoro::Task<> QuickButtonsState::loadCustomCategories()
{
    QPointer<QuickButtonsState> self(this);
    try {
        const QList<QJsonObject> categories = co_await m_api->getCustomCategories();
        // This object can be gone once the reply arrives, so the test comes before any member is
        // touched. The catch below only logs: a failed load keeps the previous list and doesn't
        // stop the other three.
        if (!self)
            co_return;
        m_customCategories = filterReviewSafe(categories);
        print(QStringLiteral("✅ 加载自定义类别成功: ") + QString::number(m_customCategories.size())
              + QStringLiteral(" 个"));
        changed();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 加载自定义类别失败: ") + describeFailure(error));
    }
}

QCoro::Task<> QuickButtonsState::loadEnabledSystemCategories()
{
    QPointer<QuickButtonsState> self(this);
    try {
        const QList<QJsonObject> categories = co_await m_api->getEnabledSystemCategories();
        if (!self)
            co_return;
        m_systemCategories = filterReviewSafe(categories);
        print(QStringLiteral("✅ 加载已启用系统类别成功: ") + QString::number(m_systemCategories.size())
              + QStringLiteral(" 个"));
        changed();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 加载已启用系统类别失败: ") + describeFailure(error));
    }
}

QCoro::Task<> QuickButtonsState::loadButtonUsageStats()
{
    QPointer<QuickButtonsState> self(this);
    try {
        const QHash<QString, qint64> counts = co_await m_api->getButtonUsageStats();
        if (!self)
            co_return;
        m_counts = counts;
        print(QStringLiteral("✅ 加载按键使用统计成功: ") + QString::number(counts.size()) + QStringLiteral(" 个"));
        changed();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 加载按键使用统计失败: ") + describeFailure(error));
    }
}

QCoro::Task<> QuickButtonsState::loadHiddenButtons()
{
    QPointer<QuickButtonsState> self(this);
    try {
        const QStringList hidden = co_await m_api->getHiddenButtons();
        if (!self)
            co_return;
        m_hidden = hidden;
        // Each name is held once, which setHidden() maintains by testing before it appends.
        m_hidden.removeDuplicates();
        print(QStringLiteral("✅ 加载隐藏按键列表成功: ") + QString::number(m_hidden.size()) + QStringLiteral(" 个"));
        emit hiddenButtonsChanged();
        changed();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ 加载隐藏按键列表失败: ") + describeFailure(error));
    }
}

void QuickButtonsState::tap(const QString &name)
{
    runDetached(tapButton(name), QStringLiteral("QuickButtons.tap"));
}

// The name is taken by value because the coroutine can outlive the call that started it; a
// reference could dangle during the wait.
QCoro::Task<> QuickButtonsState::tapButton(QString name)
{
    // One tap at a time: the folded row's button keeps the keyboard's focus,
    // and a key pressed while the count is asked for would act again.
    if (m_countingTap)
        co_return;
    QPointer<QuickButtonsState> self(this);
    if (m_page)
        m_page->setQuickButtonState(MainChatPageState::QuickButtonState::Collapsed);
    // The custom button isn't counted, so it never sets m_countingTap and opens its dialog without
    // waiting for a count.
    const bool custom = name == QString::fromUtf8(kCustom);
    if (!custom) {
        m_countingTap = true;
        try {
            co_await m_api->recordButtonUsage(name);
            if (!self)
                co_return;
            m_counts[name] += 1;
            changed();
        } catch (const std::exception &error) {
            // A failed count is only logged, and the tap's action still follows.
            print(QStringLiteral("记录按键使用失败: ") + describeFailure(error));
        }
    }
    // Covers the failure path as well, since the catch above makes no test of its own. Past this
    // point the flag must be cleared, or later taps would all return at the top.
    if (!self)
        co_return;
    m_countingTap = false;
    // The action waits for the count, as the user sees the row reorder before the reply.
    if (custom) {
        co_await showManageDialog();
    } else if (name == QString::fromUtf8(kReminder)) {
        if (m_page)
            m_page->showReminderDialog(QString());
    } else if (m_page) {
        m_page->sendText(name);
    }
}

QCoro::Task<> QuickButtonsState::showManageDialog()
{
    QPointer<QuickButtonsState> self(this);
    // The local copy of the shared_ptr keeps the opener alive through the wait even if this
    // object, and m_dialogs with it, is destroyed.
    const std::shared_ptr<CategoryManageDialogOpener> manage = m_dialogs.manage;
    if (!manage || !manage->canOpen())
        co_return;
    const std::optional<QString> action = co_await manage->openCategoryManage();
    if (!self || !action)
        co_return;
    if (*action == QLatin1String("add"))
        co_await showAddCategoryDialog();
    else if (*action == QLatin1String("hide"))
        co_await showHideButtonDialog();
    else if (*action == QLatin1String("delete"))
        co_await showDeleteCategoryDialog();
}

QCoro::Task<> QuickButtonsState::showAddCategoryDialog()
{
    QPointer<QuickButtonsState> self(this);
    const std::shared_ptr<AddCategoryDialogOpener> dialog = m_dialogs.addCategory;
    if (!dialog || !dialog->canOpen())
        co_return;
    // The count is read through self when the dialog asks, not now, so categories loaded while it
    // is open are included; with this object gone it gives 0.
    AddCategorySetup setup{m_api, m_messageBar, [self] { return self ? int(self->m_customCategories.size()) : 0; }};
    const bool added = co_await dialog->openAddCategory(std::move(setup));
    if (self && added)
        co_await loadCustomCategories();
}

QCoro::Task<> QuickButtonsState::showDeleteCategoryDialog()
{
    QPointer<QuickButtonsState> self(this);
    if (m_customCategories.isEmpty()) {
        show(QStringLiteral("暂无可删除的类别"));
        co_return;
    }
    const std::shared_ptr<DeleteCategoryDialogOpener> dialog = m_dialogs.deleteCategory;
    if (!dialog || !dialog->canOpen())
        co_return;
    // The chosen row refers to the list as it was shown: row 1 of A, B, C is still B after a
    // reload has changed m_customCategories to B, C.
    const QList<QJsonObject> offered = m_customCategories;
    const std::optional<int> row = co_await dialog->openDeleteCategory(namesOf(offered));
    if (!self || !row || *row < 0 || *row >= offered.size())
        co_return;
    co_await confirmDeleteCategory(offered.at(*row), 0);
}

// Asks one question and, on a yes, awaits itself with the next number. Only a yes to number 2
// reaches the server; a no, a number out of range or an opener that can't open ends the chain with
// nothing deleted. The category is passed by value, so each level keeps its own copy across its
// wait.
QCoro::Task<> QuickButtonsState::confirmDeleteCategory(QJsonObject category, int warningCount)
{
    QPointer<QuickButtonsState> self(this);
    const std::shared_ptr<ConfirmOpener> confirm = m_dialogs.confirm;
    if (warningCount < 0 || warningCount >= deletionWarnings().size() || !confirm || !confirm->canOpen())
        co_return;
    const QString name = nameOf(category);
    const std::optional<qint64> id = jsonread::lenientInt(category.value(QStringLiteral("id")));
    const Warning &warning = deletionWarnings().at(warningCount);
    ConfirmRequest question;
    question.title = warning.title;
    question.text = warning.text.arg(name);
    question.confirmText = warning.confirmText;
    question.colour = warning.colour;
    const bool yes = co_await confirm->openConfirm(question);
    if (!self || !yes)
        co_return;
    if (warningCount < 2) {
        co_await confirmDeleteCategory(category, warningCount + 1);
        co_return;
    }
    std::optional<QString> failure;
    qint64 affected = 0;
    try {
        // Throwing here sends a missing id down the same path as a failed call, so both are
        // reported with the same 删除失败 prefix.
        if (!id)
            throw ApiError::fault(QStringLiteral("类别没有编号"));
        const QJsonObject reply = co_await m_api->deleteCustomCategory(*id);
        // A reply without a usable number counts as 0 and gives the plain message; 3 gives
        // "删除成功，已影响 3 个任务".
        affected = jsonread::lenientInt(reply.value(QStringLiteral("affected_tasks"))).value_or(0);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    if (failure) {
        show(QStringLiteral("删除失败: ") + *failure);
        co_return;
    }
    show(affected < 1 ? QStringLiteral("删除成功")
                      : QStringLiteral("删除成功，已影响 ") + QString::number(affected) + QStringLiteral(" 个任务"));
    // The category leaves the row only through this reload; m_customCategories isn't edited here.
    co_await loadCustomCategories();
}

QCoro::Task<> QuickButtonsState::showHideButtonDialog()
{
    const std::shared_ptr<HideButtonsDialogOpener> dialog = m_dialogs.hide;
    if (!dialog || !dialog->canOpen())
        co_return;
    // No QPointer is needed, as nothing is used after the wait. The dialog calls back into
    // setHidden() while it is open.
    co_await dialog->openHideButtons(this);
}

QCoro::Task<> QuickButtonsState::setHidden(QString name, bool hidden)
{
    QPointer<QuickButtonsState> self(this);
    QCoro::Task<> change = hidden ? m_api->hideButton(name) : m_api->showButton(name);
    const std::optional<QString> failure = co_await failureOf(std::move(change));
    if (!self)
        co_return;
    if (failure) {
        show((hidden ? QStringLiteral("隐藏失败: ") : QStringLiteral("显示失败: ")) + *failure);
        co_return;
    }
    // A box ticked twice while its call ran hides the name once.
    if (m_hidden.contains(name) == hidden)
        co_return;
    if (hidden)
        m_hidden.append(name);
    else
        m_hidden.removeAll(name);
    emit hiddenButtonsChanged();
    changed();
}
