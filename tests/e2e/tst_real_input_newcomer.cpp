// The newcomer's road: the release build started the way scripts/run.sh
// starts it (scripts/start.sh, the demo server and the client against it),
// signed in as the demo user by typing, one message sent and answered, the
// window closed with the window manager's key, and the demo server gone.

#include "real_input_fixture.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

namespace {

const QString kSourceDir = QStringLiteral(MARLOW_SOURCE_DIR);

// Whether anything still listens at the address.
bool listening(const QUrl &address)
{
    QTcpSocket socket;
    socket.connectToHost(address.host(), quint16(address.port()));
    return socket.waitForConnected(2000);
}

} // namespace

class TestRealInputNewcomer : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

private slots:
    void initTestCase() { m_ui.setUp(); }
    void cleanup() { m_ui.tearDown(); }

    void runShStartsSignsInAndChatsAndStopsTheDemo()
    {
        const QString releaseClient = kSourceDir + QStringLiteral("/build/release/src/marlow");
        if (!QFileInfo(releaseClient).isExecutable())
            QSKIP("no release build; scripts/build.sh release builds it");
        m_ui.startProgram(QStringLiteral("bash"), {kSourceDir + QStringLiteral("/scripts/start.sh")});
        if (QTest::currentTestFailed())
            return;

        // start.sh names the demo server's address and the sign-in.
        static const QRegularExpression announced(
            QStringLiteral("marlow: 演示服务器 (\\S+) — 用户名 demo，密码 demo1234"));
        QRegularExpressionMatch line;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         line = announced.match(m_ui.clientOutput());
                         return line.hasMatch();
                     },
                     RealInputFixture::kReactMs),
                 qPrintable(QStringLiteral("start.sh printed no address:\n") + m_ui.clientOutput()));
        const QUrl demo(line.captured(1));
        QVERIFY2(listening(demo), qPrintable(demo.toString()));

        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
        if (QTest::currentTestFailed())
            return;
        m_ui.typeInto(QStringLiteral("输入消息..."), QStringLiteral("我有一点累"), QStringLiteral("我有一点累"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
        QVERIFY2(m_ui.waitForText(QStringLiteral("收到：「我有一点累」")), qPrintable(m_ui.describe()));
        m_ui.saveScreenshot(QStringLiteral("newcomer-chat"));

        // Closed as a user closes it; the script ends, and the demo with it.
        QVERIFY(m_ui.x().key(QStringLiteral("alt+F4")));
        QVERIFY2(
            QTest::qWaitFor([&] { return m_ui.client()->state() == QProcess::NotRunning; }, RealInputFixture::kReactMs),
            "closing the window did not end start.sh");
        QCOMPARE(m_ui.client()->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_ui.client()->exitCode(), 0);
        QVERIFY2(!listening(demo), "the demo server still listens after the client ended");
    }
};

QTEST_GUILESS_MAIN(TestRealInputNewcomer)
#include "tst_real_input_newcomer.moc"
