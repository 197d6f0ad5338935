// The file manager in the real client, by real input only: opened from the
// drawer, the list searched by typing, and a file deleted through its row's
// button and the question, checked against what the server received and
// what the window shows.

#include "real_input_fixture.h"

#include <QTest>

namespace {

const QByteArray kFiles = R"([{"id":1,"original_name":"季度报告.pdf","mime_type":"application/pdf","file_size":2048,)"
                          R"("created_at":"2024-10-08 09:30:00","description":"经营"},)"
                          R"({"id":2,"original_name":"会议记录.docx","mime_type":"application/msword","file_size":512,)"
                          R"("created_at":"2024-10-12 14:05:00"}])";

QPoint centreOf(const AtSpiClient::Node &node)
{
    return node.extents.center();
}

} // namespace

class TestRealInputFiles : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    void searchAndDeleteAFile()
    {
        m_ui.server().addRoute("GET", QStringLiteral("/ai/api/files"), ScriptedResponse::json(200, kFiles));
        m_ui.server().addRoute(
            "GET", QStringLiteral("/ai/api/file/stats"),
            ScriptedResponse::json(200, R"({"stats":{"total_files":2,"total_size":2560,"today_uploads":0}})"));
        m_ui.server().addRoute("POST", QStringLiteral("/ai/api/file/delete"),
                               ScriptedResponse::json(200, R"({"success":true})"));
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("pass word"));
        if (QTest::currentTestFailed())
            return;

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("菜单"));
        if (QTest::currentTestFailed())
            return;
        const auto entry = m_ui.waitForText(QStringLiteral("文件管理"));
        QVERIFY2(entry, qPrintable(m_ui.describe()));
        QVERIFY(m_ui.x().click(centreOf(*entry)));
        QVERIFY2(m_ui.waitForText(QStringLiteral("会议记录.docx")), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.waitForText(QStringLiteral("大小: 2.0 KB")));

        // Typing narrows the list at once.
        m_ui.typeInto(QStringLiteral("搜索文件名或描述..."), QStringLiteral("季度"), QStringLiteral("季度"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([&] { return !m_ui.waitForText(QStringLiteral("会议记录.docx"), 100); },
                                 RealInputFixture::kReactMs),
                 qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("files-search"));

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("删除 季度报告.pdf"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("确定要删除文件 \"季度报告.pdf\" 吗？")), qPrintable(m_ui.describe()));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("删除"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(
            QTest::qWaitFor([&] { return !m_ui.server().requests(QStringLiteral("/ai/api/file/delete")).isEmpty(); },
                            RealInputFixture::kReactMs));
        QCOMPARE(m_ui.server().requests(QStringLiteral("/ai/api/file/delete")).constFirst().body,
                 QByteArray(R"({"id":1})"));
        QVERIFY2(m_ui.waitForText(QStringLiteral("删除成功")), qPrintable(m_ui.describe()));
        // The list is loaded again after the delete.
        QVERIFY(QTest::qWaitFor([&] { return m_ui.server().requests(QStringLiteral("/ai/api/files")).size() >= 2; },
                                RealInputFixture::kReactMs));
    }
};

QTEST_GUILESS_MAIN(TestRealInputFiles)
#include "tst_real_input_files.moc"
