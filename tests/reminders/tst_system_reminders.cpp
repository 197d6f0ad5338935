// Reminders handed to the system store over the "reminders" channel: the
// list chosen, the reminder saved, refusals, failing calls and replies of the
// wrong form, and this desktop's channel, which has no store.

#include "await_task.h"
#include "platform/desktop_reminders_channel.h"
#include "reminders/reminder_service.h"
#include "scripted_host_channel.h"

#include <QTest>

namespace {

// The six parts (2025, 3, 7, 8, 5, 0) all differ, so two parts swapped in "dueDate" cannot go
// unnoticed.
const QDateTime kDue(QDate(2025, 3, 7), QTime(8, 5, 0));

} // namespace

// The tests drive ReminderService through MethodChannelReminders down to a scripted channel, which
// gives the prepared answers and records the calls. Checks are made on the service's bool result
// and on the recorded calls.
class TestSystemReminders : public QObject
{
    Q_OBJECT

    std::shared_ptr<ScriptedHostChannel> m_channel;
    std::unique_ptr<ReminderService> m_service;

    bool add(std::optional<QString> repeat = std::nullopt)
    {
        return awaitTask(m_service->addSystemReminder(kDue, std::move(repeat), QStringLiteral("喝水")));
    }

    // Gives the "reminder" argument of the first save call. Without such a call the map is empty
    // and its lookups give empty texts, so a comparison with a real value fails instead of passing
    // by chance.
    QVariantMap savedReminder() const
    {
        for (const ScriptedHostChannel::Call &call : m_channel->calls) {
            if (call.method == QLatin1String("saveReminder"))
                return call.arguments.value(QStringLiteral("reminder")).toMap();
        }
        return {};
    }

private slots:
    // Qt Test runs this before each test function and each data row, so scripted answers and
    // recorded calls start afresh. Access and saving succeed by default; which list is found is
    // left to each test.
    void init()
    {
        m_channel = std::make_shared<ScriptedHostChannel>();
        m_service = std::make_unique<ReminderService>(std::make_shared<MethodChannelReminders>(m_channel));
        m_channel->answer(QStringLiteral("hasAccess"), true);
        m_channel->answer(QStringLiteral("saveReminder"), QStringLiteral("R-1"));
    }

    void savesIntoTheDefaultList()
    {
        m_channel->answer(QStringLiteral("getDefaultList"), QStringLiteral(R"({"title":"提醒","id":"L1"})"));
        // A repeating reminder is saved once, without its rule.
        QVERIFY(add(QStringLiteral("daily")));
        // With access already given and a default list found, neither "requestPermission" nor
        // "getAllLists" is called.
        QCOMPARE(m_channel->methods(), (QStringList{QStringLiteral("hasAccess"), QStringLiteral("getDefaultList"),
                                                    QStringLiteral("saveReminder")}));
        const QVariantMap saved = savedReminder();
        QCOMPARE(saved.value(QStringLiteral("list")).toString(), QStringLiteral("L1"));
        // A new reminder carries no id of its own. isNull() would also hold for a missing key;
        // that the key is there is checked by the field order test.
        QVERIFY(saved.value(QStringLiteral("id")).isNull());
        QCOMPARE(saved.value(QStringLiteral("title")).toString(), QStringLiteral("喝水"));
        QCOMPARE(saved.value(QStringLiteral("priority")), QVariant(5));
        QCOMPARE(saved.value(QStringLiteral("isCompleted")), QVariant(false));
        QCOMPARE(saved.value(QStringLiteral("notes")).toString(), QStringLiteral("AI 助理自动创建"));
        const QVariantMap due = saved.value(QStringLiteral("dueDate")).toMap();
        QCOMPARE(due, (QVariantMap{{QStringLiteral("year"), 2025},
                                   {QStringLiteral("month"), 3},
                                   {QStringLiteral("day"), 7},
                                   {QStringLiteral("hour"), 8},
                                   {QStringLiteral("minute"), 5},
                                   {QStringLiteral("second"), 0}}));
        // QVariant compares numbers by value, so the map comparison above would also accept a
        // 64-bit year. This pins the type that goes over the channel.
        QCOMPARE(due.value(QStringLiteral("year")).metaType(), QMetaType::fromType<int>());
        QVERIFY(!saved.contains(QStringLiteral("repeat")) && !saved.contains(QStringLiteral("recurrence")));
    }

    // The order is checked on toFields(), because a QVariantMap sorts its keys and the recorded
    // call can no longer show it.
    void theFieldsGoInTheirOrder()
    {
        Reminder reminder;
        reminder.list = RemList{QStringLiteral("提醒"), QStringLiteral("L1")};
        reminder.title = QStringLiteral("x");
        reminder.dueDate = kDue;
        QStringList keys;
        for (const auto &field : reminder.toFields())
            keys << field.first;
        QCOMPARE(keys, (QStringList{"list", "id", "title", "dueDate", "priority", "isCompleted", "notes"}));
    }

    void withoutADefaultListTheFirstOfAllIsUsed()
    {
        // An invalid QVariant is the channel's empty reply: no default list, but no error either,
        // so the search goes on to all lists and takes the first, "W".
        m_channel->answer(QStringLiteral("getDefaultList"), QVariant());
        m_channel->answer(QStringLiteral("getAllLists"),
                          QStringLiteral(R"([{"title":"工作","id":"W"},{"title":"家","id":"H"}])"));
        QVERIFY(add());
        QCOMPARE(savedReminder().value(QStringLiteral("list")).toString(), QStringLiteral("W"));
    }

    // Each row spoils one step and keeps the other answers usable, so the false result can be
    // traced to that step. An invalid QVariant stands for an empty reply.
    void nothingIsSaved_data()
    {
        QTest::addColumn<QVariant>("access");
        QTest::addColumn<QVariant>("permission");
        QTest::addColumn<QVariant>("defaultList");
        QTest::addColumn<QVariant>("allLists");
        QTest::addColumn<QVariant>("saved");
        const QVariant list = QStringLiteral(R"({"title":"提醒","id":"L1"})");
        const QVariant id = QStringLiteral("R-1");
        QTest::newRow("access refused") << QVariant(false) << QVariant(false) << list << QVariant() << id;
        QTest::newRow("no list at all") << QVariant(true) << QVariant() << QVariant() << QVariant(QStringLiteral("[]"))
                                        << id;
        // The text "yes" must not pass for true: only a real bool grants access.
        QTest::newRow("access of the wrong form")
            << QVariant(QStringLiteral("yes")) << QVariant() << list << QVariant() << id;
        QTest::newRow("default list not JSON")
            << QVariant(true) << QVariant() << QVariant(QStringLiteral("{")) << QVariant() << id;
        QTest::newRow("a list without an id")
            << QVariant(true) << QVariant() << QVariant(QStringLiteral(R"({"title":"提醒"})")) << QVariant() << id;
        QTest::newRow("lists not an array") << QVariant(true) << QVariant() << QVariant()
                                            << QVariant(QStringLiteral(R"({"title":"x","id":"y"})")) << id;
        // The reply 42 is a number where a text id is expected. It can only be judged after the
        // save call has gone out, so in this row the call is made and the result is still false.
        QTest::newRow("saved id of the wrong form")
            << QVariant(true) << QVariant() << list << QVariant() << QVariant(42);
    }

    void nothingIsSaved()
    {
        QFETCH(QVariant, access);
        QFETCH(QVariant, permission);
        QFETCH(QVariant, defaultList);
        QFETCH(QVariant, allLists);
        QFETCH(QVariant, saved);
        // These answers take the place of the ones init() prepared for "hasAccess" and
        // "saveReminder".
        m_channel->answer(QStringLiteral("hasAccess"), access);
        m_channel->answer(QStringLiteral("requestPermission"), permission);
        m_channel->answer(QStringLiteral("getDefaultList"), defaultList);
        m_channel->answer(QStringLiteral("getAllLists"), allLists);
        m_channel->answer(QStringLiteral("saveReminder"), saved);
        QVERIFY(!add());
        // Checked for the refused row alone, since the row with the wrong saved id does reach the
        // save call.
        if (access == QVariant(false))
            QVERIFY(!m_channel->methods().contains(QStringLiteral("saveReminder")));
    }

    // A channel error at the last step and one at the very first must both end as false. An
    // exception leaving add() would fail the test.
    void aFailingCallGivesFalse()
    {
        m_channel->answer(QStringLiteral("getDefaultList"), QStringLiteral(R"({"title":"提醒","id":"L1"})"));
        m_channel->fail(QStringLiteral("saveReminder"), QStringLiteral("denied"), QStringLiteral("存储已满"));
        QVERIFY(!add());
        m_channel->fail(QStringLiteral("hasAccess"), QStringLiteral("missing"), QStringLiteral("没有宿主"));
        QVERIFY(!add());
    }

    void thisDesktopHasNoStore()
    {
        auto desktop = std::make_shared<DesktopRemindersChannel>();
        // Access and permission are answered with a plain false, while a request for a list
        // throws. Callers of the bare channel have to be ready for both.
        QCOMPARE(awaitTask(desktop->invoke(QStringLiteral("hasAccess"), {})), QVariant(false));
        QCOMPARE(awaitTask(desktop->invoke(QStringLiteral("requestPermission"), {})), QVariant(false));
        try {
            awaitTask(desktop->invoke(QStringLiteral("getDefaultList"), {}));
            QFAIL("the desktop gave a list");
        } catch (const HostChannelError &error) {
            QCOMPARE(error.message(), QStringLiteral("此桌面没有系统提醒事项"));
        }
        // The same channel behind the real adapter: the service turns the missing store into a
        // false result and lets no exception out.
        ReminderService service(std::make_shared<MethodChannelReminders>(desktop));
        QVERIFY(!awaitTask(service.addSystemReminder(kDue, std::nullopt, QStringLiteral("喝水"))));
    }
};

QTEST_MAIN(TestSystemReminders)
#include "tst_system_reminders.moc"
