// Links and the voice-record shortcut through later starts of the client:
// with the client signed in under Xvfb, further `marlow` processes started
// as the desktop starts them (a link as the argument, the "语音记录" action's
// `--shortcut voice-record`) end with exit code 0 and the running window
// switches its page, read through the accessibility bus. A line over the
// limit changes nothing, and a start with another settings folder runs on
// its own.

#include "real_input_fixture.h"

#include <QTemporaryDir>
#include <QTest>

class TestRealInputLinks : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

    // A later start with `arguments`: it hands over and ends with 0.
    void handOver(const QStringList &arguments)
    {
        auto process = m_ui.startAnother(arguments);
        QVERIFY2(process->waitForFinished(RealInputFixture::kAppearMs), "the later start did not end");
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(process->exitCode() == 0, process->readAll().right(2000).constData());
    }

    void expectPage(const QString &shown, const QString &gone)
    {
        QVERIFY2(m_ui.waitForText(shown),
                 qPrintable(QStringLiteral("'%1' never showed:\n%2").arg(shown, m_ui.describe())));
        QVERIFY2(!m_ui.waitForText(gone, 500), qPrintable(QStringLiteral("'%1' still shows").arg(gone)));
    }

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    void laterStartsSwitchTheRunningClientsPage()
    {
        const QString chat = QStringLiteral("输入消息...");
        const QString plans = QStringLiteral("工作计划功能即将上线");
        const QString reminders = QStringLiteral("提醒事项功能即将上线");
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_ui.waitForText(chat, RealInputFixture::kAppearMs), qPrintable(m_ui.describe()));

        handOver({QStringLiteral("tessel://plans")});
        if (QTest::currentTestFailed())
            return;
        expectPage(plans, chat);

        handOver({QStringLiteral("--shortcut"), QStringLiteral("voice-record")});
        if (QTest::currentTestFailed())
            return;
        expectPage(chat, plans);

        handOver({QStringLiteral("ASSISTANT://Reminders")});
        if (QTest::currentTestFailed())
            return;
        expectPage(reminders, chat);

        // Over the 4 KiB line: the running client drops it, though it names the plans.
        handOver({QStringLiteral("tessel://plans?") + QString(5000, QLatin1Char('x'))});
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(2000);
        expectPage(reminders, plans);

        // Another settings folder is another client: it starts on its own (it
        // finds the session's saved sign-in and asks for the profile itself).
        const qsizetype profiles = m_ui.server().requests(QStringLiteral("/ai/api/user/profile")).size();
        QTemporaryDir otherConfig;
        QVERIFY(otherConfig.isValid());
        auto apart = m_ui.startAnother({QStringLiteral("tessel://plans")}, otherConfig.path());
        QVERIFY2(QTest::qWaitFor(
                     [&] { return m_ui.server().requests(QStringLiteral("/ai/api/user/profile")).size() > profiles; },
                     RealInputFixture::kAppearMs),
                 "the start with another settings folder never asked for its profile");
        QCOMPARE(apart->state(), QProcess::Running);
        apart->terminate();
        if (!apart->waitForFinished(10000))
            apart->kill();
        apart->waitForFinished(5000);
        expectPage(reminders, plans);

        // The later starts sent nothing to the server: only the first signed in.
        QCOMPARE(m_ui.server().requests(QStringLiteral("/ai/api/auth/login")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRealInputLinks)
#include "tst_real_input_links.moc"
