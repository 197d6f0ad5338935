// The category edit sheet's state against the test server: the sort until
// the first move, chip counts, the flags each row holds, the reorder
// arithmetic, saving (a record without a title fails alone), dates in the
// local zone, what a reload keeps of pending changes, whether the sheet
// changed anything on the server, and in the sheet's view a row moved by keys.

#include "api_fixture.h"
#include "await_task.h"
#include "chat/category_edit_sheet.h"
#include "chat/item_reminder_dialog.h"
#include "chat_dialog_doubles.h"
#include "qml_test_support.h"
#include "scripted_pickers.h"
#include "ui/window_dialog_host.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Records of this category are saved through /api/record/update, while "工作" uses /api/plan/update
// with other key names.
const QString kReading = QStringLiteral("读书");

// Carries no "sort_order", so any such value seen in a test was put there by a move.
QJsonObject item(qint64 id, const QString &title, const QString &status = QStringLiteral("pending"))
{
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("status"), status}};
}

QByteArray listOf(const QList<QJsonObject> &items)
{
    QJsonArray list;
    for (const QJsonObject &entry : items)
        list.append(entry);
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The completed item 5 sits in the middle on purpose: the loaded order is 1, 2, 5, 3, 4 while the
// pending filter shows 1, 2, 3, 4. A shown position is therefore not always a loaded position.
QList<QJsonObject> fourItems()
{
    return {item(1, QStringLiteral("甲")), item(2, QStringLiteral("乙")),
            item(5, QStringLiteral("已读"), QStringLiteral("completed")), item(3, QStringLiteral("丙")),
            item(4, QStringLiteral("丁"))};
}

} // namespace

// Each test loads a sheet from the local test server, changes it through its public calls, and
// then compares the rows, the pending changes, the requests sent and the texts in the message bar.
class TestCategoryEditSheet : public QObject
{
    Q_OBJECT

private:
    // Owns the server, the API client, the clock and the timers that the other members and the
    // sheets point to, so it is made first and released last.
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<MessageBarQueue> m_bar;
    std::shared_ptr<ScriptedChatDialogs> m_dialogs;

    // The sheet gets raw pointers to the API client, the bar and the clock, so it must be gone
    // before cleanup() runs. The tests see to that by keeping it in a local variable.
    std::unique_ptr<CategoryEditSheetState> load(const QList<QJsonObject> &items, const QString &category = kReading)
    {
        // Both list addresses give the same items, so a test can choose either kind of category
        // without setting up its own route.
        m_fx->route("GET", QStringLiteral("/api/records"), 200, listOf(items));
        m_fx->route("GET", QStringLiteral("/api/work-tasks"), 200, listOf(items));
        CategoryEditSheetSetup setup;
        setup.api = m_fx->api.get();
        setup.messageBar = m_bar.get();
        setup.clock = &m_fx->clock;
        // A fixed offset of eight hours keeps the results the same whatever zone the machine is
        // set to.
        setup.zone = QTimeZone(8 * 3600);
        setup.confirm = m_dialogs;
        setup.taskText = m_dialogs;
        setup.reminder = m_dialogs;
        auto sheet = std::make_unique<CategoryEditSheetState>(category, QStringLiteral("ocean"), setup);
        // Waits for the list, so the rows are in place when the caller gets the sheet.
        awaitTask(sheet->loadPlans());
        return sheet;
    }

    // Keeps the order of pendingChanges() and does not sort, because the tests check that order as
    // well as the ids.
    QList<qint64> pendingIds(const CategoryEditSheetState &sheet) const
    {
        QList<qint64> ids;
        for (const auto &change : sheet.pendingChanges())
            ids << change.first;
        return ids;
    }

private slots:
    // Needed once for the whole suite, for the test that shows the sheet's QML view.
    void initTestCase() { QmlTestSupport::registerModule(); }

    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("tok"));
        // The bar takes the fixture's timers, so the fixture has to exist by now.
        m_bar = std::make_unique<MessageBarQueue>(m_fx->timers);
        m_dialogs = std::make_shared<ScriptedChatDialogs>();
    }

    void cleanup()
    {
        // Dialogs are ended first, so that a coroutine still waiting on one resumes while the bar
        // and the API client exist. The bar then goes before the fixture that supplied its timers.
        m_dialogs->dismissAll();
        m_bar.reset();
        m_fx.reset();
    }

    // Urgent, then important, by the title alone; the flags come from the shown text.
    void sortChipsAndFlags()
    {
        // Seven entries are sent but the one without an id is left out, which gives the count of
        // 6. Item 6 has no status and counts as pending, so 5 are pending and 1 is completed.
        std::unique_ptr<CategoryEditSheetState> sheet = load(
            {item(1, QStringLiteral("普通")), item(2, QStringLiteral("重要 乙")), item(3, QStringLiteral("紧急 甲")),
             item(4, QStringLiteral("甲 紧急")), item(5, QStringLiteral("读完"), QStringLiteral("completed")),
             QJsonObject{{QStringLiteral("id"), 6}, {QStringLiteral("content"), QStringLiteral("紧急 内容")}},
             QJsonObject{{QStringLiteral("title"), QStringLiteral("没有编号")}}});
        QCOMPARE(sheet->filter(), QStringLiteral("pending"));
        // 3 and 4 hold "紧急" in the title, at the start or later, then comes 2 with "重要". Item 6
        // has the word only in its content, so it sorts as plain and stays behind 1, although its
        // row is flagged urgent.
        QCOMPARE(sheet->shownIds(), (QList<qint64>{3, 4, 2, 1, 6}));
        QCOMPARE(sheet->allChipText(), QStringLiteral("全部 (6)"));
        QCOMPARE(sheet->pendingChipText(), QStringLiteral("未完成 (5)"));
        QCOMPARE(sheet->completedChipText(), QStringLiteral("已完成 (1)"));
        QVERIFY(sheet->row(6)->urgent);
        QVERIFY(sheet->row(2)->important && !sheet->row(2)->urgent);
        QCOMPARE(sheet->items()->rowCount(), 5);
        // Row 4 is item 6, which has no title, so its content is shown instead.
        QCOMPARE(sheet->items()->data(sheet->items()->index(4), CategoryItemModel::TextRole).toString(),
                 QStringLiteral("紧急 内容"));

        sheet->setFilter(QStringLiteral("completed"));
        QCOMPARE(sheet->shownIds(), QList<qint64>{5});
        sheet->setFilter(QStringLiteral("all"));
        // The completed item 5 is plain as well and stands between 1 and 6, as loaded: equal rows
        // keep their order, and completed ones are not pushed to the end.
        QCOMPARE(sheet->shownIds(), (QList<qint64>{3, 4, 2, 1, 5, 6}));
        // An unknown filter name is ignored and the current one stays.
        sheet->setFilter(QStringLiteral("nonsense"));
        QCOMPARE(sheet->filter(), QStringLiteral("all"));
    }

    // Positions count in the shown rows before the move (one place down is
    // from + 2); the top row gets the highest "sort_order"; pending entries
    // keep the order their ids first entered.
    void reordering_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("editFirst"); // "丙" was edited before the move
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<QList<qint64>>("loaded");
        QTest::addColumn<QList<qint64>>("pending");
        // Taking item 1 out shifts the rows below it up, so target 2 becomes index 1 and the order
        // is 2, 1, 3, 4. In the loaded list it lands right behind its new upper neighbour 2, ahead
        // of the hidden item 5.
        QTest::newRow("one place down") << 0 << 2 << false << QList<qint64>{2, 1, 3, 4} << QList<qint64>{2, 1, 5, 3, 4}
                                        << QList<qint64>{2, 1, 3, 4};
        // Target 4 is one past the last row and means the end. The hidden item 5 stays between 2
        // and 3.
        QTest::newRow("to the end") << 0 << 4 << false << QList<qint64>{2, 3, 4, 1} << QList<qint64>{2, 5, 3, 4, 1}
                                    << QList<qint64>{2, 3, 4, 1};
        // Moving up needs no correction, as the rows above the source do not shift before the
        // insert. All four shown rows become pending, not just the moved one.
        QTest::newRow("to the top") << 3 << 0 << false << QList<qint64>{4, 1, 2, 3} << QList<qint64>{4, 1, 2, 5, 3}
                                    << QList<qint64>{4, 1, 2, 3};
        // Item 3 entered the pending changes with its edit, so it stays in front; the move then
        // adds 4, 1 and 2 in their new shown order.
        QTest::newRow("an earlier edit keeps its place")
            << 3 << 0 << true << QList<qint64>{4, 1, 2, 3} << QList<qint64>{4, 1, 2, 5, 3} << QList<qint64>{3, 4, 1, 2};
    }
    void reordering()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, editFirst);
        QFETCH(QList<qint64>, shown);
        QFETCH(QList<qint64>, loaded);
        QFETCH(QList<qint64>, pending);
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems());
        // The edit makes item 3 important but must not sort the rows again: index 3 still has to
        // be item 4 when the move starts.
        if (editFirst)
            sheet->toggleImportant(3);
        sheet->moveItem(from, to);
        QVERIFY(sheet->hasReordered());
        QCOMPARE(sheet->shownIds(), shown);
        QCOMPARE(sheet->loadedIds(), loaded);
        QCOMPARE(pendingIds(*sheet), pending);
        // With four rows the values run 4, 3, 2, 1 from top to bottom.
        for (qsizetype i = 0; i < shown.size(); ++i)
            QCOMPARE(sheet->row(shown.at(i))->item.value(QStringLiteral("sort_order")).toInteger(), shown.size() - i);
        // The completed item is not among the shown rows, so the move gives it no number.
        QVERIFY(!sheet->row(5)->item.contains(QStringLiteral("sort_order")));
        // The model shows the same order.
        for (int i = 0; i < int(shown.size()); ++i)
            QCOMPARE(sheet->items()->data(sheet->items()->index(i), CategoryItemModel::ItemIdRole).toLongLong(),
                     shown.at(i));
    }

    void theKeyboardMovesOnePlace()
    {
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems());
        sheet->moveDown(0);
        QCOMPARE(sheet->shownIds(), (QList<qint64>{2, 1, 3, 4}));
        sheet->moveUp(3);
        QCOMPARE(sheet->shownIds(), (QList<qint64>{2, 1, 4, 3}));
        // The top row cannot go up and the last cannot go down; both calls leave the order alone.
        sheet->moveUp(0);
        sheet->moveDown(3);
        QCOMPARE(sheet->shownIds(), (QList<qint64>{2, 1, 4, 3}));
    }

    // In the sheet itself: Up and Down on a row's handle move the row a place
    // at a time and the handle keeps the keys, so a row goes as far as the
    // keys take it.
    void theKeysMoveARowAgainAndAgain()
    {
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(
            engine,
            "import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 480; height: 800; visible: true }");
        QVERIFY(window);
        WindowDialogHost host;
        host.setWindow(window.get());
        std::unique_ptr<CategoryEditSheetState> loaded = load(fourItems());
        // The host takes ownership of the state below, so the test keeps a plain pointer, to be
        // used only while the sheet is open.
        CategoryEditSheetState *sheet = loaded.get();
        QCoro::Task<std::optional<QVariant>> shown =
            host.open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/chat/CategoryEditSheet.qml")), QStringLiteral("sheet"),
                      std::move(loaded));
        // Finds the handle by item id on every call, because a move may give the row another
        // delegate and an old pointer could then be stale. It returns null while the row does not
        // exist.
        const auto handleOf = [&](qint64 id) -> QQuickItem * {
            QQuickItem *top = window->contentItem();
            // Climbs above the content item, since a sheet shown as a popup need not be among that
            // item's children.
            while (top->parentItem())
                top = top->parentItem();
            QList<QQuickItem *> items{top};
            // The list grows while it is walked, which searches the tree level by level. An index
            // stays valid when the list reallocates, where an iterator would not.
            for (qsizetype i = 0; i < items.size(); ++i) {
                QQuickItem *item = items.at(i);
                if (item->objectName() == QLatin1String("sheetItemRow") && item->property("itemId").toLongLong() == id)
                    return QmlTestSupport::findItem(item, QStringLiteral("dragHandle"));
                items << item->childItems();
            }
            return nullptr;
        };
        QQuickItem *handle = nullptr;
        // The view builds its rows in its own time, so the lookup is repeated until the handle
        // appears.
        QTRY_VERIFY((handle = handleOf(1)) != nullptr);
        handle->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(handle->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_Down);
        QCOMPARE(sheet->shownIds(), (QList<qint64>{2, 1, 3, 4}));
        // Looks the handle up again and allows time for focus to return. Without focus the next
        // key press would not reach this row.
        QTRY_VERIFY2((handle = handleOf(1)) && handle->hasActiveFocus(), "the moved row's handle lost the keys");
        // Two presses with no lookup between them take item 1 from index 1 to index 3, the end of
        // the list.
        QTest::keyClick(window.get(), Qt::Key_Down);
        QTest::keyClick(window.get(), Qt::Key_Down);
        QCOMPARE(sheet->shownIds(), (QList<qint64>{2, 3, 4, 1}));
        QTest::keyClick(window.get(), Qt::Key_Up);
        QCOMPARE(sheet->shownIds(), (QList<qint64>{2, 3, 1, 4}));
        QTRY_VERIFY((handle = handleOf(1)) && handle->hasActiveFocus());
        // Closing the sheet completes the open call. Waiting for that call lets it finish before
        // the host, window and engine are destroyed.
        sheet->dismiss();
        awaitTask(std::move(shown));
    }

    void aFlagRewritesTheText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("urgentTapped");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<bool>("important");
        // The word goes straight in front of the title with no blank, unlike the text the
        // add-record dialog gives back.
        QTest::newRow("urgent on") << QStringLiteral("写报告") << true << QStringLiteral("紧急写报告") << true << false;
        QTest::newRow("important on") << QStringLiteral("写报告") << false << QStringLiteral("重要写报告") << false
                                      << true;
        // The old word goes together with the blank behind it, so "重要 写报告" becomes "写报告" before
        // "紧急" is put in front.
        QTest::newRow("urgent replaces important")
            << QStringLiteral("重要 写报告") << true << QStringLiteral("紧急写报告") << true << false;
        QTest::newRow("urgent off") << QStringLiteral("紧急写报告") << true << QStringLiteral("写报告") << false
                                    << false;
    }
    void aFlagRewritesTheText()
    {
        QFETCH(QString, title);
        QFETCH(bool, urgentTapped);
        QFETCH(QString, written);
        QFETCH(bool, urgent);
        QFETCH(bool, important);
        std::unique_ptr<CategoryEditSheetState> sheet = load({item(1, title)});
        if (urgentTapped)
            sheet->toggleUrgent(1);
        else
            sheet->toggleImportant(1);
        // The tap changes the row's own title at once and notes a pending change; nothing has been
        // saved yet.
        QCOMPARE(sheet->row(1)->item.value(QStringLiteral("title")).toString(), written);
        QCOMPARE(sheet->row(1)->urgent, urgent);
        QCOMPARE(sheet->row(1)->important, important);
        QCOMPARE(pendingIds(*sheet), QList<qint64>{1});
    }

    // A record without a text title cannot be saved; the others are.
    void savingWithARecordWithoutTitle()
    {
        std::unique_ptr<CategoryEditSheetState> sheet =
            load({item(1, QStringLiteral("甲")),
                  QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("content"), QStringLiteral("只有内容")}}});
        m_fx->route("POST", QStringLiteral("/api/record/update"), 200, "{}");
        // Puts item 2 on top, so item 2 gets sort_order 2 and item 1 gets 1. Both become pending,
        // including the one that has only content.
        sheet->moveItem(1, 0);
        m_fx->server.clearRequests();
        // Runs to its end with no scripted answer, so a partly failed save must not open the
        // question that follows a full success.
        awaitTask(sheet->saveAllChanges());
        QList<QByteArray> bodies;
        for (const RecordedRequest &request : m_fx->server.requests())
            if (request.method == "POST")
                bodies << request.body;
        // A single request goes out: item 2 fails before anything is sent. The title travels along
        // although only the order changed, and the bytes fix the order of the keys.
        QCOMPARE(bodies, QList<QByteArray>{R"({"record_id":1,"title":"甲","sort_order":1})"});
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("成功保存 1 个，失败 1 个")});
        QVERIFY(sheet->changedServer());
        QVERIFY(!sheet->answered());
        // The failed entry leaves the list too, so another save would not try it again.
        QVERIFY(sheet->pendingChanges().isEmpty());
    }

    // A flag changed in either kind of list is saved with the new title, by
    // the call of that kind, and the sheet reloads.
    void savingAFlaggedTitle_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The two kinds differ in more than the path: a plan is named by "id", a record by
        // "record_id".
        QTest::newRow("工作") << QStringLiteral("工作") << QStringLiteral("/api/plan/update")
                              << QByteArray(R"({"id":1,"title":"紧急甲"})");
        QTest::newRow("读书") << kReading << QStringLiteral("/api/record/update")
                              << QByteArray(R"({"record_id":1,"title":"紧急甲"})");
    }
    void savingAFlaggedTitle()
    {
        QFETCH(QString, category);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems(), category);
        m_fx->route("POST", path, 200, "{}");
        sheet->toggleUrgent(1);
        m_fx->server.clearRequests();
        // Held without waiting, because the save stops at a question that the test has to answer
        // first.
        QCoro::Task<> saving = sheet->saveAllChanges();
        // "保存成功" is asked once the reload is in.
        QTRY_COMPARE(m_dialogs->confirms.opened.size(), 1);
        m_dialogs->confirms.answer(0, false);
        awaitTask(std::move(saving));
        // Routes are set up without the "/ai" prefix, but recorded requests carry it.
        const QList<RecordedRequest> sent = m_fx->server.requests(QStringLiteral("/ai") + path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().body, body);
        QVERIFY(sheet->changedServer());
        QVERIFY(sheet->pendingChanges().isEmpty());
    }

    // "保存" pressed again while the changes go: they go once, and one
    // "保存成功" is asked.
    void aSecondSaveWhileSavingSendsNothing()
    {
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems(), QStringLiteral("工作"));
        ScriptedResponse slow = ScriptedResponse::json(200, "{}");
        // The delay keeps the first save under way, so the second call surely arrives while it
        // runs.
        slow.delayMs = 150;
        m_fx->route("POST", QStringLiteral("/api/plan/update"), slow);
        sheet->toggleUrgent(1);
        m_fx->server.clearRequests();
        QCoro::Task<> saving = sheet->saveAllChanges();
        // True as soon as the call returns, since the task runs up to its first wait at once. That
        // is what lets the second call see it.
        QVERIFY(sheet->saving());
        QCoro::Task<> again = sheet->saveAllChanges();
        QTRY_COMPARE(m_dialogs->confirms.opened.size(), 1);
        // Longer than the 150 ms delay, so a second request would have been answered and its
        // question opened by now.
        QTest::qWait(200);
        QCOMPARE(m_dialogs->confirms.opened.size(), 1);
        m_dialogs->confirms.answer(0, false);
        awaitTask(std::move(saving));
        awaitTask(std::move(again));
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai/api/plan/update")).size(), 1);
        QVERIFY(!sheet->saving());
        // The ignored second save is silent as well: it does not report that there is nothing to
        // save.
        QVERIFY(barTexts(*m_bar).isEmpty());
    }

    void nothingToSave()
    {
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems());
        // Drops the loading request, so the empty list below shows that the save itself sent
        // nothing.
        m_fx->server.clearRequests();
        awaitTask(sheet->saveAllChanges());
        QVERIFY(m_fx->server.requests().isEmpty());
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("没有需要保存的修改")});
        QVERIFY(!sheet->changedServer());
    }

    // Dates with a zone are that instant on the local clock.
    void datesInTheLocalZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTC") << QStringLiteral("2026-03-07T00:05:00Z") << QStringLiteral("3/7 08:05");
        // 23:05 at one hour behind UTC is 00:05 UTC on the next day, and eight hours more give
        // 08:05 on the 7th.
        QTest::newRow("another zone") << QStringLiteral("2026-03-06T23:05:00-01:00") << QStringLiteral("3/7 08:05");
        // The six fraction digits must not make the date unreadable; the shown text stops at the
        // minute.
        QTest::newRow("fraction and offset")
            << QStringLiteral("2026-03-07T08:05:00.123456+08:00") << QStringLiteral("3/7 08:05");
        // A text without a zone is taken as local time already and is not shifted.
        QTest::newRow("wall clock") << QStringLiteral("2026-03-07 08:05:00") << QStringLiteral("3/7 08:05");
        // Text that is not a date gives an empty string, not the raw text.
        QTest::newRow("unreadable") << QStringLiteral("昨天") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void datesInTheLocalZone()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(CategoryEditSheetState::formatDate(text, QTimeZone(8 * 3600)), shown);
    }

    // A reload drops pending changes of items that are gone and shows the
    // pending text of the others, which is what a save will send.
    void aReloadKeepsWhatWillBeSaved()
    {
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems());
        sheet->toggleUrgent(1);
        sheet->toggleImportant(2);
        QCOMPARE(pendingIds(*sheet), (QList<qint64>{1, 2}));
        // The server now lacks item 2 and still has the old title for item 1, so one pending
        // change loses its item and the other disagrees with the list.
        m_fx->route("GET", QStringLiteral("/api/records"), 200,
                    listOf({item(1, QStringLiteral("甲")), item(3, QStringLiteral("丙"))}));
        awaitTask(sheet->loadPlans());
        QCOMPARE(pendingIds(*sheet), QList<qint64>{1});
        // The pending title wins over the "甲" just loaded, and the urgent flag follows the shown
        // title.
        QCOMPARE(sheet->row(1)->item.value(QStringLiteral("title")).toString(), QStringLiteral("紧急甲"));
        QVERIFY(sheet->row(1)->urgent);
        QCOMPARE(sheet->shownIds(), (QList<qint64>{1, 3}));
        QCOMPARE(sheet->items()->data(sheet->items()->index(0), CategoryItemModel::TextRole).toString(),
                 QStringLiteral("紧急甲"));
    }

    // Whatever the sheet sent that the server took counts, so its opener refreshes the chat's lists.
    void whatChangedTheServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("changed");
        QTest::newRow("taken") << 200 << true;
        QTest::newRow("refused") << 500 << false;
    }
    void whatChangedTheServer()
    {
        QFETCH(int, status);
        QFETCH(bool, changed);
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems());
        m_fx->route("POST", QStringLiteral("/api/record/update"), status, "{}");
        awaitTask(sheet->togglePlanStatus(1));
        QCOMPARE(sheet->changedServer(), changed);
        // The shared outcome carries the same flag, so a holder can read it without the sheet.
        QCOMPARE(sheet->outcome()->changedServer, changed);
    }
    // The sheet goes (its view closed, its window gone) while a call of it
    // runs: the changes already asked for still reach the server, and the
    // sheet's result still says the server changed, so the lists reload.
    void whatTheSheetAskedForOutlivesIt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("calls");
        // One change for each of the three items flagged below. The other two actions expect a
        // single call, so closing the sheet must not send changes that nobody asked to save.
        QTest::newRow("保存 of three changes") << "save" << QStringLiteral("/api/record/update") << 3;
        QTest::newRow("a status change") << "toggle" << QStringLiteral("/api/record/update") << 1;
        QTest::newRow("a deletion") << "delete" << QStringLiteral("/api/record/delete") << 1;
    }
    void whatTheSheetAskedForOutlivesIt()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(int, calls);
        std::unique_ptr<CategoryEditSheetState> sheet = load(fourItems());
        ScriptedResponse slow = ScriptedResponse::json(200, "{}");
        slow.delayMs = 150;
        m_fx->route("POST", path, slow);
        // Taken before the sheet is destroyed; the shared pointer keeps the result readable
        // afterwards.
        const std::shared_ptr<CategoryEditSheetResult> outcome = sheet->outcome();
        for (qint64 id : {1, 2, 3})
            sheet->toggleUrgent(id);
        m_fx->server.clearRequests();
        QCoro::Task<> running = action == QLatin1String("save")     ? sheet->saveAllChanges()
                                : action == QLatin1String("toggle") ? sheet->togglePlanStatus(1)
                                                                    : sheet->deletePlan(2);
        // A deletion asks first and sends its request only after a yes, so without this answer the
        // wait below would fail.
        if (action == QLatin1String("delete")) {
            QTRY_COMPARE(m_dialogs->confirms.opened.size(), 1);
            m_dialogs->confirms.answer(0, true);
        }
        // One request is on its way and unanswered for 150 ms. In the save row the other two
        // changes are still to be sent when the sheet goes.
        QTRY_COMPARE(m_fx->server.requests(QStringLiteral("/ai") + path).size(), 1);
        sheet.reset();
        awaitTask(std::move(running), 5000);
        QCOMPARE(m_fx->server.requests(QStringLiteral("/ai") + path).size(), calls);
        QVERIFY(outcome->changedServer);
        // Stays false even when all three changes arrive, so the opener has to go by changedServer
        // to know that its lists are out of date.
        QVERIFY(!outcome->saved);
    }

    // "创建提醒" closed while its call runs: the closing waits for the
    // answer, so a created reminder is confirmed and reported as created.
    void anItemsReminderClosedWhileItIsSent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("taken"); // answered true, else none
        QTest::addColumn<QString>("shown");
        QTest::newRow("created") << 200 << true << QStringLiteral("✅ 提醒已创建");
        QTest::newRow("refused: closed then")
            << 500 << false << QStringLiteral("创建提醒失败: Exception: 网络错误: Exception: 添加提醒失败");
    }
    void anItemsReminderClosedWhileItIsSent()
    {
        QFETCH(int, status);
        QFETCH(bool, taken);
        QFETCH(QString, shown);
        // Both rows get the same body, success flag included, so the status alone decides that 500
        // is a failure.
        ScriptedResponse slow = ScriptedResponse::json(status, R"({"success":true,"id":4})");
        slow.delayMs = 150;
        m_fx->route("POST", QStringLiteral("/api/reminder/add"), slow);
        // The two null pointers are the date and time pickers, which this test never opens.
        ItemReminderDialogState dialog(QStringLiteral("写周报"),
                                       ItemReminderSetup{m_fx->api.get(), m_bar.get(), &m_fx->clock, nullptr, nullptr});
        QCoro::Task<> saving = dialog.saveReminder();
        QTRY_COMPARE(m_fx->server.requests(QStringLiteral("/ai/api/reminder/add")).size(), 1);
        QVERIFY(dialog.busy());
        // The request is still running, so the dismissal is held back and the dialog stays
        // unanswered until the reply is in.
        dialog.dismiss();
        QVERIFY(!dialog.answered());
        awaitTask(std::move(saving), 5000);
        QVERIFY(dialog.answered());
        // The reply decides how the held dismissal ends: 200 gives true as if it had never been
        // dismissed, while 500 closes the dialog without a result.
        QCOMPARE(dialog.answer()->result(), taken ? std::optional<QVariant>(true) : std::nullopt);
        QCOMPARE(barTexts(*m_bar), QStringList{shown});
    }

    // The sheet's reminder: tomorrow at the minute it opened, a day picked
    // within a year of the tap, and the local time sent without a zone.
    void anItemsReminder()
    {
        // Made from local date and time, so the expected texts hold in any zone. The last day of
        // February makes tomorrow cross into March, and the 40 seconds must vanish from the shown
        // time.
        m_fx->clock.setMSecsSinceEpoch(QDateTime(QDate(2025, 2, 28), QTime(23, 30, 40)).toMSecsSinceEpoch());
        auto dates = std::make_shared<ScriptedDatePicker>();
        auto times = std::make_shared<ScriptedTimeWheel>();
        ItemReminderDialogState dialog(QStringLiteral("紧急 写周报"),
                                       ItemReminderSetup{m_fx->api.get(), m_bar.get(), &m_fx->clock, dates, times});
        QCOMPARE(dialog.dateText(), QStringLiteral("2025-03-01"));
        QCOMPARE(dialog.timeText(), QStringLiteral("23:30"));
        QCOMPARE(dialog.repeatType(), QStringLiteral("once"));

        // True picks the day and false the time. The call is not awaited yet because it waits for
        // the picker's answer.
        QCoro::Task<> picking = dialog.choose(true);
        QCOMPARE(dates->dialogs.opened.size(), 1);
        // The picker starts on the dialog's day, 2025-03-01. The day of the tap, 2025-02-28, and
        // the same day a year later, 2026-02-28, bound the choice.
        QCOMPARE(dates->dialogs.opened.first().request,
                 (DatePickerRequest{QDate(2025, 3, 1), QDate(2025, 2, 28), QDate(2026, 2, 28), QDate(2025, 2, 28)}));
        dates->dialogs.answer(0, QDate(2025, 3, 9));
        awaitTask(std::move(picking));
        // Reuses the variable, which is fine because the day's task has finished by now.
        picking = dialog.choose(false);
        QCOMPARE(times->dialogs.opened.first().request, QTime(23, 30));
        times->dialogs.answer(0, QTime(7, 5));
        awaitTask(std::move(picking));
        QCOMPARE(dialog.timeText(), QStringLiteral("07:05"));

        m_fx->route("POST", QStringLiteral("/api/reminder/add"), 200, R"({"success":true,"id":4})");
        awaitTask(dialog.saveReminder());
        // The picked day and time go out as 2025-03-09T07:05 with zero milliseconds and no zone.
        // The flag word stays in the message, and a reminder that does not repeat sends null as
        // its recurrence.
        QCOMPARE(m_fx->server.requests().constLast().body,
                 QByteArray(R"({"message":"紧急 写周报","remind_time":"2025-03-09T07:05:00.000",)"
                            R"("recurrence":null,"repeat_type":"once"})"));
        QVERIFY(dialog.answered());
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("✅ 提醒已创建")});
    }
};

QTEST_MAIN(TestCategoryEditSheet)
#include "tst_category_edit_sheet.moc"
