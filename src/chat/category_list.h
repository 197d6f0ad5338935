#pragma once

#include "bubble_caches.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// One row of a category list in a reply.
struct CategoryListRow
{
    enum class Kind {
        Item,  // the mark "○ ", the text and the alarm icon
        Plain, // a line of the reply that names no item: its tap opens the whole reply
    };
    // How an item's text begins: its word is left out and the rest coloured.
    enum class Prefix { None, Urgent, Important };

    Kind kind = Kind::Item;
    QString text;             // as it came, prefix included (alarm icon, selection, full text)
    QString shownText;        // without a leading "紧急" or "重要" and the blanks after it
    std::optional<qint64> id; // none for rows read from the reply's text
    Prefix prefix = Prefix::None;
    bool offersFullText = false; // more than 3 lines or 150 characters

    bool operator==(const CategoryListRow &) const = default;
};

// What a reply's category list shows at one moment.
struct CategoryListContent
{
    bool framed = false;          // the frame: a title row (or "编辑" alone) above the rows
    std::optional<QString> title; // the title row with "添加" and "编辑"; none: "编辑" alone
    QList<CategoryListRow> rows;
    std::optional<QString> emptyText; // the empty state, inside the frame or alone with "添加"
    bool offersAdd = false;
    bool offersEdit = false;

    bool operator==(const CategoryListContent &) const = default;
};

// How the reply asks for the list.
struct CategoryListFlags
{
    bool emptyList = false;    // the reply says the category is empty
    bool emptyWithAdd = false; // ...and offers to add to it (an empty category list, not the live one)
};

// The list of a reply from its text, its category, its flags and what the
// cache holds. While the items load, and after a load failed, the reply's
// own title line and rows stand in; once loaded, the items with a title
// that counts them.
CategoryListContent buildCategoryList(const QString &replyText, const QString &category, CategoryListFlags flags,
                                      const CategoryListState &state);

// The rows a reply's text lists: numbered items (with the lines that follow
// them) and plain lines, after a title line.
QList<CategoryListRow> rowsFromReplyText(const QString &replyText);
// The text an item is shown with: by "source", its content or its title; "未命名" without either.
QString itemDisplayText(const QJsonObject &item);
// "未完成" + category + "（共" + count + "个）："
QString pendingTitleLine(const QString &category, qsizetype count);
// An item row for the text, with its prefix read.
CategoryListRow itemRow(const QString &text, std::optional<qint64> id);

// For the views: {framed, hasTitle, title, rows: [{kind: "item"|"plain", text,
// shownText, hasId, id, prefix: 0|1|2, offersFullText}], hasEmptyText,
// emptyText, offersAdd, offersEdit}.
QVariantMap categoryListVariant(const CategoryListContent &content);
