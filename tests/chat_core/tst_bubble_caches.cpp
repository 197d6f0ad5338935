// The caches all message bubbles share: one look read per user until a new
// look is handed in, and one category load per user and category until a
// refresh, with a failed load kept as failed.

#include "await_task.h"
#include "chat/bubble_caches.h"
#include "chat/chat_message_model.h"
#include "core/api_error.h"
#include "fakes.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Status = CategoryListState::Status;

namespace {

// Scripted per category: each load takes the next outcome (items, or a failure when empty).
class FakeCategorySource final : public CategoryItemsSource
{
public:
    // QCoro tasks start running at the call, so everything up to the first co_await happens before
    // the caller gets the task back. That lets a test check calls right after asking for a list,
    // without turning the event loop. The category is taken by value so that it outlives the
    // suspension.
    QCoro::Task<QList<QJsonObject>> pendingItems(QString category) override
    {
        calls << category;
        // Stays nullopt when nothing is scripted for the category, so an unexpected extra load
        // fails just as one set up with willFail does.
        std::optional<QList<QJsonObject>> outcome;
        // The outcome is taken at the call, not when the delay ends. Overlapping loads of one
        // category therefore get their outcomes in call order, even if they finish in another
        // order.
        if (!outcomes[category].isEmpty())
            outcome = outcomes[category].takeFirst();
        // Like the network: the answer comes on a later turn of the event loop.
        const auto delay = delays.isEmpty() ? 5ms : delays.takeFirst();
        // Raised before the suspension, so a test that waits for 0 also sees a load that has only
        // just been started.
        ++running;
        co_await QCoro::sleepFor(delay);
        // The caller resumes inside this turn, so once the count is 0 again
        // every answer has been handled.
        --running;
        // Thrown after the suspension, so the failure comes out where the caller awaits the task
        // and not at the call itself.
        if (!outcome)
            throw ApiError::raised(QStringLiteral("加载失败"));
        co_return *outcome;
    }

    // An empty list is still an answer and ends as Loaded with no items. Only nullopt stands for a
    // failure.
    void willAnswer(const QString &category, QList<QJsonObject> items) { outcomes[category].append(items); }
    void willFail(const QString &category) { outcomes[category].append(std::nullopt); }

    // Queued by category alone, because the source is never told the user. When two users load the
    // same category, the one that asks first takes the first entry.
    QHash<QString, QList<std::optional<QList<QJsonObject>>>> outcomes;
    // Shared by all categories and used up one per call. Once it is empty, each call takes 5 ms.
    QList<std::chrono::milliseconds> delays; // of the next calls, in order
    QStringList calls;
    int running = 0; // loads still waiting for their answer
};

// Counts reads of the look key.
class CountingPreferenceStore final : public PreferenceStore
{
public:
    // Counts each read whatever the key, including reads that find nothing. The method is const,
    // which is why the counter is mutable.
    std::optional<QString> value(const QString &key) const override
    {
        ++reads;
        return store.value(key);
    }
    void setValue(const QString &key, const QString &value) override { store.setValue(key, value); }
    void remove(const QString &key) override { store.remove(key); }

    // Public so that the values themselves stay in a plain in-memory store, while this class adds
    // nothing but the count.
    MemoryPreferenceStore store;
    mutable int reads = 0;
};

// How long an answer may take in a sanitizer build on a loaded machine.
constexpr int kAnswerMs = 10000;

QJsonObject item(const QString &title)
{
    return QJsonObject{{QStringLiteral("title"), title}};
}

} // namespace

// Each test function, and each row of a data-driven one, runs on a new source, store and caches
// made by init(), so call and read counts start at 0. The tests script outcomes first, then ask
// the caches, then compare the counts.
class TestBubbleCaches : public QObject
{
    Q_OBJECT

private:
    // The fixture keeps its own share so that the source can still be asked for its running count
    // after the caches are gone.
    std::shared_ptr<FakeCategorySource> m_source;
    std::shared_ptr<CountingPreferenceStore> m_preferences;
    std::unique_ptr<BubbleCaches> m_caches;

    // Waits until the category's load has reported.
    void waitForList(const QString &key)
    {
        // The spy sees only signals sent after this line, so call this while the load is still
        // pending. That holds right after categoryList(), since the answer needs a later turn of
        // the event loop. A failed check returns from this helper only, not from the test that
        // called it.
        QSignalSpy changed(m_caches.get(), &BubbleCaches::categoryListChanged);
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.constFirst().constFirst().toString(), key);
    }

private slots:
    void init()
    {
        m_source = std::make_shared<FakeCategorySource>();
        m_preferences = std::make_shared<CountingPreferenceStore>();
        m_caches = std::make_unique<BubbleCaches>(m_preferences, m_source);
    }

    void cleanup()
    {
        // The caches go first and the source stays, so the wait below can follow sleeping loads to
        // their end. A test that already reset the caches passes through here without effect.
        m_caches.reset();
        // A load still sleeping ends before the next case.
        QTRY_COMPARE_WITH_TIMEOUT(m_source->running, 0, kAnswerMs);
    }

    void categoryKey_data()
    {
        QTest::addColumn<std::optional<qint64>>("userId");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("key");
        QTest::newRow("user") << std::optional<qint64>(12) << QStringLiteral("工作") << QStringLiteral("12|工作");
        // A missing id and the id 0 give the same key, here "0|读书".
        QTest::newRow("no id counts as 0")
            << std::optional<qint64>() << QStringLiteral("读书") << QStringLiteral("0|读书");
        // Neither trimmed nor escaped. A bar inside the name does no harm, because the id is
        // digits and ends at the first bar: "3| a|b " is user 3 with the name " a|b ".
        QTest::newRow("name kept as it is")
            << std::optional<qint64>(3) << QStringLiteral(" a|b ") << QStringLiteral("3| a|b ");
    }

    void categoryKey()
    {
        QFETCH(std::optional<qint64>, userId);
        QFETCH(QString, category);
        QFETCH(QString, key);
        QCOMPARE(BubbleCaches::categoryKey(userId, category), key);
    }

    void oneLoadServesEveryBubble()
    {
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("周报")), item(QStringLiteral("复盘"))});
        // The first request starts the load and returns Loading at once. The second finds that
        // load under way and joins it.
        QCOMPARE(m_caches->categoryList(12, QStringLiteral("工作")).status, Status::Loading);
        QCOMPARE(m_caches->categoryList(12, QStringLiteral("工作")).status, Status::Loading);
        QVERIFY(!m_caches->hasCategoryItems(12, QStringLiteral("工作")));
        waitForList(QStringLiteral("12|工作"));

        const CategoryListState state = m_caches->categoryList(12, QStringLiteral("工作"));
        QCOMPARE(state.status, Status::Loaded);
        QCOMPARE(state.items.size(), 2);
        QVERIFY(m_caches->hasCategoryItems(12, QStringLiteral("工作")));
        QCOMPARE(m_caches->cachedCategoryItems(12, QStringLiteral("工作"))->constFirst(), item(QStringLiteral("周报")));
        // Three categoryList() calls, two during the load and one after it, led to a single
        // request.
        QCOMPARE(m_source->calls, QStringList{QStringLiteral("工作")});
    }

    void usersAndCategoriesLoadApart()
    {
        // Both lists are queued for the same category: user 1 asks first and gets the one item,
        // user 2 gets the empty list.
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("a"))});
        m_source->willAnswer(QStringLiteral("工作"), {});
        m_source->willAnswer(QStringLiteral("读书"), {item(QStringLiteral("b"))});
        m_caches->categoryList(1, QStringLiteral("工作"));
        m_caches->categoryList(2, QStringLiteral("工作"));
        m_caches->categoryList(1, QStringLiteral("读书"));
        // Holds before any answer has come, because the source records a call as soon as it is
        // made.
        QCOMPARE(m_source->calls.size(), 3);
        QTRY_VERIFY(m_caches->hasCategoryItems(1, QStringLiteral("读书"))
                    && m_caches->hasCategoryItems(2, QStringLiteral("工作")));
        QCOMPARE(m_caches->categoryList(1, QStringLiteral("工作")).items.size(), 1);
        QCOMPARE(m_caches->categoryList(2, QStringLiteral("工作")).items.size(), 0);
        // An empty category counts as loaded, so it must not be taken for a failed or pending one.
        QCOMPARE(m_caches->categoryList(2, QStringLiteral("工作")).status, Status::Loaded);
    }

    void failedLoadStaysUntilRefresh()
    {
        m_source->willFail(QStringLiteral("读书"));
        m_caches->categoryList(5, QStringLiteral("读书"));
        waitForList(QStringLiteral("5|读书"));
        // Later bubbles show the failure and start nothing.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_caches->categoryList(5, QStringLiteral("读书")), (CategoryListState{Status::Failed, {}}));
        QVERIFY(!m_caches->hasCategoryItems(5, QStringLiteral("读书")));
        QCOMPARE(m_source->calls.size(), 1);

        m_source->willAnswer(QStringLiteral("读书"), {item(QStringLiteral("三体"))});
        // Created after the first load has reported, so it counts the refresh's signals alone.
        QSignalSpy changed(m_caches.get(), &BubbleCaches::categoryListChanged);
        awaitTask(m_caches->refreshCategory(5, QStringLiteral("读书")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_caches->categoryList(5, QStringLiteral("读书")),
                 (CategoryListState{Status::Loaded, {item(QStringLiteral("三体"))}}));
        QCOMPARE(m_source->calls.size(), 2);
    }

    void refreshReplacesTheList()
    {
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("a"))});
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("a")), item(QStringLiteral("b"))});
        m_caches->categoryList(1, QStringLiteral("工作"));
        waitForList(QStringLiteral("1|工作"));
        awaitTask(m_caches->refreshCategory(1, QStringLiteral("工作")));
        // Two items and not three: the refreshed list takes the place of the old one and is not
        // added to it.
        QCOMPARE(m_caches->categoryList(1, QStringLiteral("工作")).items.size(), 2);
        QCOMPARE(m_source->calls.size(), 2);
    }

    void failedRefreshKeepsTheOldList()
    {
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("a"))});
        m_source->willFail(QStringLiteral("工作"));
        m_caches->categoryList(1, QStringLiteral("工作"));
        waitForList(QStringLiteral("1|工作"));
        QSignalSpy changed(m_caches.get(), &BubbleCaches::categoryListChanged);
        // Caught by hand because the message is checked as well as the type.
        try {
            awaitTask(m_caches->refreshCategory(1, QStringLiteral("工作")));
            QFAIL("the failure must reach the caller");
        } catch (const ApiError &error) {
            QCOMPARE(error.description(), QStringLiteral("Exception: 加载失败"));
        }
        // The visible list is unchanged, so there is nothing for the bubbles to redraw.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m_caches->categoryList(1, QStringLiteral("工作")),
                 (CategoryListState{Status::Loaded, {item(QStringLiteral("a"))}}));
        QCOMPARE(m_source->calls.size(), 2);
    }

    // A redraw never asks again after a failure; a new reply naming the category does.
    void failedRefreshWithoutAListWaitsForANewReply()
    {
        // Three outcomes for three loads: the first request fails, the refresh fails, and the
        // retry gets the item.
        m_source->willFail(QStringLiteral("工作"));
        m_source->willFail(QStringLiteral("工作"));
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("a"))});
        m_caches->categoryList(1, QStringLiteral("工作"));
        waitForList(QStringLiteral("1|工作"));
        QSignalSpy changed(m_caches.get(), &BubbleCaches::categoryListChanged);
        QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(m_caches->refreshCategory(1, QStringLiteral("工作"))));
        // Unlike a failed refresh over a loaded list, which stays silent, one with no list to fall
        // back on is signalled once.
        QCOMPARE(changed.size(), 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_caches->categoryList(1, QStringLiteral("工作")).status, Status::Failed);
        QCOMPARE(m_source->calls.size(), 2);

        m_caches->retryFailedCategory(1, QStringLiteral("工作"));
        // The retry has already put the entry back to Loading, so this read starts no load of its
        // own; the count of 3 below confirms it.
        QCOMPARE(m_caches->categoryList(1, QStringLiteral("工作")).status, Status::Loading);
        waitForList(QStringLiteral("1|工作"));
        QCOMPARE(m_caches->categoryList(1, QStringLiteral("工作")).items.size(), 1);
        QCOMPARE(m_source->calls.size(), 3);
    }

    void onlyAFailedLoadIsRetried_data()
    {
        QTest::addColumn<bool>("failFirst");
        QTest::addColumn<bool>("waitForFirst");
        QTest::addColumn<int>("calls");
        QTest::newRow("failed") << true << true << 2;
        // The scripted failure has not arrived when the retries are made, so the entry is still
        // Loading and they do nothing.
        QTest::newRow("still loading") << true << false << 1;
        QTest::newRow("loaded") << false << true << 1;
    }

    void onlyAFailedLoadIsRetried()
    {
        QFETCH(bool, failFirst);
        QFETCH(bool, waitForFirst);
        QFETCH(int, calls);
        if (failFirst)
            m_source->willFail(QStringLiteral("读书"));
        else
            m_source->willAnswer(QStringLiteral("读书"), {});
        // Meant for the retry. In the rows that expect one call it is never taken.
        m_source->willAnswer(QStringLiteral("读书"), {item(QStringLiteral("三体"))});
        m_caches->categoryList(5, QStringLiteral("读书"));
        if (waitForFirst)
            waitForList(QStringLiteral("5|读书"));
        // Called twice on purpose. After a failure the first call starts a load and the second
        // finds it running, which gives 2 calls in total and not 3.
        m_caches->retryFailedCategory(5, QStringLiteral("读书"));
        m_caches->retryFailedCategory(5, QStringLiteral("读书"));
        QCOMPARE(m_source->calls.size(), calls);
    }

    void aLoadOvertakenByARefreshLosesItsWord()
    {
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("旧"))});
        // The lists differ in length so that the final size tells which one won: 1 for the
        // overtaken load, 2 for the refresh.
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("新")), item(QStringLiteral("新二"))});
        // The first load answers after the refresh started later.
        m_source->delays = {40ms, 5ms};
        m_caches->categoryList(1, QStringLiteral("工作"));
        // Returns after about 5 ms, while the first load still sleeps for its 40 ms.
        awaitTask(m_caches->refreshCategory(1, QStringLiteral("工作")));
        // The first load's late answer has come and was dropped.
        QTRY_COMPARE_WITH_TIMEOUT(m_source->running, 0, kAnswerMs);
        QCOMPARE(m_caches->categoryList(1, QStringLiteral("工作")).items.size(), 2);
    }

    // The conversation's model: one request for every bubble of a category,
    // only that category's rows told of its items, and a failed load asked
    // again by a new reply but never by a redraw.
    void modelRowsFollowTheirCategory()
    {
        ChatMessageModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model wants a shared_ptr but the fixture owns the caches through a unique_ptr, so
        // the deleter does nothing. This is sound because the model is local and ends before
        // cleanup() resets the caches.
        model.setCategoryCaches(std::shared_ptr<BubbleCaches>(m_caches.get(), [](BubbleCaches *) {}), 12);
        const auto message = [](const QString &text) {
            ChatMessage m;
            m.text = text;
            return m;
        };
        // The failure goes to the load shared by rows 0 and 3. The later answer for the same
        // category is kept for the retry that the fifth message sets off.
        m_source->willFail(QStringLiteral("工作"));
        m_source->willAnswer(QStringLiteral("生活"), {item(QStringLiteral("买菜"))});
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("周报"))});
        model.append(message(QStringLiteral("未完成工作（共1个）：\n1. 周报")));
        model.append(message(QStringLiteral("未完成生活（共1个）：\n1. 买菜")));
        model.append(message(QStringLiteral("普通的话")));
        model.append(message(QStringLiteral("未完成工作（共2个）：\n1. 周报\n2. 复盘")));
        const auto listAt = [&model](int row) {
            return model.data(model.index(row), ChatMessageModel::CategoryListRole).toMap();
        };
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        for (int row = 0; row < 4; ++row)
            listAt(row);
        // A plain message has no list to show, so its map is empty.
        QVERIFY(listAt(2).isEmpty());
        // Four rows were read, but rows 0 and 3 share a category and row 2 has none, which leaves
        // two requests.
        QCOMPARE(m_source->calls, (QStringList{QStringLiteral("工作"), QStringLiteral("生活")}));

        QTRY_VERIFY(m_caches->hasCategoryItems(12, QStringLiteral("生活")));
        QTRY_COMPARE(m_caches->categoryList(12, QStringLiteral("工作")).status, Status::Failed);
        QList<int> rows;
        for (const QList<QVariant> &signal : changed) {
            const QModelIndex top = signal.at(0).toModelIndex();
            // Each signal must cover one row. A range from 0 to 3 would also redraw rows of other
            // categories.
            QCOMPARE(signal.at(1).toModelIndex(), top);
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{ChatMessageModel::CategoryListRole});
            rows << top.row();
        }
        // The two loads may report in either order, so only the set of rows is compared. A row
        // signalled twice would still show up as an extra entry.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<int>{0, 1, 3}));
        QCOMPARE(reset.size(), 0);
        // The failure shows the reply's own two rows, and a redraw asks nothing.
        QCOMPARE(listAt(3).value(QStringLiteral("rows")).toList().size(), 2);
        listAt(0);
        QCOMPARE(m_source->calls.size(), 2);

        model.append(message(QStringLiteral("未完成工作（共1个）：\n1. 周报")));
        // Checked before any row is read again, so it is the append itself that asked for the
        // failed category.
        QCOMPARE(m_source->calls.size(), 3);
        QTRY_VERIFY(m_caches->hasCategoryItems(12, QStringLiteral("工作")));
        // The title now counts the loaded items: row 3's own text says 2, but the loaded list
        // holds one, so it reads 1.
        QCOMPARE(listAt(3).value(QStringLiteral("title")).toString(), QStringLiteral("未完成工作（共1个）："));
    }

    void cachesGoingFirstIsHarmless()
    {
        m_source->willAnswer(QStringLiteral("工作"), {item(QStringLiteral("a"))});
        m_caches->categoryList(1, QStringLiteral("工作"));
        // Destroys the caches while their load is still asleep. The load must then run to its end
        // without touching them.
        m_caches.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_source->running, 0, kAnswerMs);
        QCOMPARE(m_source->calls.size(), 1);
    }

    void lookIsReadOncePerUser_data()
    {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<std::optional<QString>>("look");
        QTest::newRow("preset") << QStringLiteral("preset:tech")
                                << std::optional<QString>(QStringLiteral("preset:tech"));
        QTest::newRow("normalised") << QStringLiteral(" preset:tech\n")
                                    << std::optional<QString>(QStringLiteral("preset:tech"));
        QTest::newRow("nothing stored") << QString() << std::optional<QString>();
    }

    void lookIsReadOncePerUser()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, look);
        // An empty column means that no value is stored at all, not that an empty string is.
        if (!stored.isEmpty())
            m_preferences->setValue(QStringLiteral("ai_assistant_avatar_7"), stored);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_caches->assistantLook(7), look);
        // Holds for the row with nothing stored too: finding no look is remembered like any other
        // result.
        QCOMPARE(m_preferences->reads, 1);
        QCOMPARE(m_caches->cachedAssistantLook(7), look);
        // Another user has a read of its own.
        m_caches->assistantLook(8);
        QCOMPARE(m_preferences->reads, 2);
    }

    void userWithoutIdGetsTheDefaultLook()
    {
        // Stored under id 0 to show that a missing id is not read as 0 here, although
        // categoryKey() does treat it so. The store is not even asked.
        m_preferences->setValue(QStringLiteral("ai_assistant_avatar_0"), QStringLiteral("preset:tech"));
        QCOMPARE(m_caches->assistantLook(std::nullopt), std::optional<QString>());
        QCOMPARE(m_preferences->reads, 0);
    }

    void newLookReplacesTheCachedOne()
    {
        m_preferences->setValue(QStringLiteral("ai_assistant_avatar_7"), QStringLiteral("preset:tech"));
        m_caches->assistantLook(7);
        QSignalSpy changed(m_caches.get(), &BubbleCaches::assistantLookChanged);
        // Handed in as the profile holds it; cached in its one normal form.
        m_caches->updateAssistantLook(7, QStringLiteral("  preset:cute "));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().constFirst().toLongLong(), 7);
        QCOMPARE(m_caches->assistantLook(7), std::optional<QString>(QStringLiteral("preset:cute")));
        // The store still holds preset:tech, so both the returned preset:cute and the unchanged
        // count show that the look came from the cache.
        QCOMPARE(m_preferences->reads, 1);
    }

    void clearedLookIsReadAgain()
    {
        m_preferences->setValue(QStringLiteral("ai_assistant_avatar_7"), QStringLiteral("preset:tech"));
        m_caches->assistantLook(7);
        // The chat page removed the stored key and handed in none.
        m_preferences->remove(QStringLiteral("ai_assistant_avatar_7"));
        m_caches->updateAssistantLook(7, std::nullopt);
        // Handing in no look drops the entry; it does not record "no look" as a result. That is
        // why the next request reads the store again and the count goes to 2.
        QCOMPARE(m_caches->cachedAssistantLook(7), std::optional<QString>());
        QCOMPARE(m_caches->assistantLook(7), std::optional<QString>());
        QCOMPARE(m_preferences->reads, 2);
        m_caches->assistantLook(7);
        // The second read found nothing, and that result is now cached, so the count stays at 2.
        QCOMPARE(m_preferences->reads, 2);
    }
};

// Runs on a QCoreApplication, without a GUI. Its event loop is what lets the sleeping loads and
// the signal waits move on.
QTEST_GUILESS_MAIN(TestBubbleCaches)
#include "tst_bubble_caches.moc"
