/*
 * Keeps work tasks, records, categories and button settings in memory and turns client calls into
 * JSON replies. Calls enter through answer(), which picks a branch by path, reads the query or
 * body, and hands the work to the other methods. Items and categories of different users lie side
 * by side in shared lists, so lookups filter by user id. An item refers to its category by name,
 * not by id. seed() gives a user the starting content; running it twice for one user would add
 * everything twice. Times come from the caller as `now`, never from the clock.
 */
#include "demo_categories.h"

#include <algorithm>

namespace {

// An invalid time becomes an empty string here; toJson() tests validity itself where it wants null
// instead.
QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toString(Qt::ISODate) : QString();
}

QJsonObject succeeded()
{
    return QJsonObject{{QStringLiteral("success"), true}};
}

// The client reads "message" or "error" depending on the call, so both are there.
DemoCategoryBook::Reply refused(int status, const QString &text)
{
    return {status,
            QJsonObject{
                {QStringLiteral("success"), false}, {QStringLiteral("message"), text}, {QStringLiteral("error"), text}},
            std::nullopt};
}

// Gives nothing unless the key holds a whole JSON number. toInteger() falls back to 0 for a
// fraction, so 2.5 is compared with 0.0 and refused, while 7 equals 7.0 and passes. A missing key,
// or an id sent as the text "7", already fails isDouble().
std::optional<qint64> idOf(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

} // namespace

// The title goes out under both "title" and "content". An unset completion time or sort order is
// sent as null rather than left out, so those keys are present in every item.
QJsonObject DemoCategoryBook::Item::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), title},
        {QStringLiteral("status"), status},
        {QStringLiteral("created_at"), timeText(createdAt)},
        {QStringLiteral("completed_at"), completedAt.isValid() ? QJsonValue(timeText(completedAt)) : QJsonValue()},
        {QStringLiteral("sort_order"), sortOrder ? QJsonValue(*sortOrder) : QJsonValue()},
    };
    if (category != QString::fromUtf8(kWork))
        json.insert(QStringLiteral("subcategory_name"), category);
    return json;
}

// Adds two system categories and one custom one, numbered from a counter shared by all users. 工作
// gets no entry in m_categories: it exists only as the fixed name kWork.
void DemoCategoryBook::seed(qint64 userId, const QDateTime &now)
{
    for (const QString &name : {QStringLiteral("生活"), QStringLiteral("学习")})
        m_categories.append({++m_lastCategoryId, userId, name, false});
    m_categories.append({++m_lastCategoryId, userId, QStringLiteral("读书"), true});
    const QList<std::pair<QString, QString>> items{
        {QString::fromUtf8(kWork), QStringLiteral("整理本周周报")},
        {QString::fromUtf8(kWork), QStringLiteral("紧急 回复客户的邮件")},
        {QString::fromUtf8(kWork), QStringLiteral("准备周五的项目评审")},
        {QStringLiteral("生活"), QStringLiteral("买牛奶和鸡蛋")},
        {QStringLiteral("生活"), QStringLiteral("重要 预约周末理发")},
        {QStringLiteral("读书"), QStringLiteral("三体")},
    };
    // Creation times step back one hour per item: of the six, the first is dated six hours before
    // now and the last one hour before, so the list runs from oldest to newest.
    for (qsizetype i = 0; i < items.size(); ++i)
        add(userId, items.at(i).first, items.at(i).second, now.addSecs(-3600 * (items.size() - i)));
}

// Returns copies, so the result stays valid when the book changes, but edits to it do not reach
// the book.
QList<DemoCategoryBook::Item> DemoCategoryBook::itemsOf(qint64 userId, const QString &category,
                                                        const QString &status) const
{
    QList<Item> found;
    for (const Item &item : m_items) {
        if (item.userId == userId && item.category == category && (status.isEmpty() || item.status == status))
            found.append(item);
    }
    // Items with a sort order come first, highest number first. Two items without one compare as
    // equal, and the stable sort leaves them as added: orders none, 1, none, 5 come out as 5, 1,
    // none, none. A plain std::sort could shuffle the equal ones.
    std::stable_sort(found.begin(), found.end(), [](const Item &a, const Item &b) {
        if (a.sortOrder.has_value() != b.sortOrder.has_value())
            return a.sortOrder.has_value();
        return a.sortOrder.value_or(0) > b.sortOrder.value_or(0);
    });
    return found;
}

QJsonArray DemoCategoryBook::jsonOf(const QList<Item> &items) const
{
    QJsonArray list;
    for (const Item &item : items)
        list.append(item.toJson());
    return list;
}

// Takes the next id from a counter that only goes up, so the id of a removed item is not given out
// again. The returned reference points into m_items and must be read before that list changes;
// answer() takes just the id from it. Title and category are stored as given, so checks belong to
// the caller.
const DemoCategoryBook::Item &DemoCategoryBook::add(qint64 userId, QString category, QString title,
                                                    const QDateTime &now)
{
    Item item;
    item.id = ++m_lastItemId;
    item.userId = userId;
    item.category = std::move(category);
    item.title = std::move(title);
    item.createdAt = now;
    m_items.append(item);
    return m_items.constLast();
}

// The `work` flag must agree with the item's category: work task 3 asked for with `work` false
// gives null, although the id exists. That keeps record calls off work tasks and the reverse. The
// pointer goes straight into m_items and holds only until the list changes.
DemoCategoryBook::Item *DemoCategoryBook::find(qint64 userId, qint64 id, bool work)
{
    for (Item &item : m_items) {
        if (item.userId == userId && item.id == id && (item.category == QString::fromUtf8(kWork)) == work)
            return &item;
    }
    return nullptr;
}

// Applies just the fields that are present with the right type; the others keep their value, so a
// change with nothing usable in it still returns true.
bool DemoCategoryBook::update(qint64 userId, qint64 id, bool work, const QJsonObject &change, const QDateTime &now)
{
    Item *item = find(userId, id, work);
    if (!item)
        return false;
    const QJsonValue status = change.value(QStringLiteral("status"));
    if (status.isString()) {
        // A string other than "completed" counts as pending, so only these two values are stored.
        // Going back to pending clears the completion time, and toJson() then sends null.
        item->status =
            status.toString() == QLatin1String("completed") ? QStringLiteral("completed") : QStringLiteral("pending");
        item->completedAt = item->status == QLatin1String("completed") ? now : QDateTime();
    }
    const QJsonValue title = change.value(QStringLiteral("title"));
    // A blank title is passed over without refusing the rest of the change.
    if (title.isString() && !title.toString().trimmed().isEmpty())
        item->title = title.toString().trimmed();
    const QJsonValue sortOrder = change.value(QStringLiteral("sort_order"));
    if (sortOrder.isDouble())
        item->sortOrder = sortOrder.toInteger();
    return true;
}

bool DemoCategoryBook::remove(qint64 userId, qint64 id, bool work)
{
    const Item *item = find(userId, id, work);
    if (!item)
        return false;
    // find() returned a pointer into this same list, so its distance from the start is the index
    // to remove. Nothing may change the list between the two steps.
    m_items.removeAt(item - m_items.constData());
    return true;
}

// Starts with 工作, then the user's categories in the order they were added. A category with nothing
// pending stays in, with an empty list, so the caller still learns its name.
QList<std::pair<QString, QStringList>> DemoCategoryBook::pendingByCategory(qint64 userId) const
{
    QStringList names{QString::fromUtf8(kWork)};
    for (const Category &category : m_categories) {
        if (category.userId == userId)
            names.append(category.name);
    }
    QList<std::pair<QString, QStringList>> lists;
    for (const QString &name : names) {
        QStringList titles;
        for (const Item &item : itemsOf(userId, name, QStringLiteral("pending")))
            titles.append(item.title);
        lists.append({name, titles});
    }
    return lists;
}

// Picks the categories whose `custom` flag is set; enabledSystemCategories() takes the rest, so a
// user's category shows up in exactly one of the two.
QJsonArray DemoCategoryBook::customCategories(qint64 userId) const
{
    QJsonArray list;
    for (const Category &category : m_categories) {
        if (category.userId == userId && category.custom)
            list.append(QJsonObject{{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}});
    }
    return list;
}

QJsonArray DemoCategoryBook::enabledSystemCategories(qint64 userId) const
{
    QJsonArray list;
    for (const Category &category : m_categories) {
        if (category.userId == userId && !category.custom)
            list.append(QJsonObject{{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}});
    }
    return list;
}

DemoCategoryBook::Added DemoCategoryBook::addCustom(qint64 userId, const QString &name)
{
    // Trimming comes before the checks, so 生活 with spaces around it still collides with the seeded
    // 生活.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {{}, QStringLiteral("类别名称不能为空")};
    int custom = 0;
    for (const Category &category : m_categories) {
        if (category.userId != userId)
            continue;
        if (category.name == trimmed || trimmed == QString::fromUtf8(kWork))
            return {{}, QStringLiteral("类别已存在")};
        custom += category.custom ? 1 : 0;
    }
    // System categories do not count here. With 19 custom ones another fits; with 20 it is
    // refused.
    if (custom >= kCustomLimit)
        return {{}, QStringLiteral("自定义类别已达上限")};
    m_categories.append({++m_lastCategoryId, userId, trimmed, true});
    return {QJsonObject{{QStringLiteral("id"), m_lastCategoryId}, {QStringLiteral("name"), trimmed}}, QString()};
}

// A system category or another user's id counts as not found and gives nothing, whereas a custom
// category without items gives 0.
std::optional<int> DemoCategoryBook::removeCustom(qint64 userId, qint64 id)
{
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
        // A copy, because removeAt() destroys the list entry while its name is still needed to
        // pick the items.
        const Category category = m_categories.at(i);
        if (category.userId != userId || category.id != id || !category.custom)
            continue;
        m_categories.removeAt(i);
        // Its records go with it: the client cannot show records without a category.
        const qsizetype before = m_items.size();
        m_items.removeIf([&](const Item &item) { return item.userId == userId && item.category == category.name; });
        return int(before - m_items.size());
    }
    return std::nullopt;
}

// Removing first and appending after keeps a name in the list at most once, however often it is
// hidden.
void DemoCategoryBook::setHidden(qint64 userId, const QString &name, bool hidden)
{
    QStringList &names = m_hidden[userId];
    names.removeAll(name);
    if (hidden)
        names.append(name);
}

// A user without counts gives an empty array. The order is that of a QHash, which is arbitrary, so
// callers must not rely on it.
QJsonArray DemoCategoryBook::usageStats(qint64 userId) const
{
    QJsonArray stats;
    const QHash<QString, qint64> counts = m_usage.value(userId);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        stats.append(
            QJsonObject{{QStringLiteral("button_name"), it.key()}, {QStringLiteral("usage_count"), it.value()}});
    return stats;
}

// A route added here also needs a branch in answer(), because a path that matches none there falls
// through to the usage statistics.
const QList<DemoCategoryBook::Route> &DemoCategoryBook::routes()
{
    static const QList<Route> all{
        {"GET", QStringLiteral("/api/records")},
        {"POST", QStringLiteral("/api/record/add")},
        {"POST", QStringLiteral("/api/record/update")},
        {"POST", QStringLiteral("/api/record/delete")},
        {"GET", QStringLiteral("/api/work-tasks")},
        {"POST", QStringLiteral("/api/work-task/add")},
        {"POST", QStringLiteral("/api/work-task/update")},
        {"POST", QStringLiteral("/api/plan/update")},
        {"POST", QStringLiteral("/api/plan/delete")},
        {"POST", QStringLiteral("/api/custom-category/list")},
        {"POST", QStringLiteral("/api/custom-category/add")},
        {"POST", QStringLiteral("/api/custom-category/delete")},
        {"POST", QStringLiteral("/api/system-category/enabled")},
        {"POST", QStringLiteral("/api/button/hide")},
        {"POST", QStringLiteral("/api/button/show")},
        {"POST", QStringLiteral("/api/button/hidden-list")},
        {"POST", QStringLiteral("/api/button-usage/record")},
        {"POST", QStringLiteral("/api/button-usage/stats")},
    };
    return all;
}

DemoCategoryBook::Reply DemoCategoryBook::answer(const QString &path, qint64 userId, const QUrlQuery &query,
                                                 const QJsonObject &body, const QDateTime &now)
{
    const QString work = QString::fromUtf8(kWork);
    const QString title = body.value(QStringLiteral("title")).toString().trimmed();
    // A missing status parameter reads as an empty string, which itemsOf() takes as no filter.
    const QString status = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
    if (path == QLatin1String("/api/records")) {
        const QString category = query.queryItemValue(QStringLiteral("subcategory_name"), QUrl::FullyDecoded);
        // This reply is a bare array, so the list is set and the body stays empty; the work tasks
        // below are wrapped in an object instead.
        return {200, {}, jsonOf(itemsOf(userId, category, status))};
    }
    if (path == QLatin1String("/api/work-tasks"))
        return {200, QJsonObject{{QStringLiteral("tasks"), jsonOf(itemsOf(userId, work, status))}}, std::nullopt};
    if (path == QLatin1String("/api/record/add") || path == QLatin1String("/api/work-task/add")) {
        const QString category =
            path == QLatin1String("/api/record/add") ? body.value(QStringLiteral("subcategory_name")).toString() : work;
        if (title.isEmpty() || category.trimmed().isEmpty())
            return refused(400, QStringLiteral("标题不能为空"));
        QJsonObject reply = succeeded();
        reply.insert(QStringLiteral("id"), add(userId, category, title, now).id);
        return {200, reply, std::nullopt};
    }
    if (path == QLatin1String("/api/record/update") || path == QLatin1String("/api/work-task/update")
        || path == QLatin1String("/api/plan/update")) {
        const bool record = path == QLatin1String("/api/record/update");
        // Record updates name the item by "record_id", the other two by "id". The flag passed on
        // then picks the list, so a plan call acts on work tasks.
        const std::optional<qint64> id = idOf(body, record ? QStringLiteral("record_id") : QStringLiteral("id"));
        if (!id || !update(userId, *id, !record, body, now))
            return refused(404, QStringLiteral("任务不存在"));
        return {200, succeeded(), std::nullopt};
    }
    if (path == QLatin1String("/api/record/delete") || path == QLatin1String("/api/plan/delete")) {
        const std::optional<qint64> id = idOf(body, QStringLiteral("id"));
        if (!id || !remove(userId, *id, path == QLatin1String("/api/plan/delete")))
            return refused(404, QStringLiteral("任务不存在"));
        return {200, succeeded(), std::nullopt};
    }
    if (path == QLatin1String("/api/custom-category/list")) {
        QJsonObject reply = succeeded();
        reply.insert(QStringLiteral("categories"), customCategories(userId));
        return {200, reply, std::nullopt};
    }
    if (path == QLatin1String("/api/system-category/enabled")) {
        QJsonObject reply = succeeded();
        reply.insert(QStringLiteral("enabled"), enabledSystemCategories(userId));
        return {200, reply, std::nullopt};
    }
    if (path == QLatin1String("/api/custom-category/add")) {
        const Added added = addCustom(userId, body.value(QStringLiteral("name")).toString());
        if (!added.refusal.isEmpty())
            return refused(400, added.refusal);
        QJsonObject reply = succeeded();
        reply.insert(QStringLiteral("category"), added.category);
        return {200, reply, std::nullopt};
    }
    if (path == QLatin1String("/api/custom-category/delete")) {
        const std::optional<qint64> id = idOf(body, QStringLiteral("id"));
        // An unusable id and an unknown category end in the same 404. An affected count of 0 is
        // still a success, because the optional is tested and not its number.
        const std::optional<int> affected = id ? removeCustom(userId, *id) : std::nullopt;
        if (!affected)
            return refused(404, QStringLiteral("类别不存在"));
        QJsonObject reply = succeeded();
        reply.insert(QStringLiteral("affected_tasks"), *affected);
        return {200, reply, std::nullopt};
    }
    const QString button = body.value(QStringLiteral("button_name")).toString();
    if (path == QLatin1String("/api/button/hide") || path == QLatin1String("/api/button/show")) {
        if (button.isEmpty())
            return refused(400, QStringLiteral("按键名称不能为空"));
        setHidden(userId, button, path == QLatin1String("/api/button/hide"));
        return {200, succeeded(), std::nullopt};
    }
    if (path == QLatin1String("/api/button/hidden-list")) {
        QJsonObject reply = succeeded();
        reply.insert(QStringLiteral("hidden"), QJsonArray::fromStringList(hiddenButtons(userId)));
        return {200, reply, std::nullopt};
    }
    if (path == QLatin1String("/api/button-usage/record")) {
        if (button.isEmpty())
            return refused(400, QStringLiteral("按键名称不能为空"));
        countUse(userId, button);
        return {200, succeeded(), std::nullopt};
    }
    // Reached by /api/button-usage/stats, the one route whose path is not tested above.
    QJsonObject reply = succeeded();
    reply.insert(QStringLiteral("stats"), usageStats(userId));
    return {200, reply, std::nullopt};
}
