/*
 * Turns a reply and the loading state of a category's items into what its list shows: frame,
 * title, rows or an empty text, and which buttons are offered. buildCategoryList makes rows from
 * the loaded items when it has them, and otherwise parses them out of the reply's own lines. Item
 * rows from both sources pass through itemRow, so the prefix words are treated alike.
 * categoryListVariant then flattens the result into maps and lists of plain values.
 */
#include "category_list.h"

#include "core/json_read.h"
#include "message_classifier.h"

#include <QRegularExpression>
#include <QVariantList>

namespace {

const QString kUrgent = QStringLiteral("紧急");
const QString kImportant = QStringLiteral("重要");

bool isTitleLine(const QString &line)
{
    return line.contains(QStringLiteral("未完成")) || line.contains(QStringLiteral("工作任务"));
}

// Needs a blank after the dot and at least one character after that: "1. a" matches, "1.a" does
// not. numberedStart is looser, so "2. " with nothing behind it ends the item before it, yet
// becomes a plain row itself.
const QRegularExpression &numberedItem()
{
    static const QRegularExpression item(QStringLiteral("^([0-9]+)\\. (.+)$"));
    return item;
}

const QRegularExpression &numberedStart()
{
    static const QRegularExpression start(QStringLiteral("^[0-9]+\\. "));
    return start;
}

// The blanks after a prefix word, full-width space included.
const QRegularExpression &leadingBlanks()
{
    // Without the Unicode option \s covers ASCII blanks only, and a full-width space would stay at
    // the front of the shown text.
    static const QRegularExpression blanks(QStringLiteral("^\\s*"), QRegularExpression::UseUnicodePropertiesOption);
    return blanks;
}

// A value as text; absent and null count as empty.
QString textOf(const QJsonObject &item, const QString &key)
{
    const QJsonValue value = item.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    return jsonread::valueText(value);
}

CategoryListRow plainRow(const QString &line)
{
    CategoryListRow row;
    row.kind = CategoryListRow::Kind::Plain;
    row.text = line;
    row.shownText = line;
    return row;
}

// Looks at the first line only. Without a title there, buildCategoryList offers no "添加" for the
// reply's own list.
std::optional<QString> replyTitleLine(const QString &replyText)
{
    const QString first = replyText.section(QLatin1Char('\n'), 0, 0);
    if (isTitleLine(first))
        return first;
    return std::nullopt;
}

QList<CategoryListRow> rowsOfItems(const QList<QJsonObject> &items)
{
    QList<CategoryListRow> rows;
    rows.reserve(items.size());
    for (const QJsonObject &item : items)
        rows.append(itemRow(itemDisplayText(item), jsonread::lenientInt(item.value(QStringLiteral("id")))));
    return rows;
}

} // namespace

CategoryListRow itemRow(const QString &text, std::optional<qint64> id)
{
    CategoryListRow row;
    row.text = text;
    row.id = id;
    row.offersFullText = offersFullText(text);
    row.shownText = text;
    if (text.startsWith(kUrgent))
        row.prefix = CategoryListRow::Prefix::Urgent;
    else if (text.startsWith(kImportant))
        row.prefix = CategoryListRow::Prefix::Important;
    if (row.prefix != CategoryListRow::Prefix::None) {
        // Both prefix words are two characters long, so one cut serves either; a prefix of another
        // length would need its own. "紧急 开会" is shown as "开会", while `text` keeps the whole
        // wording.
        const QString rest = text.mid(2);
        row.shownText = rest.mid(leadingBlanks().match(rest).capturedLength());
    }
    return row;
}

QList<CategoryListRow> rowsFromReplyText(const QString &replyText)
{
    const QStringList lines = replyText.split(QLatin1Char('\n'));
    QList<CategoryListRow> rows;
    // A title line is skipped because replyTitleLine already hands it out as the title; as a row
    // it would appear twice.
    qsizetype i = !lines.isEmpty() && isTitleLine(lines.first()) ? 1 : 0;
    for (; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch match = numberedItem().match(line);
        if (!match.hasMatch()) {
            rows.append(plainRow(line));
            continue;
        }
        // The lines up to the next numbered one belong to this item, blank ones left out.
        QString text = match.captured(2);
        // Looks one line ahead, so `i` stops on the item's last line and the outer loop goes on
        // with the next numbered one. "1. a", "", "b", "2. c" gives the items "a\nb" and "c".
        // Closing words after the last item therefore join that item.
        while (i + 1 < lines.size() && !numberedStart().match(lines.at(i + 1)).hasMatch()) {
            ++i;
            if (!lines.at(i).trimmed().isEmpty())
                text += QLatin1Char('\n') + lines.at(i);
        }
        rows.append(itemRow(text, std::nullopt));
    }
    return rows;
}

// Items from "daily_records" prefer their content, others their title. Both are trimmed first, so
// a blank preferred text falls back to the other one.
QString itemDisplayText(const QJsonObject &item)
{
    const QString title = textOf(item, QStringLiteral("title")).trimmed();
    const QString content = textOf(item, QStringLiteral("content")).trimmed();
    const bool daily = textOf(item, QStringLiteral("source")) == QLatin1String("daily_records");
    const QString &preferred = daily ? content : title;
    const QString &other = daily ? title : content;
    if (!preferred.isEmpty())
        return preferred;
    if (!other.isEmpty())
        return other;
    return QStringLiteral("未命名");
}

// For "工作" and 3 this gives "未完成工作（共3个）：", which isTitleLine would accept as well.
QString pendingTitleLine(const QString &category, qsizetype count)
{
    return QStringLiteral("未完成") + category + QStringLiteral("（共") + QString::number(count)
           + QStringLiteral("个）：");
}

CategoryListContent buildCategoryList(const QString &replyText, const QString &category, CategoryListFlags flags,
                                      const CategoryListState &state)
{
    CategoryListContent content;
    const bool loaded = state.status == CategoryListState::Status::Loaded;
    // Holds while loading, after a failure and for a loaded but empty category. Once items are
    // there, the flag no longer matters and the framed list is built.
    if (flags.emptyWithAdd && !(loaded && !state.items.isEmpty())) {
        // The reply's own words with "添加", until the category turns out to hold items.
        content.emptyText = replyText;
        content.offersAdd = true;
        return content;
    }
    content.framed = true;
    content.offersEdit = true;
    if (loaded) {
        content.title = pendingTitleLine(category, state.items.size());
        if (state.items.isEmpty())
            content.emptyText = flags.emptyList ? replyText : QStringLiteral("📝 暂无") + category;
        else
            content.rows = rowsOfItems(state.items);
    } else {
        // Loading, or failed: nothing is known, so the reply's own list stands.
        content.title = replyTitleLine(replyText);
        content.rows = rowsFromReplyText(replyText);
    }
    // The loaded branch sets a title even for no items, so only a reply without a title line
    // leaves this false.
    content.offersAdd = content.title.has_value();
    return content;
}

// Optional values travel as a "has" flag plus a fallback, since an id of 0 or an empty title alone
// could not tell absent from present. The prefix goes out as its enum number, so readers depend on
// the order of those values.
QVariantMap categoryListVariant(const CategoryListContent &content)
{
    QVariantList rows;
    for (const CategoryListRow &row : content.rows) {
        rows.append(QVariantMap{
            {QStringLiteral("kind"),
             row.kind == CategoryListRow::Kind::Item ? QStringLiteral("item") : QStringLiteral("plain")},
            {QStringLiteral("text"), row.text},
            {QStringLiteral("shownText"), row.shownText},
            {QStringLiteral("hasId"), row.id.has_value()},
            {QStringLiteral("id"), row.id.value_or(0)},
            {QStringLiteral("prefix"), int(row.prefix)},
            {QStringLiteral("offersFullText"), row.offersFullText},
        });
    }
    return {
        {QStringLiteral("framed"), content.framed},
        {QStringLiteral("hasTitle"), content.title.has_value()},
        {QStringLiteral("title"), content.title.value_or(QString())},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("hasEmptyText"), content.emptyText.has_value()},
        {QStringLiteral("emptyText"), content.emptyText.value_or(QString())},
        {QStringLiteral("offersAdd"), content.offersAdd},
        {QStringLiteral("offersEdit"), content.offersEdit},
    };
}
