/*
 * Loads the items of one category into a sheet where they are filtered, reordered, flagged and
 * reworded, and sends the edits to the server. m_rows holds the items by id, m_order their full
 * order and m_shown the filtered one, which the model mirrors. Text, flag and order edits change
 * m_rows and wait in m_pending until saveAllChanges; status changes and deletions go out at once
 * and reload the list. start has to be called to fill the sheet. The sheet can be gone after an
 * await, so coroutines check a QPointer and report through the shared m_outcome.
 */
#include "category_edit_sheet.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/iso_date_time.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "core/theme_palette.h"
#include "item_reminder_dialog.h"
#include "task_text_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar_queue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>

namespace {

const QUrl kSheetView(QStringLiteral("qrc:/qt/qml/Marlow/chat/CategoryEditSheet.qml"));
const QString kCompleted = QStringLiteral("completed");
const QString kUrgent = QStringLiteral("紧急");
const QString kImportant = QStringLiteral("重要");

// A missing key and a JSON null both read as empty text, so callers can fall back with a plain
// emptiness test.
QString textOf(const QJsonObject &item, const QString &key)
{
    const QJsonValue value = item.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    return jsonread::valueText(value);
}

bool isDone(const QJsonObject &item)
{
    // Whatever is not exactly "completed", a missing status included, counts as pending.
    return item.value(QStringLiteral("status")) == QJsonValue(kCompleted);
}

bool isPending(const QJsonObject &item)
{
    return !isDone(item);
}

// Lets countWhere give the total through the same kind of function pointer as the other two
// counts.
bool anything(const QJsonObject &)
{
    return true;
}

// Both words, repeated or mixed, at the start of a text.
const QRegularExpression &leadingFlagWords()
{
    // "紧急重要紧急开会" is matched up to "开会", so one removal clears a whole run of words.
    static const QRegularExpression words(QStringLiteral("^(紧急|重要)+"));
    return words;
}

QString withoutLineBreaks(QString text)
{
    // The pair goes first: "a\r\nb" becomes "a b" with one blank, where the single replacements
    // alone would leave two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!jsonread::isInteger(value))
        return std::nullopt;
    return value.toInteger();
}

} // namespace

// The model stores ids only and reads the rows from the sheet when a view asks, so it must not
// outlive the sheet; the sheet makes it as its own child.
CategoryItemModel::CategoryItemModel(const CategoryEditSheetState &sheet, QObject *parent)
    : QAbstractListModel(parent)
    , m_sheet(sheet)
{}

int CategoryItemModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant CategoryItemModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qint64 id = m_ids.at(index.row());
    const CategoryEditSheetState::Row *row = m_sheet.row(id);
    // An id the sheet no longer holds gives an empty value instead of a dangling row.
    if (!row)
        return {};
    const QJsonObject &item = row->item;
    switch (role) {
    case ItemIdRole: return id;
    case Qt::DisplayRole:
    case TextRole: return withoutLineBreaks(CategoryEditSheetState::displayText(item));
    case DoneRole: return isDone(item);
    case UrgentRole: return row->urgent;
    case ImportantRole: return row->important;
    case CompletedTextRole: {
        // The date is formatted only for a finished item, so one that was restored shows no
        // completion time even if the field is still filled.
        const QString date =
            isDone(item)
                ? CategoryEditSheetState::formatDate(textOf(item, QStringLiteral("completed_at")), m_sheet.zone())
                : QString();
        return date.isEmpty() ? QString() : QStringLiteral("完成: ") + date;
    }
    case CreatedTextRole: {
        const QString date =
            CategoryEditSheetState::formatDate(textOf(item, QStringLiteral("created_at")), m_sheet.zone());
        return date.isEmpty() ? QString() : QStringLiteral("创建: ") + date;
    }
    // The label names what a tap will do, not the state the item is in.
    case StatusTextRole: return isDone(item) ? QStringLiteral("恢复") : QStringLiteral("完成");
    default: return {};
    }
}

QHash<int, QByteArray> CategoryItemModel::roleNames() const
{
    return {
        {ItemIdRole, "itemId"},
        {TextRole, "text"},
        {DoneRole, "done"},
        {UrgentRole, "urgent"},
        {ImportantRole, "important"},
        {CompletedTextRole, "completedText"},
        {CreatedTextRole, "createdText"},
        {StatusTextRole, "statusText"},
    };
}

void CategoryItemModel::reset(QList<qint64> ids)
{
    // Compared before the ids are replaced, but signalled after the reset, when rowCount already
    // gives the new number.
    const bool counted = ids.size() != m_ids.size();
    beginResetModel();
    m_ids = std::move(ids);
    endResetModel();
    if (counted)
        emit countChanged();
}

void CategoryItemModel::move(int from, int to)
{
    // beginMoveRows refuses a move onto the same place, and endMoveRows must not follow a refused
    // one.
    if (from == to)
        return;
    // Qt counts the destination before the row leaves its place.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    // The list takes the final index where Qt takes the gap: moving row 1 to 3 passes 4 above and
    // 3 here, moving row 3 to 1 passes 1 in both.
    m_ids.move(from, to);
    endMoveRows();
}

void CategoryItemModel::rowChanged(qint64 id)
{
    // A row hidden by the filter is not in m_ids, and then there is nothing to redraw.
    const int row = int(m_ids.indexOf(id));
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

CategoryEditSheetState::CategoryEditSheetState(QString category, QString theme, CategoryEditSheetSetup setup,
                                               std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_category(std::move(category))
    , m_reminderColor(ThemePalette::forKey(theme).primary)
    , m_setup(std::move(setup))
    , m_messageBar(m_setup.messageBar)
    , m_model(new CategoryItemModel(*this, this))
    , m_outcome(std::make_shared<CategoryEditSheetResult>())
{
    // A true answer comes from a finished save; a cancelled sheet leaves saved as it was. The
    // result is shared, so the opener can read it after this state is gone.
    connect(this, &DialogState::answeredChanged, this, [this] {
        if (this->answer()->result() && this->answer()->result()->toBool())
            m_outcome->saved = true;
    });
}

void CategoryEditSheetState::start()
{
    // Not awaited: the sheet can be shown while its items are still on the way, with the loading
    // flag telling the view.
    runDetached(loadPlans(), QStringLiteral("CategoryEditSheet.load"));
}

bool CategoryEditSheetState::isWork() const
{
    return m_category == QString::fromUtf8(kWorkCategory);
}

void CategoryEditSheetState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void CategoryEditSheetState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void CategoryEditSheetState::show(const QString &text, int tone, int durationMs)
{
    if (m_messageBar)
        m_messageBar->show(text, MessageBarQueue::Tone(tone), std::chrono::milliseconds(durationMs));
}

// The pointer leads into m_rows and goes stale when rows are replaced by a reload. Callers take
// what they need from it before they await.
const CategoryEditSheetState::Row *CategoryEditSheetState::row(qint64 id) const
{
    const auto found = m_rows.constFind(id);
    return found == m_rows.constEnd() ? nullptr : &*found;
}

// Changes come in the order the items were first edited: editing 7, then 3, then 7 again gives 7
// and 3, with 7 in its latest form. The list is a copy, so a save can walk it across awaits.
QList<std::pair<qint64, QJsonObject>> CategoryEditSheetState::pendingChanges() const
{
    QList<std::pair<qint64, QJsonObject>> changes;
    for (qint64 id : m_pendingOrder)
        changes.append({id, m_pending.value(id)});
    return changes;
}

QString CategoryEditSheetState::displayText(const QJsonObject &item)
{
    const QString title = textOf(item, QStringLiteral("title"));
    // Trimmed only for the test; a title that holds more than blanks is given back as stored.
    if (!title.trimmed().isEmpty())
        return title;
    return textOf(item, QStringLiteral("content"));
}

QString CategoryEditSheetState::formatDate(const QString &text, const QTimeZone &zone)
{
    if (text.isEmpty())
        return {};
    // A time with a zone is that instant, shown on the local clock.
    const std::optional<QDateTime> time = isotime::localDateTime(QStringView(text), zone);
    if (!time)
        return {};
    // Month and day carry no leading zero but the hour does: 7 March, five past nine, shows as
    // "3/7 09:05".
    return time->toString(QStringLiteral("M/d HH:mm"));
}

void CategoryEditSheetState::setFilter(const QString &filter)
{
    // Unknown names are ignored, so the rest of the class can rely on the filter being one of
    // three values.
    if (filter == m_filter
        || (filter != QLatin1String("all") && filter != QLatin1String("pending") && filter != kCompleted))
        return;
    m_filter = filter;
    // The rows are rebuilt before the signal, so a listener already finds the new list.
    updateFilteredPlans();
    emit filterChanged();
}

int CategoryEditSheetState::countWhere(bool (*keep)(const QJsonObject &)) const
{
    int count = 0;
    // Counts over m_order and not m_shown, which keeps the chip numbers independent of the chosen
    // filter.
    for (qint64 id : m_order)
        count += keep(m_rows.value(id).item) ? 1 : 0;
    return count;
}

QString CategoryEditSheetState::allChipText() const
{
    return QStringLiteral("全部 (%1)").arg(countWhere(anything));
}

QString CategoryEditSheetState::pendingChipText() const
{
    return QStringLiteral("未完成 (%1)").arg(countWhere(isPending));
}

QString CategoryEditSheetState::completedChipText() const
{
    return QStringLiteral("已完成 (%1)").arg(countWhere(isDone));
}

QString CategoryEditSheetState::emptyText() const
{
    if (m_filter == QLatin1String("all"))
        return QStringLiteral("暂无任务");
    return m_filter == kCompleted ? QStringLiteral("暂无已完成任务") : QStringLiteral("暂无未完成任务");
}

void CategoryEditSheetState::takeLoaded(const QList<QJsonObject> &items)
{
    QList<qint64> order;
    QHash<qint64, Row> rows;
    for (QJsonObject item : items) {
        const std::optional<qint64> id = jsonread::lenientInt(item.value(QStringLiteral("id")));
        // The id is the key of rows, edits and server calls, so an item without one cannot be
        // handled. Of two items with the same id the first stays.
        if (!id || rows.contains(*id)) {
            print(QStringLiteral("⚠️ [TaskList] 跳过没有编号的任务: ")
                  + QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact)));
            continue;
        }
        // What will be saved is what the row shows.
        if (const auto pending = m_pending.constFind(*id); pending != m_pending.constEnd()) {
            for (const QString &key :
                 {QStringLiteral("title"), QStringLiteral("content"), QStringLiteral("sort_order")}) {
                if (pending->contains(key))
                    item.insert(key, pending->value(key));
            }
        }
        const QString shown = displayText(item);
        // Here the flags follow the words anywhere in the text, so both can be on after a load; a
        // tap on one of them makes them exclusive.
        rows.insert(*id, Row{item, shown.contains(kUrgent), shown.contains(kImportant)});
        order.append(*id);
    }
    // A change of an item that is gone could only fail.
    for (qsizetype i = m_pendingOrder.size() - 1; i >= 0; --i) {
        if (!rows.contains(m_pendingOrder.at(i)))
            m_pending.remove(m_pendingOrder.takeAt(i));
    }
    // Both go in before updateFilteredPlans, which reads the order and looks up each id in the
    // rows.
    m_order = std::move(order);
    m_rows = std::move(rows);
    updateFilteredPlans();
    emit countsChanged();
}

void CategoryEditSheetState::updateFilteredPlans()
{
    QList<qint64> shown;
    for (qint64 id : m_order) {
        const QJsonObject &item = m_rows.value(id).item;
        // For "completed" the left side is true and finished items match; for "pending" it is
        // false and equals isDone for the unfinished ones.
        if (m_filter == QLatin1String("all") || (m_filter == kCompleted) == isDone(item))
            shown.append(id);
    }
    // Once the user has moved a row the sort is left out, as it would undo the order made by hand.
    if (!m_hasReordered) {
        // Urgent first, then important, each group in the server's order; only the title counts.
        const auto rank = [this](qint64 id) {
            const QString title = textOf(m_rows.value(id).item, QStringLiteral("title"));
            // Pairs compare from the left: a title with both words gives (0, 0), only urgent (0,
            // 1), only important (1, 0), neither (1, 1). The stable sort leaves equal ranks in
            // their order.
            return std::pair(title.contains(kUrgent) ? 0 : 1, title.contains(kImportant) ? 0 : 1);
        };
        std::stable_sort(shown.begin(), shown.end(), [&rank](qint64 a, qint64 b) { return rank(a) < rank(b); });
    }
    m_shown = shown;
    // The model gets the list that was just copied to m_shown; the row numbers it passes to
    // moveItem depend on the two being equal.
    m_model->reset(std::move(shown));
}

// Stores the whole item as it is now, so the row has to be changed before this is called. A later
// edit overwrites the entry but keeps its place in the sending order.
void CategoryEditSheetState::recordEdit(qint64 id)
{
    if (!m_pending.contains(id))
        m_pendingOrder.append(id);
    m_pending.insert(id, m_rows.value(id).item);
}

void CategoryEditSheetState::moveItem(int from, int to)
{
    const int count = int(m_shown.size());
    if (from < 0 || from >= count || to < 0 || to > count)
        return;
    // The target is a gap from 0 to count, counted while the row is still in place. Going down,
    // the row's own removal closes one gap: from 0 to gap 3 ends at index 2.
    if (from < to)
        --to;
    const qint64 id = m_shown.at(from);
    m_shown.move(from, to);
    m_model->move(from, to);
    m_hasReordered = true;

    // The same move among all items: right after the row now shown before it.
    const qsizetype oldIndex = m_order.indexOf(id);
    if (oldIndex >= 0) {
        // With all items 1, 2, 3, 4 and 2 hidden, moving 1 below 3 shows 3, 1, 4. The row above is
        // 3 at index 2, so the target is 3; taking 1 out first makes it 2, and the full order
        // becomes 2, 3, 1, 4.
        const qsizetype target = to == 0 ? 0 : m_order.indexOf(m_shown.at(to - 1)) + 1;
        m_order.removeAt(oldIndex);
        m_order.insert(oldIndex < target ? target - 1 : target, id);
    }
    // The top row gets the highest number.
    for (int i = 0; i < count; ++i) {
        const qint64 shownId = m_shown.at(i);
        // Three shown rows get 3, 2 and 1. Each of them becomes a pending edit, also those that
        // did not move, while hidden items keep their number.
        m_rows[shownId].item.insert(QStringLiteral("sort_order"), count - i);
        recordEdit(shownId);
    }
}

void CategoryEditSheetState::moveUp(int row)
{
    if (row > 0)
        moveItem(row, row - 1);
}

void CategoryEditSheetState::moveDown(int row)
{
    // The gap after the next row is meant: from row 0 it is 2, which moveItem turns into index 1.
    if (row + 1 < int(m_shown.size()))
        moveItem(row, row + 2);
}

void CategoryEditSheetState::flagChanged(qint64 id, bool urgentTapped)
{
    const auto found = m_rows.find(id);
    if (found == m_rows.end())
        return;
    // A reference, so the flags and texts set below land in m_rows itself and recordEdit picks
    // them up at the end.
    Row &row = *found;
    if (urgentTapped) {
        row.urgent = !row.urgent;
        if (row.urgent)
            row.important = false;
    } else {
        row.important = !row.important;
        if (row.important)
            row.urgent = false;
    }
    // The flag is stored as a word in the text. A tap on urgent turns "重要买牛奶" into "紧急买牛奶"; a
    // second tap leaves "买牛奶".
    QString text = displayText(row.item);
    text.remove(leadingFlagWords());
    text = text.trimmed();
    if (row.urgent)
        text.prepend(kUrgent);
    else if (row.important)
        text.prepend(kImportant);
    // Both fields get the same text, so the row reads alike whichever of them is used to show it.
    row.item.insert(QStringLiteral("title"), text);
    row.item.insert(QStringLiteral("content"), text);
    m_model->rowChanged(id);
    recordEdit(id);
}

void CategoryEditSheetState::toggleUrgent(qint64 id)
{
    flagChanged(id, true);
}

void CategoryEditSheetState::toggleImportant(qint64 id)
{
    flagChanged(id, false);
}

void CategoryEditSheetState::writeText(qint64 id, const QString &text)
{
    const auto found = m_rows.find(id);
    // The row is looked up again because a reload may have dropped it while the edit dialog was
    // open.
    if (found == m_rows.end())
        return;
    found->item.insert(QStringLiteral("title"), text);
    found->item.insert(QStringLiteral("content"), text);
    // Unlike a tap on a flag, typed text decides for itself: with both words in it, both flags are
    // on.
    found->urgent = text.contains(kUrgent);
    found->important = text.contains(kImportant);
    m_model->rowChanged(id);
    recordEdit(id);
}

// Returns at once and leaves the work to a detached coroutine, as the other entry points below do;
// results reach the user through the rows and the message bar.
void CategoryEditSheetState::editText(qint64 id)
{
    runDetached(showEditDialog(id), QStringLiteral("CategoryEditSheet.edit"));
}

void CategoryEditSheetState::toggleStatus(qint64 id)
{
    runDetached(togglePlanStatus(id), QStringLiteral("CategoryEditSheet.toggle"));
}

void CategoryEditSheetState::deleteItem(qint64 id)
{
    runDetached(deletePlan(id), QStringLiteral("CategoryEditSheet.delete"));
}

void CategoryEditSheetState::createReminder(qint64 id)
{
    runDetached(createReminderFromTask(id), QStringLiteral("CategoryEditSheet.reminder"));
}

void CategoryEditSheetState::save()
{
    runDetached(saveAllChanges(), QStringLiteral("CategoryEditSheet.save"));
}

QCoro::Task<> CategoryEditSheetState::loadPlans()
{
    QPointer<CategoryEditSheetState> self(this);
    print(QStringLiteral("🔍 [TaskList] 开始加载任务列表..."));
    print(QStringLiteral("📂 [TaskList] 类别类型: ") + m_category);
    setLoading(true);
    ApiService *api = m_setup.api;
    try {
        QList<QJsonObject> items;
        if (isWork())
            items = co_await api->getWorkTasks();
        else
            items = co_await api->getRecords(m_category);
        // From here on members are used, so a sheet closed during the request ends the load.
        if (!self)
            co_return;
        setLoading(false);
        QJsonArray data;
        for (const QJsonObject &item : items)
            data.append(item);
        print(QStringLiteral("✅ [TaskList] 成功获取任务: ") + QString::number(items.size()) + QStringLiteral(" 个"));
        print(QStringLiteral("📋 [TaskList] 任务数据: ")
              + QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
        takeLoaded(items);
    } catch (const std::exception &error) {
        // Logged before the check, so the failure is on record even when the sheet is gone. It is
        // not passed on, and the rows shown so far stay.
        print(QStringLiteral("❌ [TaskList] 加载任务失败: ") + describeFailure(error));
        if (!self)
            co_return;
        setLoading(false);
        show(QStringLiteral("加载失败: ") + describeFailure(error), int(MessageBarQueue::Tone::Error),
             int(MessageBarQueue::kDefaultDuration.count()));
    }
}

QCoro::Task<> CategoryEditSheetState::togglePlanStatus(qint64 id)
{
    QPointer<CategoryEditSheetState> self(this);
    const Row *shown = row(id);
    if (!shown)
        co_return;
    // The new status is worked out from the row before the first await, as the pointer may not be
    // valid afterwards.
    const QString status = isDone(shown->item) ? QStringLiteral("pending") : kCompleted;
    ApiService *api = m_setup.api;
    // Held by this coroutine as well, so a success can be noted even if the sheet is destroyed
    // during the call.
    const std::shared_ptr<CategoryEditSheetResult> outcome = m_outcome;
    DialogCall call(*this);
    QCoro::Task<> update = isWork() ? api->updatePlanStatus(id, status) : api->updateRecord(id, status);
    // A failure arrives as text here and not as an exception, so a single branch deals with it.
    const std::optional<QString> failure = co_await failureOf(std::move(update));
    if (failure) {
        print(QStringLiteral("❌ 更新任务状态失败: ") + *failure);
        if (self)
            show(QStringLiteral("更新失败: ") + *failure, int(MessageBarQueue::Tone::Error),
                 int(MessageBarQueue::kDefaultDuration.count()));
        co_return;
    }
    // The lists behind the sheet reload, whether it is still open or not.
    outcome->changedServer = true;
    if (!self)
        co_return;
    // The row is not changed locally: the reload brings the new status, the completion time and
    // the counts from the server.
    co_await loadPlans();
    if (self)
        show(status == kCompleted ? QStringLiteral("已标记为完成") : QStringLiteral("已恢复为未完成"),
             int(MessageBarQueue::Tone::Normal), 1000);
}

QCoro::Task<> CategoryEditSheetState::deletePlan(qint64 id)
{
    QPointer<CategoryEditSheetState> self(this);
    const Row *shown = row(id);
    if (!shown)
        co_return;
    QString name = textOf(shown->item, QStringLiteral("title")).trimmed();
    if (name.isEmpty())
        name = textOf(shown->item, QStringLiteral("content"));
    if (name.isEmpty())
        name = QStringLiteral("未命名");
    print(QStringLiteral("🗑️ [删除] 准备删除任务: ") + name + QStringLiteral(" (ID: ")
          + QString::number(id) + QLatin1Char(')'));
    const std::shared_ptr<ConfirmOpener> confirm = m_setup.confirm;
    // Without a way to ask, nothing is deleted.
    if (!confirm || !confirm->canOpen())
        co_return;
    ConfirmRequest question;
    question.title = QStringLiteral("确认删除");
    question.text = QStringLiteral("确定要删除任务\"") + name + QStringLiteral("\"吗？");
    question.confirmText = QStringLiteral("删除");
    const bool yes = co_await confirm->openConfirm(question);
    // The question may have been open for long; past this point only the id is used, not the row
    // pointer.
    if (!self || !yes)
        co_return;
    print(QStringLiteral("✅ [删除] 用户确认删除"));
    print(QStringLiteral("📡 [删除] 调用 API 删除任务..."));
    ApiService *api = m_setup.api;
    const std::shared_ptr<CategoryEditSheetResult> outcome = m_outcome;
    DialogCall call(*this);
    QCoro::Task<> removal = isWork() ? api->deletePlan(id) : api->deleteRecord(id);
    const std::optional<QString> failure = co_await failureOf(std::move(removal));
    if (failure) {
        print(QStringLiteral("❌ 删除任务失败: ") + *failure);
        if (self)
            show(QStringLiteral("删除失败: ") + *failure, int(MessageBarQueue::Tone::Error),
                 int(MessageBarQueue::kDefaultDuration.count()));
        co_return;
    }
    print(QStringLiteral("✅ [删除] API 调用成功"));
    outcome->changedServer = true;
    if (!self)
        co_return;
    // The reload also drops a pending edit of the deleted item, which takeLoaded finds without a
    // row.
    co_await loadPlans();
    if (self)
        show(QStringLiteral("已删除"), int(MessageBarQueue::Tone::Normal), 1000);
}

QCoro::Task<> CategoryEditSheetState::showEditDialog(qint64 id)
{
    QPointer<CategoryEditSheetState> self(this);
    const Row *shown = row(id);
    const std::shared_ptr<TaskTextDialogOpener> dialog = m_setup.taskText;
    if (!shown || !dialog || !dialog->canOpen())
        co_return;
    const std::optional<QString> text = co_await dialog->openTaskText(displayText(shown->item));
    // A cancelled or blank answer leaves the item as it was, so an item cannot be emptied this
    // way.
    if (self && text && !text->trimmed().isEmpty())
        writeText(id, text->trimmed());
}

// Only passes the item's text to the reminder dialog. Nothing of the sheet is used after the
// await, so no guard is needed.
QCoro::Task<> CategoryEditSheetState::createReminderFromTask(qint64 id)
{
    const Row *shown = row(id);
    const std::shared_ptr<ItemReminderDialogOpener> dialog = m_setup.reminder;
    if (!shown || !dialog || !dialog->canOpen())
        co_return;
    QString content = textOf(shown->item, QStringLiteral("title"));
    if (content.trimmed().isEmpty())
        content = textOf(shown->item, QStringLiteral("content"));
    co_await dialog->openItemReminder(content);
}

QCoro::Task<> CategoryEditSheetState::saveAllChanges()
{
    QPointer<CategoryEditSheetState> self(this);
    // A second tap during a save would send the same changes twice.
    if (m_saving)
        co_return;
    if (m_pendingOrder.isEmpty()) {
        show(QStringLiteral("没有需要保存的修改"), int(MessageBarQueue::Tone::Normal), 4000);
        co_return;
    }
    ApiService *api = m_setup.api;
    const std::shared_ptr<ConfirmOpener> confirm = m_setup.confirm;
    const std::shared_ptr<CategoryEditSheetResult> outcome = m_outcome;
    // Read once before the loop, since the sheet may be gone by the time a later change is sent.
    const bool work = isWork();
    setSaving(true);
    // Runs on each way out, early returns and failures included, so the flag cannot stay on. It
    // also covers the closing question, during which the sheet still counts as saving.
    const auto savingEnds = qScopeGuard([self] {
        if (self)
            self->setSaving(false);
    });
    // Every change is sent once the first is, whatever becomes of the sheet.
    DialogCall call(*this);
    try {
        int saved = 0;
        int failed = 0;
        // One after another, each awaited.
        const QList<std::pair<qint64, QJsonObject>> changes = pendingChanges();
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const qint64 id = changes.at(i).first;
            const QJsonObject copy = changes.at(i).second;
            const QJsonValue title = copy.value(QStringLiteral("title"));
            const std::optional<qint64> sortOrder = integerOf(copy.value(QStringLiteral("sort_order")));
            // Each change has its own try: if the second of three fails, the third is still sent
            // and the result is 2 saved and 1 failed.
            try {
                if (work) {
                    // Named before the await: g++ 12 destroys a conditional's
                    // temporary inside a co_await expression twice.
                    const std::optional<QString> text =
                        title.isString() ? std::optional<QString>(title.toString()) : std::nullopt;
                    // The id goes back as the JSON value the server gave, not as the parsed number
                    // used for the rows. A title that is no string is passed as none.
                    co_await api->updatePlan(copy.value(QStringLiteral("id")), sortOrder, text);
                } else {
                    // A record needs its title; the throw lands in the catch below and counts as
                    // one failed change.
                    if (!title.isString())
                        throw ApiError::fault(QStringLiteral("记录没有文字标题"));
                    print(QStringLiteral("📝 [保存] 更新记录: ID=") + QString::number(id) + QStringLiteral(", 标题=")
                          + title.toString() + QStringLiteral(", sort_order=")
                          + (sortOrder ? QString::number(*sortOrder) : QStringLiteral("null")));
                    co_await api->updateRecordTitle(copy.value(QStringLiteral("id")), title.toString(), sortOrder);
                }
                ++saved;
                outcome->changedServer = true;
            } catch (const std::exception &error) {
                print(QStringLiteral("保存任务 ") + QString::number(id) + QStringLiteral(" 失败: ")
                      + describeFailure(error));
                ++failed;
            }
        }
        if (!self)
            co_return;
        // Emptied before the reload, as takeLoaded would otherwise lay the edits over what the
        // server now holds.
        m_pendingOrder.clear();
        m_pending.clear();
        co_await loadPlans();
        if (!self)
            co_return;
        // Ended here and not at the end of the scope, so the call does not span the closing
        // question.
        call.end();
        // After a failure the sheet stays open with the reloaded list, and saved is not set.
        if (failed > 0) {
            show(QStringLiteral("成功保存 %1 个，失败 %2 个").arg(saved).arg(failed),
                 int(MessageBarQueue::Tone::Warning), int(MessageBarQueue::kDefaultDuration.count()));
            co_return;
        }
        // Starts as true so that the sheet also closes when no confirmation can be shown.
        bool closeSheet = true;
        if (confirm && confirm->canOpen()) {
            ConfirmRequest done;
            done.title = QStringLiteral("保存成功");
            done.text = QStringLiteral("已保存 %1 个任务的修改").arg(saved);
            done.confirmText = QStringLiteral("确定");
            done.destructive = false;
            done.cancellable = false;
            closeSheet = co_await confirm->openConfirm(done);
        }
        if (self && closeSheet)
            finish(QVariant(true));
    } catch (const std::exception &error) {
        if (self)
            show(QStringLiteral("保存失败: ") + describeFailure(error), int(MessageBarQueue::Tone::Error),
                 int(MessageBarQueue::kDefaultDuration.count()));
    }
}

QCoro::Task<CategoryEditSheetResult> WindowCategoryEditSheetOpener::openEditSheet(QString category, QString theme)
{
    if (!m_host)
        throw DialogError("no dialog host for the edit sheet");
    auto state = std::make_unique<CategoryEditSheetState>(std::move(category), std::move(theme), m_setup);
    // Fetched before the state is moved into the host, after which the pointer here is empty.
    const std::shared_ptr<CategoryEditSheetResult> outcome = state->outcome();
    state->start();
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(kSheetView, QStringLiteral("sheet"), std::move(state));
    co_await std::move(shown);
    // The dialog's own answer is not used: a sheet that was cancelled after a deletion still
    // reports changedServer.
    co_return *outcome;
}
