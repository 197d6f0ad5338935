/*
 * Loads and keeps what the message bubbles share: a user's assistant look and the pending items of
 * a category. A drawn bubble asks categoryList, which answers at once from m_categoryItems or from
 * the load's state, starts a load if the key has none, and leaves the outcome to
 * categoryListChanged. m_categoryLoads names the load that speaks for a key, and a load replaced
 * there may no longer write. retryFailedCategory and refreshCategory are the two ways to replace
 * it.
 */
#include "bubble_caches.h"

#include "core/api_service.h"
#include "core/assistant_avatar.h"
#include "core/async.h"
#include "platform/preference_store.h"

#include <QPointer>

QCoro::Task<QList<QJsonObject>> ServerCategoryItems::pendingItems(QString category)
{
    const QString pending = QStringLiteral("pending");
    if (category == QString::fromUtf8(kWorkCategory))
        co_return co_await m_api->getWorkTasks(pending);
    co_return co_await m_api->getRecords(category, pending);
}

BubbleCaches::BubbleCaches(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<CategoryItemsSource> items,
                           QObject *parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_items(std::move(items))
{}

BubbleCaches::~BubbleCaches() = default;

QString BubbleCaches::categoryKey(std::optional<qint64> userId, const QString &category)
{
    // A user without an id and the id 0 share one key, as both begin with "0|".
    return QString::number(userId.value_or(0)) + QLatin1Char('|') + category;
}

QString BubbleCaches::assistantLookPreferenceKey(qint64 userId)
{
    return QStringLiteral("ai_assistant_avatar_") + QString::number(userId);
}

std::optional<QString> BubbleCaches::cachedAssistantLook(std::optional<qint64> userId) const
{
    if (!userId)
        return std::nullopt;
    // A missing entry and a cached none look the same here, which is why assistantLook keeps
    // m_looksRead as well.
    return m_looks.value(*userId);
}

std::optional<QString> BubbleCaches::assistantLook(std::optional<qint64> userId)
{
    if (!userId)
        return std::nullopt;
    if (std::optional<QString> cached = cachedAssistantLook(userId))
        return cached;
    // One read per user: a look that was not stored is not looked for again.
    if (!m_looksRead.contains(*userId)) {
        m_looksRead.insert(*userId);
        m_looks.insert(*userId,
                       normalizeAssistantAvatarValue(m_preferences->value(assistantLookPreferenceKey(*userId))));
    }
    return m_looks.value(*userId);
}

void BubbleCaches::updateAssistantLook(qint64 userId, std::optional<QString> value)
{
    m_looks.insert(userId, normalizeAssistantAvatarValue(value));
    // After a none the next assistantLook reads the preferences again; a real value is found in
    // the cache before that.
    m_looksRead.remove(userId);
    emit assistantLookChanged(userId);
}

bool BubbleCaches::hasCategoryItems(std::optional<qint64> userId, const QString &category) const
{
    return m_categoryItems.contains(categoryKey(userId, category));
}

std::optional<QList<QJsonObject>> BubbleCaches::cachedCategoryItems(std::optional<qint64> userId,
                                                                    const QString &category) const
{
    const auto found = m_categoryItems.constFind(categoryKey(userId, category));
    if (found == m_categoryItems.constEnd())
        return std::nullopt;
    return *found;
}

CategoryListState BubbleCaches::categoryList(std::optional<qint64> userId, const QString &category)
{
    const QString key = categoryKey(userId, category);
    // Items win over the load's state, so a failed refresh still shows the list loaded before it.
    if (const auto found = m_categoryItems.constFind(key); found != m_categoryItems.constEnd())
        return {CategoryListState::Status::Loaded, *found};
    std::shared_ptr<PendingLoad> load = m_categoryLoads.value(key);
    if (!load) {
        load = std::make_shared<PendingLoad>();
        // Entered before the load starts: a load that finishes at once looks itself up here and
        // would otherwise drop its result.
        m_categoryLoads.insert(key, load);
        runDetached(loadCategory(key, category, load), QStringLiteral("category list load"));
    }
    return load->state;
}

void BubbleCaches::retryFailedCategory(std::optional<qint64> userId, const QString &category)
{
    const QString key = categoryKey(userId, category);
    const std::shared_ptr<PendingLoad> load = m_categoryLoads.value(key);
    if (m_categoryItems.contains(key) || !load || load->state.status != CategoryListState::Status::Failed)
        return;
    // categoryList starts a load only when the key has none, so the failed one has to go first.
    m_categoryLoads.remove(key);
    categoryList(userId, category);
    emit categoryListChanged(key);
}

QCoro::Task<> BubbleCaches::loadCategory(QString key, QString category, std::shared_ptr<PendingLoad> load)
{
    // The caches can be destroyed during the await, so after it members are touched only once self
    // is checked.
    QPointer<BubbleCaches> self(this);
    // The source stays alive for this load even if the caches go first.
    const std::shared_ptr<CategoryItemsSource> source = m_items;
    // Kept apart from the items, since an empty list is a valid answer and not a failure.
    bool loaded = false;
    QList<QJsonObject> items;
    try {
        items = co_await source->pendingItems(category);
        loaded = true;
    } catch (const std::exception &) {
        // Stays failed until a new reply or a refresh asks again.
    }
    // A refresh or a retry started meanwhile has the newer word.
    if (!self || m_categoryLoads.value(key) != load)
        co_return;
    if (loaded) {
        m_categoryItems.insert(key, items);
        load->state = {CategoryListState::Status::Loaded, items};
    } else {
        load->state = {CategoryListState::Status::Failed, {}};
    }
    emit categoryListChanged(key);
}

QCoro::Task<> BubbleCaches::refreshCategory(std::optional<qint64> userId, QString category)
{
    const QString key = categoryKey(userId, category);
    // This load is the category's from now on; one still running loses its word.
    auto load = std::make_shared<PendingLoad>();
    // With load A still running, B takes its place here; A later finds B under the key and leaves
    // without writing. The cached items stay untouched meanwhile, so bubbles go on showing them.
    m_categoryLoads.insert(key, load);
    QPointer<BubbleCaches> self(this);
    const std::shared_ptr<CategoryItemsSource> source = m_items;
    std::optional<QList<QJsonObject>> items;
    std::exception_ptr failure;
    try {
        items = co_await source->pendingItems(category);
    } catch (...) {
        // Held back so that the category's state is settled before the failure goes to the caller.
        failure = std::current_exception();
    }
    // An overtaken refresh writes nothing, yet its own failure is still rethrown below.
    if (self && m_categoryLoads.value(key) == load) {
        if (items) {
            m_categoryItems.insert(key, *items);
            load->state = {CategoryListState::Status::Loaded, *items};
            emit categoryListChanged(key);
        } else {
            // The old list stays; without one the category counts as failed, not as loading.
            load->state = {CategoryListState::Status::Failed, {}};
            if (!m_categoryItems.contains(key))
                emit categoryListChanged(key);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}
