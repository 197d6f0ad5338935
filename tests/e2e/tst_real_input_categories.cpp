// A category's live list by real input: a quick button asks for the work
// tasks, the reply shows them as a list, "添加" opens the add-record dialog,
// the typed task goes to the server, and the list in the bubble follows; a
// task's completion question closed by Escape leaves the next click working.

#include "real_input_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestRealInputCategories : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;
    QStringList m_tasks;

    QByteArray tasksJson() const
    {
        QJsonArray tasks;
        for (qsizetype i = 0; i < m_tasks.size(); ++i)
            tasks.append(QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("title"), m_tasks.at(i)}});
        return QJsonDocument(QJsonObject{{QStringLiteral("tasks"), tasks}}).toJson(QJsonDocument::Compact);
    }

    // The server side of the work list: the chat reply that names it, the
    // tasks behind it (from m_tasks) and the quick button's usage record.
    void serveWorkList()
    {
        TestHttpServer &server = m_ui.server();
        server.addRoute("POST", QStringLiteral("/ai/api/ai/chat"),
                        ScriptedResponse::json(200, R"({"response":"未完成工作（共1个）：\n1. 整理周报"})"));
        server.addHandler("GET", QStringLiteral("/ai/api/work-tasks"),
                          [this](const RecordedRequest &) { return ScriptedResponse::json(200, tasksJson()); });
        server.addRoute("POST", QStringLiteral("/ai/api/button-usage/record"),
                        ScriptedResponse::json(200, R"({"success":true})"));
    }

    // Signs in and presses the "工作" quick button.
    void signInAndAskForWork()
    {
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("pass1234"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("工作")), qPrintable(m_ui.describe()));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("工作"));
    }

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    void addingAWorkTaskFromItsList()
    {
        m_tasks = {QStringLiteral("整理周报")};
        serveWorkList();
        TestHttpServer &server = m_ui.server();
        server.addHandler("POST", QStringLiteral("/ai/api/work-task/add"), [this](const RecordedRequest &request) {
            m_tasks.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("title")).toString());
            return ScriptedResponse::json(200, R"({"success":true})");
        });

        // The quick button sends the category's name; the reply becomes its live list.
        signInAndAskForWork();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/ai/api/ai/chat")).isEmpty(); },
                                RealInputFixture::kReactMs));
        QCOMPARE(server.requests(QStringLiteral("/ai/api/ai/chat")).constFirst().body,
                 QStringLiteral(R"({"message":"工作"})").toUtf8());
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("添加")), qPrintable(m_ui.describe()));

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("添加"));
        if (QTest::currentTestFailed())
            return;
        m_ui.typeInto(QStringLiteral("请输入工作内容（最多5000字）"), QStringLiteral("写周报"),
                      QStringLiteral("写周报"));
        if (QTest::currentTestFailed())
            return;
        m_ui.saveScreenshot(QStringLiteral("add-record"));
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/ai/api/work-task/add")).isEmpty(); },
                                RealInputFixture::kReactMs));
        QCOMPARE(server.requests(QStringLiteral("/ai/api/work-task/add")).constFirst().body,
                 QStringLiteral(R"({"title":"写周报","content":null,"priority":null})").toUtf8());

        // The list was loaded again (its count shows) and the message says
        // so; the message goes after a few seconds, so both are watched for
        // at once: on a loaded machine the reload can outlast it.
        const QStringList missing = m_ui.waitForTexts({QStringLiteral("（共2个）"), QStringLiteral("✅ 添加成功")});
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not shown: %1\n%2").arg(missing.join(", "), m_ui.describe())));
        m_ui.saveScreenshot(QStringLiteral("list-after-add"));
    }

    // The mark before a task asks whether it is done; Escape answers no, and
    // the very next click does what it is for.
    void theClickAfterEscapingACompletionQuestion()
    {
        m_tasks = {QStringLiteral("整理周报")};
        serveWorkList();
        signInAndAskForWork();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("完成 整理周报")),
                 qPrintable(m_ui.describe()));

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("完成 整理周报"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("确认完成这项工作吗")), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().key(QStringLiteral("Escape")));
        QVERIFY2(QTest::qWaitFor([&] { return !m_ui.waitForText(QStringLiteral("确认完成这项工作吗"), 100); },
                                 RealInputFixture::kReactMs),
                 "Escape left the question open");

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("菜单"));
        QVERIFY2(m_ui.waitFor(QStringLiteral("list item"), QStringLiteral("朋友")),
                 qPrintable(QStringLiteral("the click after Escape opened no menu\n") + m_ui.describe()));
        QVERIFY(m_ui.server().requests(QStringLiteral("/ai/api/work-task/update")).isEmpty());
    }

    // A task too long for its row offers "查看完整内容", a button on the bus
    // as on the keyboard; pressed, it shows the whole task.
    void aLongTaskOpensInFullFromItsLink()
    {
        const QString longTask = QStringLiteral("整理周报") + QString(160, QChar(u'长')) + QStringLiteral("结尾");
        m_tasks = {longTask};
        serveWorkList();
        signInAndAskForWork();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("查看完整内容")),
                 qPrintable(m_ui.describe()));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("查看完整内容"));
        QVERIFY2(m_ui.waitForText(QStringLiteral("结尾")), qPrintable(m_ui.describe()));
        QVERIFY2(m_ui.waitForText(QStringLiteral("完整内容")), qPrintable(m_ui.describe()));
    }
};

QTEST_GUILESS_MAIN(TestRealInputCategories)
#include "tst_real_input_categories.moc"
