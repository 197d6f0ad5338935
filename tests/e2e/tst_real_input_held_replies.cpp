// Held replies and attachments in the assistant chat, by real input only: a
// message the server holds back opens "创建安全验证码", the code is typed
// twice and the reply comes free; a file goes to the assistant through "添加",
// the desktop's file dialog and the description. Checked against what the
// test server received and what the window shows.

#include "real_input_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCode = QStringLiteral("246810");

QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Every file under `folder` whose contents hold `text`, for a check that a
// secret never reached the client's log or settings.
QStringList filesHolding(const QString &folder, const QByteArray &text)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            holding << file.fileName();
    }
    return holding;
}

} // namespace

class TestRealInputHeldReplies : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

    bool signedIn()
    {
        if (!m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs)) {
            qWarning("the sign-in page never showed");
            return false;
        }
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("pass1234"));
        return !QTest::currentTestFailed() && m_ui.field(QStringLiteral("输入消息..."));
    }

    // Clears a field by selecting all of it, then types `text`; a masked
    // field is checked by the number of bullets it shows.
    void retype(const QString &label, const QString &text)
    {
        m_ui.clickInto(label);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_ui.x().key(QStringLiteral("ctrl+a")));
        QVERIFY(m_ui.x().key(QStringLiteral("BackSpace")));
        QVERIFY(m_ui.x().type(text));
        QVERIFY2(m_ui.waitUntil(label, [&](const auto &node) { return node.text.size() == text.size(); }),
                 qPrintable(QStringLiteral("'%1' does not show what was typed").arg(label)));
    }

    // The desktop's file dialog, by keys as a user without a mouse works it:
    // the path typed into its location field, then opened.
    void chooseInTheFileDialog(const QString &path)
    {
        QVERIFY2(m_ui.waitForText(QStringLiteral("选择文件")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("file-dialog"));
        QVERIFY(m_ui.x().key(QStringLiteral("ctrl+l")));
        QVERIFY(m_ui.x().type(path));
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
    }

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    void aHeldReplyIsReleasedByANewCode()
    {
        TestHttpServer &server = m_ui.server();
        server.addRoute("POST", QStringLiteral("/ai/api/ai/chat"),
                        ScriptedResponse::json(200, R"({"success":true,"needs_verification":true,)"
                                                    R"("security_action":"create_code","reset_available":false,)"
                                                    R"("response":"查看私密记录前，请先创建一个安全验证码。"})"));
        server.addRoute("POST", QStringLiteral("/ai/api/security/set-code"),
                        ScriptedResponse::json(200, R"({"success":true,"message":"设置成功"})"));
        server.addRoute("POST", QStringLiteral("/ai/api/security/verify-and-resume"),
                        ScriptedResponse::json(200, R"({"success":true,"response":"这是你的私密内容：周五的日记"})"));
        QVERIFY(signedIn());

        m_ui.typeInto(QStringLiteral("输入消息..."), QStringLiteral("看看周五的日记"),
                      QStringLiteral("看看周五的日记"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
        QVERIFY2(m_ui.waitForText(QStringLiteral("创建安全验证码")), qPrintable(m_ui.describe()));
        QVERIFY(m_ui.waitForText(QStringLiteral("查看私密记录前，请先创建一个安全验证码。")));
        QCOMPARE(bodyOf(server.requests(QStringLiteral("/ai/api/ai/chat")).constFirst())
                     .value(QStringLiteral("message"))
                     .toString(),
                 QStringLiteral("看看周五的日记"));

        // Two codes that differ are refused in the dialog, before any call.
        retype(QStringLiteral("请输入新验证码"), kCode);
        retype(QStringLiteral("请再次输入验证码"), QStringLiteral("246811"));
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("创建并查看"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(QStringLiteral("两次输入的验证码不一致")), qPrintable(m_ui.describe()));
        QVERIFY(server.requests(QStringLiteral("/ai/api/security/set-code")).isEmpty());
        m_ui.saveScreenshot(QStringLiteral("held-reply-mismatch"));

        retype(QStringLiteral("请再次输入验证码"), kCode);
        if (QTest::currentTestFailed())
            return;
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("创建并查看"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor(
            [&] { return !server.requests(QStringLiteral("/ai/api/security/verify-and-resume")).isEmpty(); },
            RealInputFixture::kReactMs));
        QVERIFY2(m_ui.waitForText(QStringLiteral("安全验证码创建成功")), qPrintable(m_ui.describe()));
        QVERIFY2(m_ui.waitForText(QStringLiteral("这是你的私密内容：周五的日记")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("held-reply-released"));
        // The sent text stayed in the field while the dialog was up; the send ends by clearing it.
        QVERIFY(m_ui.waitUntil(QStringLiteral("输入消息..."), [](const auto &node) { return node.text.isEmpty(); }));
        // The dialog is gone once the reply is free.
        QVERIFY2(QTest::qWaitFor([&] { return !m_ui.waitForText(QStringLiteral("创建安全验证码"), 100); },
                                 RealInputFixture::kReactMs),
                 qPrintable(m_ui.describe()));

        // The code was set, then used to resume, each exactly once and in that order.
        const QList<RecordedRequest> all = server.requests();
        qsizetype setAt = -1;
        qsizetype resumeAt = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all.at(i).path == QLatin1String("/ai/api/security/set-code"))
                setAt = setAt < 0 ? i : -2;
            if (all.at(i).path == QLatin1String("/ai/api/security/verify-and-resume"))
                resumeAt = resumeAt < 0 ? i : -2;
        }
        QVERIFY2(setAt >= 0 && resumeAt > setAt, "set-code and verify-and-resume not once each, in order");
        QCOMPARE(bodyOf(all.at(setAt)), (QJsonObject{{QStringLiteral("security_code"), kCode},
                                                     {QStringLiteral("confirm_security_code"), kCode}}));
        QCOMPARE(bodyOf(all.at(resumeAt)), (QJsonObject{{QStringLiteral("security_code"), kCode}}));

        // The code went only to the server: not printed, not in the log or settings.
        QVERIFY2(!m_ui.clientOutput().contains(kCode), "the code was printed");
        QVERIFY2(filesHolding(m_ui.homeFolder(), kCode.toUtf8()).isEmpty(),
                 qPrintable(filesHolding(m_ui.homeFolder(), kCode.toUtf8()).join(QLatin1Char('\n'))));
    }

    void aFileGoesToTheAssistant()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("行程安排.txt"));
        const QByteArray contents = "周一 北京\n周三 上海\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        TestHttpServer &server = m_ui.server();
        server.addRoute("POST", QStringLiteral("/ai/api/file/upload"),
                        ScriptedResponse::json(200, R"({"success":true,"file":{"id":31,"file_path":"uploads/plan.txt",)"
                                                    R"("original_name":"行程安排.txt","mime_type":"text/plain"}})"));
        server.addRoute("POST", QStringLiteral("/ai/api/ai/chat"),
                        ScriptedResponse::json(200, R"({"success":true,"response":"收到，行程已记下"})"));
        QVERIFY(signedIn());

        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("添加"));
        if (QTest::currentTestFailed())
            return;
        const auto entry = m_ui.waitForText(QStringLiteral("选择文件"));
        QVERIFY2(entry, qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("attachment-menu"));
        QVERIFY(m_ui.x().click(entry->extents.center()));
        chooseInTheFileDialog(path);
        if (QTest::currentTestFailed())
            return;

        m_ui.typeInto(QStringLiteral("请输入描述（可选）"), QStringLiteral("下周的行程"), QStringLiteral("下周的行程"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_ui.waitForText(QStringLiteral("文件描述")));
        m_ui.saveScreenshot(QStringLiteral("attachment-description"));
        m_ui.clickOn(QStringLiteral("push button"), QStringLiteral("确定"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([&] { return !m_ui.field(QStringLiteral("请输入描述（可选）"), 100); },
                                 RealInputFixture::kReactMs),
                 "the description dialog stayed open");

        QVERIFY(QTest::qWaitFor([&] { return !server.requests(QStringLiteral("/ai/api/ai/chat")).isEmpty(); },
                                RealInputFixture::kReactMs));
        const QList<RecordedRequest> uploads = server.requests(QStringLiteral("/ai/api/file/upload"));
        QCOMPARE(uploads.size(), 1);
        const QJsonObject upload = bodyOf(uploads.constFirst());
        QCOMPARE(upload.value(QStringLiteral("original_name")).toString(), QStringLiteral("行程安排.txt"));
        QCOMPARE(upload.value(QStringLiteral("description")).toString(), QStringLiteral("下周的行程"));
        QCOMPARE(QByteArray::fromBase64(upload.value(QStringLiteral("file_data")).toString().toLatin1()), contents);
        QCOMPARE(bodyOf(server.requests(QStringLiteral("/ai/api/ai/chat")).constFirst()),
                 (QJsonObject{{QStringLiteral("message"), QStringLiteral("发送了文件: 行程安排.txt")},
                              {QStringLiteral("file_id"), 31}}));

        // The conversation shows the file as a card, then the reply.
        QVERIFY2(m_ui.waitForText(QStringLiteral("行程安排.txt，文本文件")), qPrintable(m_ui.describe()));
        QVERIFY2(m_ui.waitForText(QStringLiteral("收到，行程已记下")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("attachment-sent"));
    }
};

QTEST_GUILESS_MAIN(TestRealInputHeldReplies)
#include "tst_real_input_held_replies.moc"
