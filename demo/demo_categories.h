#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

// What the demo keeps of a user's categories: the work tasks ("工作"), the
// records of every other category, the custom categories, the enabled
// system categories, the hidden quick buttons and how often each was used.
// Lists come in the order the items were added, those the user ordered
// ("sort_order", highest first) before the rest. Work tasks and records
// share one run of ids, so none is ambiguous.
class DemoCategoryBook
{
public:
    static constexpr auto kWork = "工作";
    static constexpr int kCustomLimit = 20;

    struct Item
    {
        qint64 id = 0;
        qint64 userId = 0;
        QString category; // "工作" for a work task
        QString title;
        QString status = QStringLiteral("pending");
        std::optional<qint64> sortOrder;
        QDateTime createdAt;
        QDateTime completedAt;

        QJsonObject toJson() const;
    };

    // One call of the client to this book, and its reply: an object, or a
    // list where the call's reply is one.
    struct Route
    {
        QByteArray method;
        QString path; // below the web root
    };
    struct Reply
    {
        int status = 200;
        QJsonObject body;
        std::optional<QJsonArray> list;
    };
    static const QList<Route> &routes();
    Reply answer(const QString &path, qint64 userId, const QUrlQuery &query, const QJsonObject &body,
                 const QDateTime &now);

    // The seeded categories and items of a new user.
    void seed(qint64 userId, const QDateTime &now);

    // A category's items; `status` "pending" or "completed" filters, empty keeps all.
    QList<Item> itemsOf(qint64 userId, const QString &category, const QString &status) const;
    QJsonArray jsonOf(const QList<Item> &items) const;
    const Item &add(qint64 userId, QString category, QString title, const QDateTime &now);
    // False when the user has no such item in the work list (`work`) or among the records.
    bool update(qint64 userId, qint64 id, bool work, const QJsonObject &change, const QDateTime &now);
    bool remove(qint64 userId, qint64 id, bool work);

    // The names the canned assistant lists, each with its pending titles.
    QList<std::pair<QString, QStringList>> pendingByCategory(qint64 userId) const;

    QJsonArray customCategories(qint64 userId) const;
    QJsonArray enabledSystemCategories(qint64 userId) const;
    // The new category, or the reason it was refused.
    struct Added
    {
        QJsonObject category;
        QString refusal;
    };
    Added addCustom(qint64 userId, const QString &name);
    // How many items lost their category; none when there is no such category.
    std::optional<int> removeCustom(qint64 userId, qint64 id);

    QStringList hiddenButtons(qint64 userId) const { return m_hidden.value(userId); }
    void setHidden(qint64 userId, const QString &name, bool hidden);
    void countUse(qint64 userId, const QString &name) { ++m_usage[userId][name]; }
    QJsonArray usageStats(qint64 userId) const;

private:
    Item *find(qint64 userId, qint64 id, bool work);

    QList<Item> m_items;
    struct Category
    {
        qint64 id = 0;
        qint64 userId = 0;
        QString name;
        bool custom = true;
    };
    QList<Category> m_categories;
    QHash<qint64, QStringList> m_hidden;
    QHash<qint64, QHash<QString, qint64>> m_usage;
    qint64 m_lastItemId = 0;
    qint64 m_lastCategoryId = 0;
};
