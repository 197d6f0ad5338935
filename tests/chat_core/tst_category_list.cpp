// What a reply's category list shows, as one function of the reply, its
// category, its flags and the cache: the title rule, the rows read from the
// reply's text, the rebuilt count, prefixes, display texts, and the reply's
// own list standing in while nothing is known (loading or failed).

#include "chat/category_list.h"

#include <QJsonDocument>
#include <QTest>

using Status = CategoryListState::Status;
using Row = CategoryListRow;

namespace {

// Builds one cached item the way the server's JSON would hold it. The id is a QJsonValue so that a
// row can pass a number, a text, null or nothing usable; title and content keys are present even
// when their texts are empty.
QJsonObject task(const QJsonValue &id, const QString &title, const QString &content = {}, const QString &source = {})
{
    QJsonObject item{{QStringLiteral("title"), title}, {QStringLiteral("content"), content}};
    // Only an undefined id leaves the key out. A default-constructed QJsonValue is null, not
    // undefined, so it is stored as "id": null, which loadedItemsKeepTheirIds relies on.
    if (!id.isUndefined())
        item.insert(QStringLiteral("id"), id);
    if (!source.isEmpty())
        item.insert(QStringLiteral("source"), source);
    return item;
}

// An expected numbered row. The kind stays at the struct's default, while plain() sets its kind
// explicitly; the id is absent for rows read from a reply and set for rows from the cache.
Row item(const QString &text, const QString &shown, std::optional<qint64> id = std::nullopt,
         Row::Prefix prefix = Row::Prefix::None)
{
    Row row;
    row.text = text;
    row.shownText = shown;
    row.id = id;
    row.prefix = prefix;
    // The expectation restates the rule instead of asking the tested code: four lines (three
    // newlines) or more than 150 UTF-16 units. So 151 characters on one line offer the full text
    // and 150 do not.
    row.offersFullText = text.count(QLatin1Char('\n')) >= 3 || text.size() > 150;
    return row;
}

// A line outside any item: both texts are the same, with no prefix split off and no id.
Row plain(const QString &text)
{
    Row row;
    row.kind = Row::Kind::Plain;
    row.text = text;
    row.shownText = text;
    return row;
}

// The usual frame with its edit button. The add button goes with the title line, so passing
// std::nullopt as the title also expects no add button.
CategoryListContent framed(std::optional<QString> title, QList<Row> rows, std::optional<QString> emptyText = {})
{
    CategoryListContent content;
    content.framed = true;
    content.offersEdit = true;
    content.offersAdd = title.has_value();
    content.title = std::move(title);
    content.rows = std::move(rows);
    content.emptyText = std::move(emptyText);
    return content;
}

// The unframed form: no title, no rows and no edit button, just the message with an add button.
CategoryListContent alone(const QString &text)
{
    CategoryListContent content;
    content.emptyText = text;
    content.offersAdd = true;
    return content;
}

// Both sides of a comparison go through this, so a mismatch is reported as readable JSON instead
// of an opaque struct. A difference is noticed only in what categoryListVariant writes out.
QByteArray shown(const CategoryListContent &content)
{
    return QJsonDocument::fromVariant(categoryListVariant(content)).toJson(QJsonDocument::Indented);
}

const QString kWork = QStringLiteral("工作");
// Covers three parsing cases at once: a title line, an item continued on an indented line, and a
// blank line between items that must not end up in the first item's text.
const QString kReply = QStringLiteral("未完成工作（共2个）：\n1. 写周报\n   附上数据\n\n2. 复盘");
const QString kEmptyReply = QStringLiteral("📝 暂无学习，要添加一条吗？");

} // namespace

// The data functions store these types in QVariant-backed test columns, which needs them known to
// the meta-type system.
Q_DECLARE_METATYPE(CategoryListState)
Q_DECLARE_METATYPE(CategoryListRow)
Q_DECLARE_METATYPE(CategoryListFlags)
Q_DECLARE_METATYPE(CategoryListContent)

class TestCategoryList : public QObject
{
    Q_OBJECT

private slots:
    void listFromReplyAndCache_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("category");
        QTest::addColumn<CategoryListFlags>("flags");
        QTest::addColumn<CategoryListState>("state");
        QTest::addColumn<CategoryListContent>("expected");

        // live keeps the struct's defaults. The other two sets go with replies that announce an
        // empty list, and differ in whether that announcement comes with an add button.
        const CategoryListFlags live;
        const CategoryListFlags emptyLive{true, false};
        const CategoryListFlags emptyWithAdd{true, true};
        // These rows carry no ids, because a reply's text has only list numbers, and those are not
        // item ids.
        const QList<Row> replyRows{item(QStringLiteral("写周报\n   附上数据"), QStringLiteral("写周报\n   附上数据")),
                                   item(QStringLiteral("复盘"), QStringLiteral("复盘"))};

        QTest::newRow("loading: the reply's title and its two items")
            << kReply << kWork << live << CategoryListState{} << framed(kReply.section('\n', 0, 0), replyRows);
        // Nothing is known after a failure either: no "（共0个）", no "📝 暂无".
        QTest::newRow("failed: as while loading") << kReply << kWork << live << CategoryListState{Status::Failed, {}}
                                                  << framed(kReply.section('\n', 0, 0), replyRows);
        // Three cached items replace both the rows and the count: the reply says 2, the title
        // becomes 3. The id given as the text "3" still comes out as the number 3.
        QTest::newRow("loaded: the server's count, whatever the reply said")
            << kReply << kWork << live
            << CategoryListState{Status::Loaded,
                                 {task(1, QStringLiteral("甲")), task(2, QStringLiteral("乙")),
                                  task(QStringLiteral("3"), QStringLiteral("丙"))}}
            << framed(QStringLiteral("未完成工作（共3个）："), {item(QStringLiteral("甲"), QStringLiteral("甲"), 1),
                                                                item(QStringLiteral("乙"), QStringLiteral("乙"), 2),
                                                                item(QStringLiteral("丙"), QStringLiteral("丙"), 3)});
        // Zero items is a known answer once loaded, so the title counts 0 and the empty text is
        // built from the category name. The reply's two items disappear.
        QTest::newRow("loaded empty") << kReply << kWork << live << CategoryListState{Status::Loaded, {}}
                                      << framed(QStringLiteral("未完成工作（共0个）："), {},
                                                QStringLiteral("📝 暂无工作"));
        // Here the empty text is the reply's full sentence, not the shorter "📝 暂无学习" that would be
        // built from the category. The title is still rebuilt.
        QTest::newRow("loaded empty, the reply says so")
            << kEmptyReply << QStringLiteral("学习") << emptyLive << CategoryListState{Status::Loaded, {}}
            << framed(QStringLiteral("未完成学习（共0个）："), {}, kEmptyReply);
        // "当前" opens the list, but only "未完成" or "工作任务" make a title.
        QTest::newRow("loading, no title line: 编辑 alone")
            << QStringLiteral("当前生活（共1个）\n1. 买菜") << QStringLiteral("生活") << live << CategoryListState{}
            << framed(std::nullopt, {plain(QStringLiteral("当前生活（共1个）")),
                                     item(QStringLiteral("买菜"), QStringLiteral("买菜"))});
        // The same reply as in the row before, now with one cached item: the plain first line is
        // gone and a rebuilt title takes its place.
        QTest::newRow("loaded, no title line: the rebuilt one brings 添加")
            << QStringLiteral("当前生活（共1个）\n1. 买菜") << QStringLiteral("生活") << live
            << CategoryListState{Status::Loaded, {task(9, QStringLiteral("买菜"))}}
            << framed(QStringLiteral("未完成生活（共1个）："),
                      {item(QStringLiteral("买菜"), QStringLiteral("买菜"), 9)});
        // The title is taken over as the reply wrote it, here without a closing colon, and is not
        // repeated as a plain row.
        QTest::newRow("工作任务 is a title line")
            << QStringLiteral("你的工作任务（共1个）\n1. 周报") << kWork << live << CategoryListState{}
            << framed(QStringLiteral("你的工作任务（共1个）"), {item(QStringLiteral("周报"), QStringLiteral("周报"))});

        // With both flags set, loading, failed and loaded empty all give the same bare message;
        // the cache changes the picture only when it holds items.
        QTest::newRow("empty with add, loading")
            << kEmptyReply << QStringLiteral("学习") << emptyWithAdd << CategoryListState{} << alone(kEmptyReply);
        QTest::newRow("empty with add, failed") << kEmptyReply << QStringLiteral("学习") << emptyWithAdd
                                                << CategoryListState{Status::Failed, {}} << alone(kEmptyReply);
        QTest::newRow("empty with add, loaded empty") << kEmptyReply << QStringLiteral("学习") << emptyWithAdd
                                                      << CategoryListState{Status::Loaded, {}} << alone(kEmptyReply);
        // One cached item outweighs the reply's claim of an empty list: the bare message gives way
        // to the framed list with a count of 1.
        QTest::newRow("empty with add, items came meanwhile")
            << kEmptyReply << QStringLiteral("学习") << emptyWithAdd
            << CategoryListState{Status::Loaded, {task(4, QStringLiteral("单词"))}}
            << framed(QStringLiteral("未完成学习（共1个）："),
                      {item(QStringLiteral("单词"), QStringLiteral("单词"), 4)});
    }

    void listFromReplyAndCache()
    {
        QFETCH(QString, reply);
        QFETCH(QString, category);
        QFETCH(CategoryListFlags, flags);
        QFETCH(CategoryListState, state);
        QFETCH(CategoryListContent, expected);
        QCOMPARE(shown(buildCategoryList(reply, category, flags, state)), shown(expected));
    }

    void rowsReadFromTheReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<Row>>("rows");
        // The title line yields no row. The line after it is neither title nor item, so it stays
        // plain, while the indented line after "1." joins that item with its newline and indent
        // kept.
        QTest::newRow("lines before the first item are plain")
            << QStringLiteral("未完成读书（共1个）：\n先说一句\n1. 三体\n   读完第一部")
            << QList<Row>{plain(QStringLiteral("先说一句")),
                          item(QStringLiteral("三体\n   读完第一部"), QStringLiteral("三体\n   读完第一部"))};
        // "2. " must not be swallowed as a continuation of 甲. It becomes a plain row with its
        // trailing blank intact, and "3. 丙" starts a new item as usual.
        QTest::newRow("a number without text ends the item and stands alone")
            << QStringLiteral("1. 甲\n2. \n3. 丙")
            << QList<Row>{item(QStringLiteral("甲"), QStringLiteral("甲")), plain(QStringLiteral("2. ")),
                          item(QStringLiteral("丙"), QStringLiteral("丙"))};
        QTest::newRow("no blank after the full stop is no item")
            << QStringLiteral("1.甲") << QList<Row>{plain(QStringLiteral("1.甲"))};
        QTest::newRow("blank lines only") << QStringLiteral("未完成（共0个）\n \n\t") << QList<Row>{};
        // The prefix and the blanks after it, including the ideographic space U+3000, are cut from
        // the shown text only. An item that is nothing but a prefix therefore has an empty shown
        // text and still keeps its full text.
        QTest::newRow("the whole row text with its prefix")
            << QStringLiteral("1. 紧急  开会\n2. 重要\u3000报告\n3. 紧急")
            << QList<Row>{
                   item(QStringLiteral("紧急  开会"), QStringLiteral("开会"), std::nullopt, Row::Prefix::Urgent),
                   item(QStringLiteral("重要\u3000报告"), QStringLiteral("报告"), std::nullopt, Row::Prefix::Important),
                   item(QStringLiteral("紧急"), QString(), std::nullopt, Row::Prefix::Urgent)};
        // Each item crosses one of the two limits: 151 characters is one past 150, and four lines
        // hold exactly three newlines. The second also shows that continuation lines need no
        // indent.
        QTest::newRow("a long item offers the full text")
            << QStringLiteral("1. ") + QString(151, QChar(u'长')) + QStringLiteral("\n2. 一\n二\n三\n四")
            << QList<Row>{item(QString(151, QChar(u'长')), QString(151, QChar(u'长'))),
                          item(QStringLiteral("一\n二\n三\n四"), QStringLiteral("一\n二\n三\n四"))};
    }

    void rowsReadFromTheReply()
    {
        QFETCH(QString, reply);
        QFETCH(QList<Row>, rows);
        // The rows are wrapped in otherwise default contents on both sides, so that shown() can
        // print them and only the rows can differ.
        CategoryListContent got;
        got.rows = rowsFromReplyText(reply);
        CategoryListContent want;
        want.rows = rows;
        QCOMPARE(shown(got), shown(want));
        // Compares the last row's flag directly. The isEmpty() guard is needed because last() must
        // not be called on an empty list; two empty lists compare as false with false.
        QCOMPARE(got.rows.isEmpty() ? false : got.rows.last().offersFullText,
                 rows.isEmpty() ? false : rows.last().offersFullText);
    }

    void itemDisplayTextBySource_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("daily records show the content")
            << task(1, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("daily_records")) << "B";
        // Content made only of blanks counts as no content, so the title is used.
        QTest::newRow("daily records without content show the title")
            << task(1, QStringLiteral("A"), QStringLiteral("  "), QStringLiteral("daily_records")) << "A";
        QTest::newRow("other sources show the title")
            << task(1, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("chat")) << "A";
        QTest::newRow("no title: the content, trimmed") << task(1, QString(), QStringLiteral(" B ")) << "B";
        QTest::newRow("neither") << task(1, QStringLiteral(" "), QString()) << QStringLiteral("未命名");
        // A null title and a missing content key are treated like empty texts and end at the same
        // placeholder.
        QTest::newRow("absent and null") << QJsonObject{{QStringLiteral("title"), QJsonValue::Null}}
                                         << QStringLiteral("未命名");
        QTest::newRow("a number as text") << QJsonObject{{QStringLiteral("title"), 42}} << "42";
    }

    void itemDisplayTextBySource()
    {
        QFETCH(QJsonObject, item);
        QFETCH(QString, text);
        QCOMPARE(itemDisplayText(item), text);
    }

    // Ids are optional per item: the text "x" and a null id give rows without one, and neither
    // costs the item its row or disturbs the id of the item after it.
    void loadedItemsKeepTheirIds()
    {
        const CategoryListContent content = buildCategoryList(
            kReply, kWork, {},
            CategoryListState{Status::Loaded,
                              {task(QStringLiteral("x"), QStringLiteral("无号")),
                               task(QJsonValue(), QStringLiteral("缺号")), task(7, QStringLiteral("紧急 修车"))}});
        QCOMPARE(content.rows.size(), 3);
        QVERIFY(!content.rows.at(0).id);
        QVERIFY(!content.rows.at(1).id);
        QCOMPARE(content.rows.at(2).id, std::optional<qint64>(7));
        QCOMPARE(content.rows.at(2).prefix, Row::Prefix::Urgent);
        // The prefix is split from cached titles just as from reply lines: the full text keeps 紧急,
        // the shown text drops it.
        QCOMPARE(content.rows.at(2).text, QStringLiteral("紧急 修车"));
        QCOMPARE(content.rows.at(2).shownText, QStringLiteral("修车"));
    }
};

// No application object is created, so nothing tested here may depend on an event loop.
QTEST_APPLESS_MAIN(TestCategoryList)
#include "tst_category_list.moc"
