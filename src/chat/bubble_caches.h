#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class ApiService;
class PreferenceStore;

// Where the pending items of one category come from: the user's work tasks
// for "工作", the records of that category for any other name.
class CategoryItemsSource
{
public:
    virtual ~CategoryItemsSource() = default;
    virtual QCoro::Task<QList<QJsonObject>> pendingItems(QString category) = 0;
};

// The items on the server: the pending work tasks for "工作", the pending
// records of the category for any other name.
class ServerCategoryItems final : public CategoryItemsSource
{
public:
    // The service outlives every load (the run's one instance, or a test's).
    explicit ServerCategoryItems(ApiService *api)
        : m_api(api)
    {}
    QCoro::Task<QList<QJsonObject>> pendingItems(QString category) override;

    static constexpr auto kWorkCategory = "工作";

private:
    ApiService *m_api;
};

// What a category list shows at this moment.
struct CategoryListState
{
    enum class Status {
        Loading, // the first load runs: the reply's own text stands in
        Loaded,  // items holds the pending items
        Failed,  // the load failed: nothing is known until a new reply or a refresh loads it again
    };
    Status status = Status::Loading;
    QList<QJsonObject> items;

    bool operator==(const CategoryListState &) const = default;
};

// The caches every message bubble of the run shares: the assistant's look per
// user, and the pending items per user and category. Made once by the app and
// handed to the chat page, so every bubble of one user (and category) causes
// at most one load until a refresh or a new look replaces it; sign-out keeps them.
class BubbleCaches : public QObject
{
    Q_OBJECT
public:
    BubbleCaches(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<CategoryItemsSource> items,
                 QObject *parent = nullptr);
    ~BubbleCaches() override;

    // "12|工作"; a user without an id counts as 0.
    static QString categoryKey(std::optional<qint64> userId, const QString &category);
    // The stored key of the user's chosen assistant look.
    static QString assistantLookPreferenceKey(qint64 userId);

    // The cached look; none when there is none or it is none.
    std::optional<QString> cachedAssistantLook(std::optional<qint64> userId) const;
    // The look a bubble shows: the cached one, else the stored one, read once
    // per user until updateAssistantLook; none means the default look.
    std::optional<QString> assistantLook(std::optional<qint64> userId);
    // The chat page's look sync: the new value for every bubble drawn after it.
    void updateAssistantLook(qint64 userId, std::optional<QString> value);

    bool hasCategoryItems(std::optional<qint64> userId, const QString &category) const;
    std::optional<QList<QJsonObject>> cachedCategoryItems(std::optional<qint64> userId, const QString &category) const;
    // The list a bubble shows; starts the category's load when none ran yet.
    // A redraw never retries a failed load.
    CategoryListState categoryList(std::optional<qint64> userId, const QString &category);
    // A new reply names the category: a load that failed runs again.
    void retryFailedCategory(std::optional<qint64> userId, const QString &category);
    // Loads the category again after an item was added, completed or edited:
    // the new items replace the old on success; on failure the old list stays
    // and the failure reaches the caller.
    QCoro::Task<> refreshCategory(std::optional<qint64> userId, QString category);

signals:
    void assistantLookChanged(qint64 userId);
    // A category's cached items or load state changed; key as categoryKey gives it.
    void categoryListChanged(const QString &key);

private:
    struct PendingLoad
    {
        CategoryListState state;
    };

    QCoro::Task<> loadCategory(QString key, QString category, std::shared_ptr<PendingLoad> load);

    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<CategoryItemsSource> m_items;
    QHash<qint64, std::optional<QString>> m_looks;
    QSet<qint64> m_looksRead;
    QHash<QString, QList<QJsonObject>> m_categoryItems;
    QHash<QString, std::shared_ptr<PendingLoad>> m_categoryLoads;
};
