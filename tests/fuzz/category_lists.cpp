// The category lists in the assistant's replies: the rows read from the
// reply's own text, and the list shown once the category's items loaded.
// Input: a line of words ("loaded" or "failed", "empty_list",
// "empty_with_add"); after "--" lines, the category, the reply's text and
// the loaded items as a JSON list. Promises: rows come from the reply's
// lines, their shown text the end of their text, a prefix only where the
// text begins with its word, never an id; loaded rows are the items, one
// each, with only the ids the items hold; the title counts them.

#include "chat/category_list.h"
#include "chat/message_classifier.h"
#include "core/json_read.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

void checkRow(const CategoryListRow &row)
{
    FUZZ_CHECK(row.text.endsWith(row.shownText), row.text + u'|' + row.shownText);
    // A plain row opens the whole reply instead.
    FUZZ_CHECK(row.offersFullText == (row.kind == CategoryListRow::Kind::Item && offersFullText(row.text)), row.text);
    switch (row.prefix) {
    case CategoryListRow::Prefix::Urgent: FUZZ_CHECK(row.text.startsWith(QStringLiteral("紧急")), row.text); break;
    case CategoryListRow::Prefix::Important: FUZZ_CHECK(row.text.startsWith(QStringLiteral("重要")), row.text); break;
    case CategoryListRow::Prefix::None: FUZZ_CHECK(row.shownText == row.text, row.text); break;
    }
}

void checkReplyRows(const QString &reply)
{
    const QList<CategoryListRow> rows = rowsFromReplyText(reply);
    const QStringList lines = reply.split(u'\n');
    qsizetype line = 0;
    for (const CategoryListRow &row : rows) {
        checkRow(row);
        FUZZ_CHECK(!row.id && !row.text.trimmed().isEmpty(), row.text);
        // Rows keep the reply's order: each begins on a later line than the last.
        const QString first = row.text.section(u'\n', 0, 0);
        while (line < lines.size() && !lines.at(line).endsWith(first))
            ++line;
        FUZZ_CHECK(line < lines.size(), row.text);
        ++line;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 4);
    const QByteArrayList words = parts.at(0).split(' ');
    const QString category = QString::fromUtf8(parts.at(1));
    const QString reply = QString::fromUtf8(parts.at(2));
    const QJsonArray items = fuzz::json(parts.at(3)).value_or(QJsonValue()).toArray();

    checkReplyRows(reply);

    CategoryListState state;
    if (words.contains("loaded"))
        state.status = CategoryListState::Status::Loaded;
    else if (words.contains("failed"))
        state.status = CategoryListState::Status::Failed;
    for (const QJsonValue &item : items)
        state.items.append(item.toObject());
    const CategoryListFlags flags{words.contains("empty_list"), words.contains("empty_with_add")};

    const CategoryListContent content = buildCategoryList(reply, category, flags, state);
    FUZZ_CHECK(content.offersAdd || content.offersEdit, reply);
    for (const CategoryListRow &row : content.rows)
        checkRow(row);
    if (state.status == CategoryListState::Status::Loaded && content.framed) {
        FUZZ_CHECK(content.title == pendingTitleLine(category, state.items.size()), content.title.value_or(QString()));
        FUZZ_CHECK(content.rows.size() == state.items.size(), QString::number(content.rows.size()));
        for (qsizetype i = 0; i < content.rows.size(); ++i) {
            FUZZ_CHECK(content.rows.at(i).id == jsonread::lenientInt(state.items.at(i).value(u"id")),
                       content.rows.at(i).text);
            FUZZ_CHECK(content.rows.at(i).text == itemDisplayText(state.items.at(i)), content.rows.at(i).text);
            FUZZ_CHECK(!content.rows.at(i).text.isEmpty(), fuzz::shown(state.items.at(i)));
        }
    }
    const QVariantMap shown = categoryListVariant(content);
    FUZZ_CHECK(shown.value(QStringLiteral("rows")).toList().size() == content.rows.size(), reply);
    return 0;
}
