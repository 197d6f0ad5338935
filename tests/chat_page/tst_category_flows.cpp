// What the buttons of a reply's category list do, against the test server
// with the dialogs answered by a double: completing and adding items (work
// tasks and records), editing the category in its sheet, and the reload
// after each change, whose failure never reads as the change failing.

#include "api_fixture.h"
#include "chat/bubble_caches.h"
#include "chat/category_list_flows.h"
#include "chat_dialog_doubles.h"
#include "chat_page_fakes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// The one category that path() sends to the work-task endpoints; kReading stands for the others,
// which are kept as records.
const QString kWork = QStringLiteral("工作");
const QString kReading = QStringLiteral("读书");

// Gives the list path as the fixture's route() takes it. The server records requests with "/ai" in
// front, so the checks below add that prefix before comparing.
QString path(const QString &category)
{
    return category == kWork ? QStringLiteral("/api/work-tasks") : QStringLiteral("/api/records");
}

// Builds the server's reply for a list. Ids count from 1 in the order given, so {"甲", "紧急 乙"}
// gives 甲 id 1 and 紧急 乙 id 2, the id that the completing test passes on. No titles give an empty
// array.
QByteArray listOf(const QStringList &titles)
{
    QJsonArray items;
    for (qsizetype i = 0; i < titles.size(); ++i)
        items.append(QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("title"), titles.at(i)}});
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test starts with a filled cache and then starts a flow, which runs as a coroutine up to its
// dialog. The test answers the dialog through the double, awaits the rest of the flow, and then
// reads the recorded requests, the cache and the message bar.
class TestCategoryFlows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::shared_ptr<BubbleCaches> m_caches;
    std::unique_ptr<MessageBarQueue> m_bar;
    std::shared_ptr<ScriptedChatDialogs> m_dialogs;
    std::shared_ptr<FakeSpeechInput> m_speech;
    std::unique_ptr<CategoryListFlows> m_flows;
    // The flows read this through a function, while the helpers use its id to look in the cache,
    // so both look at the same user's lists.
    User m_user;

    // The category's list as the bubbles have it, loaded once.
    void loadList(const QString &category, const QStringList &titles)
    {
        m_fx->route("GET", path(category), 200, listOf(titles));
        // Called only to start the load; its result is not needed. The wait below keeps the event
        // loop running until the reply has reached the cache.
        m_caches->categoryList(m_user.id, category);
        QTRY_VERIFY(m_caches->hasCategoryItems(m_user.id, category));
    }

    // Titles in the cache's order. A list that was not loaded reads as empty here, just like a
    // loaded list without items, so loadList() waits on hasCategoryItems() instead.
    QStringList cachedTitles(const QString &category) const
    {
        QStringList titles;
        for (const QJsonObject &item :
             m_caches->cachedCategoryItems(m_user.id, category).value_or(QList<QJsonObject>()))
            titles << item.value(QStringLiteral("title")).toString();
        return titles;
    }

    // Picks out the requests that change something. A successful change is followed by a GET for
    // the reload, so counting all requests would not show that the change was sent once.
    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> sent;
        for (const RecordedRequest &request : m_fx->server.requests())
            if (request.method == "POST")
                sent << request;
        return sent;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("tok"));
        m_caches =
            std::make_shared<BubbleCaches>(m_fx->preferences, std::make_shared<ServerCategoryItems>(m_fx->api.get()));
        m_bar = std::make_unique<MessageBarQueue>(m_fx->timers);
        // Shared with the flows: they open dialogs through it, and the test keeps its own handle
        // to inspect and answer them.
        m_dialogs = std::make_shared<ScriptedChatDialogs>();
        m_speech = std::make_shared<FakeSpeechInput>();
        m_user.id = 12;
        // A recognisable value, checked again in the request that opens the category sheet.
        m_user.theme = QStringLiteral("ocean");
        m_flows = std::make_unique<CategoryListFlows>();
        // The API and the bar go in as plain pointers, so the flows must not outlive them. The
        // user goes in as a function, so a flow gets m_user as it is when it asks.
        m_flows->setup({m_fx->api.get(), m_caches, m_bar.get(), m_speech, m_dialogs->chatDialogs(m_dialogs),
                        [this] { return m_user; }});
    }

    void cleanup()
    {
        // A test that stops at a failed check can leave a dialog open with a flow waiting on it.
        // Dismissing comes first, while the flows, the caches and the server still exist for
        // whatever the flow does next.
        m_dialogs->dismissAll();
        // Users go before what they use: the flows hold the caches and the API pointer, the
        // cache's item source holds that pointer too, and the fixture owns the API.
        m_flows.reset();
        m_caches.reset();
        m_fx.reset();
    }

    // The two kinds of item differ in endpoint and in the key that carries the id: "id" for a work
    // task, "record_id" for a record. An empty call means that no request is expected.
    void completingAnItem_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a work task") << kWork << true << QStringLiteral("/api/work-task/update")
                                     << QByteArray(R"({"id":2,"status":"completed"})");
        QTest::newRow("a record") << kReading << true << QStringLiteral("/api/record/update")
                                  << QByteArray(R"({"record_id":2,"status":"completed"})");
        QTest::newRow("取消") << kReading << false << QString() << QByteArray();
    }

    void completingAnItem()
    {
        QFETCH(QString, category);
        QFETCH(bool, confirmed);
        QFETCH(QString, call);
        QFETCH(QByteArray, body);
        loadList(category, {QStringLiteral("甲"), QStringLiteral("紧急 乙")});
        if (!call.isEmpty())
            m_fx->route("POST", call, 200, "{}");
        // From here on the list comes back without the second item, so a cache holding only 甲
        // proves that the reload arrived and was stored.
        m_fx->route("GET", path(category), 200, listOf({QStringLiteral("甲")}));
        // Forgets the GET made by loadList(), so that what is recorded below comes from the flow
        // alone.
        m_fx->server.clearRequests();

        // A QCoro task starts running at once, so the confirmation is already open when this call
        // returns and can be checked without turning the event loop.
        QCoro::Task<> flow = m_flows->completeItem(category, 2, QStringLiteral("紧急 乙"));
        QCOMPARE(m_dialogs->confirms.opened.size(), 1);
        const ConfirmRequest &question = m_dialogs->confirms.opened.first().request;
        QCOMPARE(question.title, QStringLiteral("确认完成"));
        // The item's title follows the question after an empty line, unchanged, with its 紧急
        // prefix.
        QCOMPARE(question.text, QStringLiteral("确认完成这项工作吗？\n\n紧急 乙"));
        QCOMPARE(question.confirmText, QStringLiteral("确定"));
        QVERIFY(question.cancellable);
        m_dialogs->confirms.answer(0, confirmed);
        awaitTask(std::move(flow));

        if (!confirmed) {
            // Declining leaves no trace: no change, no reload and no message.
            QVERIFY(m_fx->server.requests().isEmpty());
            QVERIFY(barTexts(*m_bar).isEmpty());
            return;
        }
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().path, QStringLiteral("/ai") + call);
        // Compared byte for byte, so the order of the keys and the spacing count as well as the
        // values.
        QCOMPARE(posts().first().body, body);
        // The category was asked for again, pending items only: every list of it follows.
        QCOMPARE(m_fx->server.requests().constLast().path.section(QLatin1Char('?'), 0, 0),
                 QStringLiteral("/ai") + path(category));
        QVERIFY(m_fx->server.requests().constLast().path.contains(QStringLiteral("status=pending")));
        // The cache went from two titles to the one in the second reply.
        QCOMPARE(cachedTitles(category), QStringList{QStringLiteral("甲")});
        // The single message covers the whole run; a reload that succeeds adds none of its own.
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("✅ 已完成，正在刷新列表...")});
    }

    // The entered text is trimmed at its ends only: "  紧急 写周报 " is sent as "紧急 写周报", with the
    // prefix left in the title and the priority null. The expected bodies put title first, an
    // order that a QJsonObject, which sorts its keys, would not produce.
    void addingAnItem_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QVariant>("answer"); // invalid: cancelled
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a work task") << kWork << QVariant(QStringLiteral("  紧急 写周报 ")) << "/api/work-task/add"
                                     << QByteArray(R"({"title":"紧急 写周报","content":null,"priority":null})");
        // A record carries its category as subcategory_name and an empty string as content, where
        // a work task has null and no category.
        QTest::newRow("a record") << kReading << QVariant(QStringLiteral("三体")) << "/api/record/add"
                                  << QByteArray(R"({"title":"三体","subcategory_name":"读书","content":""})");
        // Confirmed, but nothing is left after trimming, so it must end like a cancelled dialog.
        // The next row's invalid QVariant is the real cancel.
        QTest::newRow("blank") << kReading << QVariant(QStringLiteral("  ")) << QString() << QByteArray();
        QTest::newRow("cancelled") << kReading << QVariant() << QString() << QByteArray();
    }

    void addingAnItem()
    {
        QFETCH(QString, category);
        QFETCH(QVariant, answer);
        QFETCH(QString, call);
        QFETCH(QByteArray, body);
        loadList(category, {QStringLiteral("甲")});
        if (!call.isEmpty())
            m_fx->route("POST", call, 200, "{}");
        // One title more than loadList() stored, so a count of two can only come from the reload.
        m_fx->route("GET", path(category), 200, listOf({QStringLiteral("甲"), QStringLiteral("乙")}));
        m_fx->server.clearRequests();

        QCoro::Task<> flow = m_flows->addItem(category);
        QCOMPARE(m_dialogs->addRecords.opened.size(), 1);
        QCOMPARE(m_dialogs->addRecords.opened.first().request.category, category);
        // The page's own recogniser dictates into the dialog.
        QVERIFY(m_dialogs->addRecords.opened.first().request.speech == m_speech);
        // An invalid answer closes the dialog; blank text is still handed over as an answer, so
        // that the flow itself has to reject it.
        if (answer.isValid())
            m_dialogs->addRecords.answer(0, answer);
        else
            m_dialogs->addRecords.dismiss(0);
        awaitTask(std::move(flow));

        if (call.isEmpty()) {
            QVERIFY(m_fx->server.requests().isEmpty());
            return;
        }
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().path, QStringLiteral("/ai") + call);
        QCOMPARE(posts().first().body, body);
        QCOMPARE(cachedTitles(category).size(), 2);
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("✅ 添加成功")});
    }

    // The server took the change; only the reload failed. Saying the change
    // failed would make the user add the item a second time.
    void aFailedReloadAfterAChangeIsNoFailedChange_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("success");
        QTest::newRow("add") << true << QStringLiteral("✅ 添加成功");
        QTest::newRow("complete") << false << QStringLiteral("✅ 已完成，正在刷新列表...");
    }

    void aFailedReloadAfterAChangeIsNoFailedChange()
    {
        QFETCH(bool, adding);
        QFETCH(QString, success);
        loadList(kReading, {QStringLiteral("甲")});
        m_fx->route("POST", adding ? QStringLiteral("/api/record/add") : QStringLiteral("/api/record/update"), 200,
                    "{}");
        // Set after loadList(), so the first load succeeds and only the one after the change
        // fails.
        m_fx->route("GET", QStringLiteral("/api/records"), 500, "{}");

        QCoro::Task<> flow =
            adding ? m_flows->addItem(kReading) : m_flows->completeItem(kReading, 1, QStringLiteral("甲"));
        if (adding)
            m_dialogs->addRecords.answer(0, QStringLiteral("乙"));
        else
            m_dialogs->confirms.answer(0, true);
        awaitTask(std::move(flow));

        // Both messages are expected, in this order: the success is reported before the reload has
        // ended, and the warning joins it instead of replacing it.
        QCOMPARE(
            barTexts(*m_bar),
            (QStringList{
                success,
                QStringLiteral("⚠️ 列表刷新失败: Exception: 网络错误: Exception: 获取记录失败")}));
        // A failed reload keeps the list that was there; it does not empty the cache.
        QCOMPARE(cachedTitles(kReading), QStringList{QStringLiteral("甲")});
    }

    // The prefix names the action, and the inner text comes from the work-task calls, since this
    // test uses that category for both rows.
    void aRefusedChangeIsAFailure_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("failure");
        QTest::newRow("add") << true << QStringLiteral("❌ 添加失败: Exception: 网络错误: Exception: 添加工作任务失败");
        QTest::newRow("complete") << false
                                  << QStringLiteral("❌ 操作失败: Exception: 网络错误: Exception: 更新工作任务失败");
    }

    void aRefusedChangeIsAFailure()
    {
        QFETCH(bool, adding);
        QFETCH(QString, failure);
        loadList(kWork, {QStringLiteral("甲")});
        m_fx->route("POST", adding ? QStringLiteral("/api/work-task/add") : QStringLiteral("/api/work-task/update"),
                    500, "{}");
        m_fx->server.clearRequests();
        QCoro::Task<> flow = adding ? m_flows->addItem(kWork) : m_flows->completeItem(kWork, 1, QStringLiteral("甲"));
        if (adding)
            m_dialogs->addRecords.answer(0, QStringLiteral("乙"));
        else
            m_dialogs->confirms.answer(0, true);
        awaitTask(std::move(flow));
        QCOMPARE(barTexts(*m_bar), QStringList{failure});
        // Nothing changed, so nothing is loaded again.
        QCOMPARE(m_fx->server.requests().size(), 1);
    }

    // Any close of the sheet after it changed something on the server brings
    // every list of the category up to date, not only a full save.
    void closingTheSheetRefreshesAfterAnyChange_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("changedServer");
        QTest::addColumn<bool>("reloads");
        // In these rows the reload follows changedServer; the second row shows that saved may be
        // false and the list is still fetched.
        QTest::newRow("saved") << true << true << true;
        QTest::newRow("closed after a deletion") << false << true << true;
        QTest::newRow("closed without a change") << false << false << false;
    }

    void closingTheSheetRefreshesAfterAnyChange()
    {
        QFETCH(bool, saved);
        QFETCH(bool, changedServer);
        QFETCH(bool, reloads);
        loadList(kReading, {QStringLiteral("甲"), QStringLiteral("乙")});
        // One title instead of the two loaded before, so the size of the cached list tells a
        // reload from none.
        m_fx->route("GET", QStringLiteral("/api/records"), 200, listOf({QStringLiteral("乙")}));
        m_fx->server.clearRequests();

        QCoro::Task<> flow = m_flows->editCategory(kReading);
        QCOMPARE(m_dialogs->sheets.opened.size(), 1);
        QCOMPARE(m_dialogs->sheets.opened.first().request.category, kReading);
        QCOMPARE(m_dialogs->sheets.opened.first().request.theme, QStringLiteral("ocean"));
        // The sheet reports back through a map with these two flags.
        m_dialogs->sheets.answer(
            0, QVariantMap{{QStringLiteral("saved"), saved}, {QStringLiteral("changedServer"), changedServer}});
        awaitTask(std::move(flow));
        QCOMPARE(m_fx->server.requests().size(), reloads ? 1 : 0);
        QCOMPARE(cachedTitles(kReading).size(), reloads ? 1 : 2);
        // The sheet's flow puts nothing in the message bar, whether or not it reloads.
        QVERIFY(barTexts(*m_bar).isEmpty());
    }

    // With no dialog to answer, each flow has to finish by itself; one that waited for an answer
    // would not get past awaitTask().
    void nothingOpensWithoutAWindow()
    {
        m_dialogs->available = false;
        awaitTask(m_flows->addItem(kWork));
        awaitTask(m_flows->completeItem(kWork, 1, QStringLiteral("甲")));
        awaitTask(m_flows->editCategory(kWork));
        QVERIFY(m_dialogs->addRecords.opened.isEmpty());
        QVERIFY(m_dialogs->confirms.opened.isEmpty());
        QVERIFY(m_dialogs->sheets.opened.isEmpty());
    }
};

// Supplies main() with an application object and runs the private slots. The moc output is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCategoryFlows)
#include "tst_category_flows.moc"
