// A reminder made from the chat by real input: the quick button "提醒"
// opens "创建提醒", the typed content and the dialog's day and minute go to
// the server, and the window says it was made.

#include "real_input_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

class TestRealInputReminders : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    void creatingAReminderFromTheChat()
    {
        TestHttpServer &server = m_ui.server();
        server.addRoute("POST", QStringLiteral("/ai/api/reminder/add"),
                        ScriptedResponse::json(200, R"({"success":true,"id":12})"));
        server.addRoute("GET", QStringLiteral("/ai/api/reminders"),
                        ScriptedResponse::json(200, R"({"success":true,"reminders":[]})"));
        server.addRoute("POST", QStringLiteral("/ai/api/button-usage/record"),
                        ScriptedResponse::json(200, R"({"success":true})"));
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("pass1234"));
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("提醒")), qPrintable(m_ui.describe()));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("提醒"));
        if (QTest::currentTestFailed())
            return;
        m_ui.typeInto(QStringLiteral("请输入提醒内容（最多5000字）"), QStringLiteral("给花浇水"),
                      QStringLiteral("给花浇水"));
        if (QTest::currentTestFailed())
            return;
        m_ui.saveScreenshot(QStringLiteral("create-reminder"));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("保存"));
        if (QTest::currentTestFailed())
            return;

        QVERIFY(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/ai/api/reminder/add")).isEmpty(); },
                                RealInputFixture::kReactMs));
        const QJsonObject body =
            QJsonDocument::fromJson(server.requests(QStringLiteral("/ai/api/reminder/add")).constFirst().body).object();
        QCOMPARE(body.value(QStringLiteral("message")).toString(), QStringLiteral("给花浇水"));
        QCOMPARE(body.value(QStringLiteral("repeat_type")).toString(), QStringLiteral("once"));
        // The dialog opened at this minute, sent as local wall-clock time.
        const QString sentTime = body.value(QStringLiteral("remind_time")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$")).match(sentTime).hasMatch(),
                 qPrintable(sentTime));
        const QDateTime sent = QDateTime::fromString(sentTime, QStringLiteral("yyyy-MM-dd HH:mm"));
        QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTime())) < 300);

        QVERIFY2(m_ui.waitForText(QStringLiteral("提醒已创建")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("reminder-created"));
    }
};

QTEST_GUILESS_MAIN(TestRealInputReminders)
#include "tst_real_input_reminders.moc"
