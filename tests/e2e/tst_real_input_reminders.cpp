// A reminder made from the chat by real input: the quick button "提醒"
// opens "创建提醒", the typed content and the dialog's day and minute go to
// the server, and the window says it was made. A reminder deleted from
// "全部提醒" while the user presses Escape at once: the dialog waits for the
// server, then the schedule is synced, the message shown, the list fresh.

#include "real_input_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// Both tests reach the dialog by the same quick button, then compare what the window shows with
// the requests the test server recorded.
class TestRealInputReminders : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    // The answers are set up before signing in, so that calls the client makes on its way to the
    // main page already find them.
    void creatingAReminderFromTheChat()
    {
        TestHttpServer &server = m_ui.server();
        server.addRoute("POST", QStringLiteral("/ai/api/reminder/add"),
                        ScriptedResponse::json(200, R"({"success":true,"id":12})"));
        server.addRoute("GET", QStringLiteral("/ai/api/reminders"),
                        ScriptedResponse::json(200, R"({"success":true,"reminders":[]})"));
        server.addRoute("POST", QStringLiteral("/ai/api/button-usage/record"),
                        ScriptedResponse::json(200, R"({"success":true})"));
        // This wait covers the client's start, hence kAppearMs; reactions of a window that is
        // already up are given kReactMs.
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("pass1234"));
        if (QTest::currentTestFailed())
            return;

        // The quick button belongs to the page after sign-in, so its appearance also tells that
        // the sign-in went through.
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

        // The click returns before the request arrives. The wait also guards the constFirst()
        // below, which needs a list that is not empty.
        QVERIFY(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/ai/api/reminder/add")).isEmpty(); },
                                RealInputFixture::kReactMs));
        // A body that is not a JSON object gives an empty one here, so the comparisons below fail
        // with a readable message.
        const QJsonObject body =
            QJsonDocument::fromJson(server.requests(QStringLiteral("/ai/api/reminder/add")).constFirst().body).object();
        QCOMPARE(body.value(QStringLiteral("message")).toString(), QStringLiteral("给花浇水"));
        QCOMPARE(body.value(QStringLiteral("repeat_type")).toString(), QStringLiteral("once"));
        // The dialog opened at this minute, sent as local wall-clock time.
        const QString sentTime = body.value(QStringLiteral("remind_time")).toString();
        // Pins the form the server gets: padded digits, no seconds and no zone. "2025-03-07 09:05"
        // passes, "2025-3-7 9:05" does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$")).match(sentTime).hasMatch(),
                 qPrintable(sentTime));
        const QDateTime sent = QDateTime::fromString(sentTime, QStringLiteral("yyyy-MM-dd HH:mm"));
        // The seconds are cut off before sending, so up to 59 s of difference are normal, and the
        // typing adds more. A dialog opened at 10:00:50 sends 10:00; checked at 10:01:20 that is
        // 80 s, well under 300.
        QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTime())) < 300);

        QVERIFY2(m_ui.waitForText(QStringLiteral("提醒已创建")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("reminder-created"));
    }

    // The slow answer to the delete holds open the moment in which Escape is pressed. The order is
    // fixed: see the request arrive, count the list reads, press Escape, find the list still open,
    // and only then wait for the outcome.
    void deletingAReminderWhileClosingTheList()
    {
        TestHttpServer &server = m_ui.server();
        // The year 2099 keeps the reminder from falling due while the test runs.
        const QByteArray one =
            R"({"success":true,"reminders":[{"id":31,"content":"交房租","remind_time":"2099-01-05 09:00","repeat_type":"once"}]})";
        // The list as opened, then as the sync and the fresh list read it.
        server.addRoute("GET", QStringLiteral("/ai/api/reminders"),
                        QList<ScriptedResponse>{ScriptedResponse::json(200, one),
                                                ScriptedResponse::json(200, R"({"success":true,"reminders":[]})")});
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        // Three seconds must outlast the Escape, the 500 ms pause and the look at the list; with a
        // shorter delay the answer could come first and the check would prove nothing.
        slow.delayMs = 3000;
        server.addRoute("POST", QStringLiteral("/ai/api/reminder/delete"), slow);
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
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("全部提醒"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("交房租")), qPrintable(m_ui.describe()));
        // The question is not open yet, so the card's button is the one this finds.
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("删除"));
        if (QTest::currentTestFailed())
            return;
        // Without this wait the last "删除" in the window could still be the card's.
        QVERIFY2(m_ui.waitForText(QStringLiteral("确定要删除这条提醒吗？")), qPrintable(m_ui.describe()));
        // The question's "删除", above the card's.
        m_ui.clickOnLast(QStringLiteral("push button"), QStringLiteral("删除"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/ai/api/reminder/delete")).isEmpty(); },
                                RealInputFixture::kReactMs));
        // Counted while the delete is still unanswered, so the reads that follow it are not in the
        // number.
        const qsizetype reads = server.requests(QStringLiteral("/ai/api/reminders")).size();
        QVERIFY(m_ui.x().key(QStringLiteral("Escape")));
        // Gives a dialog that does react to Escape the time to vanish; looking at once could still
        // find the old text.
        QTest::qWait(500);
        QVERIFY2(m_ui.waitForText(QStringLiteral("交房租"), 100), "the list closed while its delete ran");
        m_ui.saveScreenshot(QStringLiteral("reminder-deleting"));

        QVERIFY2(m_ui.waitForText(QStringLiteral("提醒已删除")), qPrintable(m_ui.describe()));
        QVERIFY2(m_ui.waitForText(QStringLiteral("暂无未完成的提醒")), qPrintable(m_ui.describe()));
        // The sync and the fresh list each read once more: with one read before, there must be at
        // least three now. Further reads are allowed. Both texts are waited for first, so the
        // count is taken after the list was refreshed.
        QVERIFY(server.requests(QStringLiteral("/ai/api/reminders")).size() >= reads + 2);
        // The id has to be sent as a number; toInteger() gives 0 for a string such as "31", and
        // the comparison fails.
        QCOMPARE(QJsonDocument::fromJson(server.requests(QStringLiteral("/ai/api/reminder/delete")).constFirst().body)
                     .object()
                     .value(QStringLiteral("id"))
                     .toInteger(),
                 31);
        m_ui.saveScreenshot(QStringLiteral("reminder-deleted"));
    }
};

QTEST_GUILESS_MAIN(TestRealInputReminders)
#include "tst_real_input_reminders.moc"
