// The quick-button row and the management of custom categories, against the
// test server with the dialogs answered by a double: the row's order, names
// never offered, what a tap records, the limit of custom categories, the
// three warnings of a deletion and hiding buttons.

#include "api_fixture.h"
#include "await_task.h"
#include "chat/quick_button_dialogs.h"
#include "chat/quick_buttons.h"
#include "chat_dialog_doubles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Ids count from 1 in the order of the names: {"读书", "健身"} gives 1 and 2. deletingACategory relies
// on this when it expects id 2 for the second name.
QList<QJsonObject> categories(const QStringList &names)
{
    QList<QJsonObject> list;
    for (qsizetype i = 0; i < names.size(); ++i)
        list << QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("name"), names.at(i)}};
    return list;
}

} // namespace

// init and cleanup run around every test function and every data row, so each row starts with a
// new server, message bar and button state, and nothing carries over.
class TestQuickButtons : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<MessageBarQueue> m_bar;
    // Shared with the button state, which gets this one object for each of its five dialogs. The
    // tests read from it what was opened and give the answers.
    std::shared_ptr<ScriptedChatDialogs> m_dialogs;
    // Works through plain pointers to the api in m_fx and to m_bar, so it must be gone before
    // either of them.
    std::unique_ptr<QuickButtonsState> m_buttons;

    // Paths in the order they arrived, repeats kept, so the size or count() of the result is the
    // number of calls. They are recorded with the "/ai" prefix, which route() is given without.
    QStringList pathsOf(const QByteArray &method) const
    {
        QStringList paths;
        for (const RecordedRequest &request : m_fx->server.requests())
            if (request.method == method)
                paths << request.path;
        return paths;
    }

    // Loads the names through the real call, so the state holds them as it would from the server.
    // That call is recorded as well: a test that counts requests clears them afterwards. The route
    // stays set and answers later reloads with the same list.
    void loadCustom(const QStringList &names)
    {
        QJsonArray list;
        for (const QJsonObject &category : categories(names))
            list.append(category);
        m_fx->route("POST", QStringLiteral("/api/custom-category/list"), 200,
                    QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("categories"), list}})
                        .toJson(QJsonDocument::Compact));
        awaitTask(m_buttons->loadCustomCategories());
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        // Signed in before the button state is made, so its calls go out as a user's.
        m_fx->signIn(QStringLiteral("tok"));
        m_bar = std::make_unique<MessageBarQueue>(m_fx->timers);
        m_dialogs = std::make_shared<ScriptedChatDialogs>();
        m_buttons = std::make_unique<QuickButtonsState>(
            m_fx->api.get(), m_bar.get(),
            QuickButtonsState::Dialogs{m_dialogs, m_dialogs, m_dialogs, m_dialogs, m_dialogs});
    }

    void cleanup()
    {
        // First of all, so that a flow still waiting for a dialog gets its answer while the
        // objects it uses exist. Then the state goes, before the bar and the api it points to.
        m_dialogs->dismissAll();
        m_buttons.reset();
        m_bar.reset();
        m_fx.reset();
    }

    void theRowsOrder_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("custom");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QVariantMap>("counts");
        QTest::addColumn<QStringList>("row");
        // With no counts the row is the reminder, "工作", the system categories, the custom ones and
        // "自定义" at the end.
        QTest::newRow("nothing used") << QStringList{QStringLiteral("读书")} << QStringList{QStringLiteral("健身")}
                                      << QStringList() << QVariantMap()
                                      << QStringList{QStringLiteral("提醒"), QStringLiteral("工作"),
                                                     QStringLiteral("读书"), QStringLiteral("健身"),
                                                     QStringLiteral("自定义")};
        // "健身" with 5 uses moves ahead. "读书" and "电影" have 2 each and stay in the order they were
        // given, which needs a stable sort; "工作" with none falls behind them. The two ends of the
        // row do not move.
        QTest::newRow("most used first, ties keep their order")
            << QStringList{QStringLiteral("读书"), QStringLiteral("电影")} << QStringList{QStringLiteral("健身")}
            << QStringList()
            << QVariantMap{{QStringLiteral("健身"), 5}, {QStringLiteral("电影"), 2}, {QStringLiteral("读书"), 2}}
            << QStringList{QStringLiteral("提醒"), QStringLiteral("健身"), QStringLiteral("读书"),
                           QStringLiteral("电影"), QStringLiteral("工作"), QStringLiteral("自定义")};
        QTest::newRow("a reminder's use does not move it")
            << QStringList() << QStringList() << QStringList() << QVariantMap{{QStringLiteral("提醒"), 9}}
            << QStringList{QStringLiteral("提醒"), QStringLiteral("工作"), QStringLiteral("自定义")};
        // Hiding takes out fixed names, such as the reminder, as well as custom ones; "自定义" stays
        // at the end.
        QTest::newRow("hidden names, the reminder too")
            << QStringList{QStringLiteral("读书")} << QStringList{QStringLiteral("健身")}
            << QStringList{QStringLiteral("提醒"), QStringLiteral("工作"), QStringLiteral("健身")} << QVariantMap()
            << QStringList{QStringLiteral("读书"), QStringLiteral("自定义")};
    }
    void theRowsOrder()
    {
        QFETCH(QStringList, system);
        QFETCH(QStringList, custom);
        QFETCH(QStringList, hidden);
        QFETCH(QVariantMap, counts);
        QFETCH(QStringList, row);
        // The table holds the counts as a variant map; sortedButtons takes them as a hash of
        // 64-bit numbers.
        QHash<QString, qint64> used;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            used.insert(it.key(), it.value().toLongLong());
        QCOMPARE(QuickButtonsState::sortedButtons(categories(system), categories(custom), hidden, used), row);
    }

    void namesNeverOffered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a category") << QStringLiteral("读书") << true;
        QTest::newRow("blank") << QStringLiteral("  ") << false;
        QTest::newRow("legacy name") << QStringLiteral("marlow") << false;
        // Blanks around the name and its case are ignored in the comparison, so neither gets a
        // legacy name through.
        QTest::newRow("legacy name in capitals, padded") << QStringLiteral(" Quillon ") << false;
        // The whole name has to match: one that merely contains a legacy name is kept.
        QTest::newRow("a legacy name inside another") << QStringLiteral("marlow笔记") << true;
    }
    void namesNeverOffered()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        const QList<QJsonObject> offered = QuickButtonsState::filterReviewSafe(categories({name}));
        QCOMPARE(offered.size(), kept ? 1 : 0);
    }

    void aTapCountsTheUseExceptOnCustom_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("a category") << QStringLiteral("读书") << true;
        QTest::newRow("the reminder") << QStringLiteral("提醒") << true;
        QTest::newRow("custom") << QStringLiteral("自定义") << false;
    }
    void aTapCountsTheUseExceptOnCustom()
    {
        QFETCH(QString, name);
        QFETCH(bool, recorded);
        m_fx->route("POST", QStringLiteral("/api/button-usage/record"), 200, R"({"success":true})");
        // A QCoro task starts running when it is called, up to its first wait. For "自定义" the
        // management dialog is therefore open already on the next line, before the task is
        // awaited.
        QCoro::Task<> tap = m_buttons->tapButton(name);
        if (!recorded) {
            // The management dialog opens instead; nothing is counted.
            QCOMPARE(m_dialogs->manages.opened.size(), 1);
            // The tap waits for this dialog; without an answer the await below would not come to
            // an end.
            m_dialogs->manages.dismiss(0);
        }
        awaitTask(std::move(tap));
        QCOMPARE(pathsOf("POST").contains(QStringLiteral("/ai/api/button-usage/record")), recorded);
        // The local count has to agree with what was sent: up by one after a recorded tap, still 0
        // for "自定义".
        QCOMPARE(m_buttons->usageCounts().value(name, 0), recorded ? 1 : 0);
    }

    // A tap while one waits for its count does nothing: the folded row's
    // button keeps the keyboard's focus, and each Space opened another dialog.
    void aSecondTapWhileOneWaitsDoesNothing()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        // Holds the first tap's answer back long enough for the two taps after it to arrive while
        // it waits.
        slow.delayMs = 150;
        m_fx->route("POST", QStringLiteral("/api/button-usage/record"), slow);
        m_fx->server.clearRequests();
        m_buttons->tap(QStringLiteral("提醒"));
        m_buttons->tap(QStringLiteral("提醒"));
        // Another name is ignored as well: the wait blocks the whole row, not just the button that
        // was tapped.
        m_buttons->tap(QStringLiteral("读书"));
        QTRY_COMPARE(m_buttons->usageCounts().value(QStringLiteral("提醒"), 0), 1);
        QTest::qWait(300); // long enough for a second answer
        QCOMPARE(pathsOf("POST").count(QStringLiteral("/ai/api/button-usage/record")), 1);
        QCOMPARE(m_buttons->usageCounts().value(QStringLiteral("读书"), 0), 0);

        m_buttons->tap(QStringLiteral("读书")); // once it has answered, a tap counts again
        QTRY_COMPARE(m_buttons->usageCounts().value(QStringLiteral("读书"), 0), 1);
    }

    // The count is taken when "确定" is pressed: the 20th is added, the 21st never reaches the server.
    void theCategoryLimit_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("added");
        QTest::newRow("the 20th") << 19 << true;
        QTest::newRow("the 21st") << 20 << false;
    }
    void theCategoryLimit()
    {
        QFETCH(int, existing);
        QFETCH(bool, added);
        m_fx->route("POST", QStringLiteral("/api/custom-category/add"), 200,
                    R"({"success":true,"category":{"id":21,"name":"健身"}})");
        m_fx->server.clearRequests();
        // The count is passed in as a function, so the limit can be tested without loading 19 or
        // 20 categories.
        AddCategoryDialogState dialog(AddCategorySetup{m_fx->api.get(), m_bar.get(), [existing] { return existing; }});
        // The blanks around the name must be gone from the body that reaches the server, as the
        // last check shows.
        dialog.setName(QStringLiteral(" 健身 "));
        awaitTask(dialog.addCategory());
        QCOMPARE(dialog.answered(), added);
        // At 20 existing categories the dialog refuses by itself: no call goes out and it stays
        // unanswered.
        QCOMPARE(pathsOf("POST").size(), added ? 1 : 0);
        QCOMPARE(barTexts(*m_bar),
                 QStringList{added ? QStringLiteral("添加成功") : QStringLiteral("自定义类别已达上限（最多20个）")});
        if (added)
            QCOMPARE(m_fx->server.requests().constFirst().body, QByteArray(R"({"name":"健身"})"));
    }

    // "新增类别" closed while the add runs: the closing waits for the
    // server, so an added category still answers true and its button comes.
    void addingClosedWhileTheCallRuns_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("taken"); // answered true, else none
        QTest::addColumn<QString>("shown");
        QTest::newRow("added") << 200 << true << QStringLiteral("添加成功");
        QTest::newRow("refused: closed then")
            << 400 << false << QStringLiteral("添加失败: Exception: 网络错误: Exception: 重名");
    }
    void addingClosedWhileTheCallRuns()
    {
        QFETCH(int, status);
        QFETCH(bool, taken);
        QFETCH(QString, shown);
        // Both rows get the same body, "success":true included. The status alone makes the second
        // one a refusal, and the message is what the bar then quotes.
        ScriptedResponse slow =
            ScriptedResponse::json(status, R"({"success":true,"message":"重名","category":{"id":21,"name":"健身"}})");
        slow.delayMs = 150;
        m_fx->route("POST", QStringLiteral("/api/custom-category/add"), slow);
        m_fx->server.clearRequests();
        AddCategoryDialogState dialog(AddCategorySetup{m_fx->api.get(), m_bar.get(), [] { return 0; }});
        dialog.setName(QStringLiteral("健身"));
        QCoro::Task<> adding = dialog.addCategory();
        // Closing must come while the server has the request and not before, so the test waits
        // until the call has arrived.
        QTRY_COMPARE(pathsOf("POST").size(), 1);
        dialog.dismiss();
        dialog.confirm(); // Enter again while it runs adds nothing twice
        // Still unanswered: dismiss() has been noted but takes effect when the call is over.
        QVERIFY(!dialog.answered());
        awaitTask(std::move(adding), 5000);
        // An added category wins over the closing and answers true. After a refusal the closing
        // holds, and the dialog ends with no value.
        QCOMPARE(dialog.answer()->result(), taken ? std::optional<QVariant>(true) : std::nullopt);
        QCOMPARE(pathsOf("POST").size(), 1);
        QCOMPARE(barTexts(*m_bar), QStringList{shown});
    }

    void aBlankNameIsRefusedWithoutACall()
    {
        // Clears what the setup may have sent, so that an empty list below means the blank name
        // caused no call.
        m_fx->server.clearRequests();
        AddCategoryDialogState dialog(AddCategorySetup{m_fx->api.get(), m_bar.get(), [] { return 0; }});
        dialog.setName(QStringLiteral("   "));
        awaitTask(dialog.addCategory());
        QVERIFY(!dialog.answered());
        QVERIFY(m_fx->server.requests().isEmpty());
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("类别名称不能为空")});
    }

    // Three warnings stand before a deletion; cancelling any of them deletes nothing.
    void deletingACategory_data()
    {
        QTest::addColumn<int>("confirmed"); // warnings confirmed before one is cancelled; 3: all
        QTest::newRow("cancel at the first") << 0;
        QTest::newRow("cancel at the second") << 1;
        QTest::newRow("cancel at the last") << 2;
        QTest::newRow("confirmed three times") << 3;
    }
    void deletingACategory()
    {
        QFETCH(int, confirmed);
        m_fx->route("POST", QStringLiteral("/api/custom-category/delete"), 200,
                    R"({"success":true,"affected_tasks":3})");
        // "健身" is second and so has id 2, the id expected in the deletion's body.
        loadCustom({QStringLiteral("读书"), QStringLiteral("健身")});
        // Drops the loading call, so the requests checked below are those of the deletion flow.
        m_fx->server.clearRequests();

        QCoro::Task<> flow = m_buttons->showDeleteCategoryDialog();
        QCOMPARE(m_dialogs->deleteCategories.opened.size(), 1);
        QCOMPARE(m_dialogs->deleteCategories.opened.first().request,
                 (QStringList{QStringLiteral("读书"), QStringLiteral("健身")}));
        // Answers the first dialog opened with index 1 of the names it was given, which is "健身".
        m_dialogs->deleteCategories.answer(0, 1);
        const QStringList titles{QStringLiteral("⚠️ 第一次警告"),
                                 QStringLiteral("⚠️⚠️ 第二次警告"), QStringLiteral("🚨 最后警告")};
        for (int i = 0; i < 3; ++i) {
            // The next warning opens after the one before it is confirmed, so the number opened
            // grows by one with each round.
            QTRY_COMPARE(m_dialogs->confirms.opened.size(), i + 1);
            QCOMPARE(m_dialogs->confirms.opened.at(i).request.title, titles.at(i));
            QVERIFY(m_dialogs->confirms.opened.at(i).request.text.contains(QStringLiteral("\"健身\"")));
            const bool yes = i < confirmed;
            m_dialogs->confirms.answer(i, yes);
            if (!yes)
                break;
        }
        awaitTask(std::move(flow));
        // The cancelled warning was opened too: one confirmed and then a cancel makes 2. With all
        // three confirmed, min(4, 3) gives 3, as there is no fourth.
        QCOMPARE(m_dialogs->confirms.opened.size(), std::min(confirmed + 1, 3));
        if (confirmed < 3) {
            QVERIFY(m_fx->server.requests().isEmpty());
            return;
        }
        QCOMPARE(m_fx->server.requests().constFirst().path, QStringLiteral("/ai/api/custom-category/delete"));
        QCOMPARE(m_fx->server.requests().constFirst().body, QByteArray(R"({"id":2})"));
        // The 3 comes from "affected_tasks" in the server's answer, not from the number of
        // warnings.
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("删除成功，已影响 3 个任务")});
        // The list is asked for again.
        QCOMPARE(m_fx->server.requests().constLast().path, QStringLiteral("/ai/api/custom-category/list"));
    }

    void nothingToDelete()
    {
        // No categories were loaded into this new state, so the flow ends with a message and opens
        // no dialog.
        QCoro::Task<> flow = m_buttons->showDeleteCategoryDialog();
        awaitTask(std::move(flow));
        QVERIFY(m_dialogs->deleteCategories.opened.isEmpty());
        QCOMPARE(barTexts(*m_bar), QStringList{QStringLiteral("暂无可删除的类别")});
    }

    // A box ticked twice while its call ran hides the name once; a refused call changes nothing.
    void hidingAButton()
    {
        m_fx->route("POST", QStringLiteral("/api/button/hide"), 200, R"({"success":true})");
        QCoro::Task<> first = m_buttons->setHidden(QStringLiteral("读书"), true);
        // Started before the first is awaited, so both calls are under way together and both
        // succeed. The name must still be in the list once.
        QCoro::Task<> second = m_buttons->setHidden(QStringLiteral("读书"), true);
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(m_buttons->hiddenButtons(), QStringList{QStringLiteral("读书")});
        QVERIFY(!m_buttons->buttons().contains(QStringLiteral("读书")));

        m_fx->route("POST", QStringLiteral("/api/button/show"), 500, R"({"detail":"忙"})");
        awaitTask(m_buttons->setHidden(QStringLiteral("读书"), false));
        // The name leaves the list after the server agrees; with a 500 it stays hidden, as it
        // still is on the server.
        QCOMPARE(m_buttons->hiddenButtons(), QStringList{QStringLiteral("读书")});
        // The single message is the failed showing: the two hidings before it put nothing in the
        // bar.
        QCOMPARE(barTexts(*m_bar).size(), 1);
        QVERIFY(barTexts(*m_bar).constFirst().startsWith(QStringLiteral("显示失败: ")));
    }
};

QTEST_MAIN(TestQuickButtons)
#include "tst_quick_buttons.moc"
