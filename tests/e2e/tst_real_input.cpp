// The real client in a real window: Xvfb with a window manager, input only
// through XTest (mouse clicks and typing as a user makes them), what the
// window shows read through the accessibility bus, and what the client sent
// read from the test server. The client gets no hook of any kind.

#include "real_input_fixture.h"

#include <QTest>

class TestRealInput : public QObject
{
    Q_OBJECT

    RealInputFixture m_ui;

private slots:
    void initTestCase() { m_ui.setUp(); }
    void init() { m_ui.startSignedOut(); }
    void cleanup() { m_ui.tearDown(); }

    // A mouse user signs in and chats: every field is clicked into and typed
    // in; the text reaches the server unchanged and the reply is shown.
    void signInAndChat()
    {
        m_ui.server().addRoute("POST", QStringLiteral("/ai/api/ai/chat"),
                               ScriptedResponse::json(200, R"({"response":"好的，已记下：明天下午三点开会"})"));
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");

        m_ui.signIn(QStringLiteral("小明"), QStringLiteral("密 码 pass"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_ui.server().waitForRequests(1, RealInputFixture::kReactMs));
        const QList<RecordedRequest> login = m_ui.server().requests(QStringLiteral("/ai/api/auth/login"));
        QCOMPARE(login.size(), 1);
        QCOMPARE(login.constFirst().body, QStringLiteral(R"({"username":"小明","password":"密 码 pass"})").toUtf8());

        m_ui.typeInto(QStringLiteral("输入消息..."), QStringLiteral("明天下午三点开会"),
                      QStringLiteral("明天下午三点开会"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_ui.x().key(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor([&] { return !m_ui.server().requests(QStringLiteral("/ai/api/ai/chat")).isEmpty(); },
                                RealInputFixture::kReactMs));
        QCOMPARE(m_ui.server().requests(QStringLiteral("/ai/api/ai/chat")).constFirst().body,
                 QStringLiteral(R"({"message":"明天下午三点开会"})").toUtf8());
        QVERIFY2(m_ui.waitForText(QStringLiteral("好的，已记下")), qPrintable(m_ui.describe()));
        // Enter sent it, so the field is empty again.
        QVERIFY(m_ui.waitUntil(QStringLiteral("输入消息..."), [](const auto &node) { return node.text.isEmpty(); }));
        m_ui.saveScreenshot(QStringLiteral("chat"));
    }

    // The mouse's other gestures in a field: a drag and a double click select,
    // a right click and a press and hold open the selection menu, and the
    // menu acts on the field.
    void selectingAndTheSelectionMenu()
    {
        QVERIFY2(m_ui.field(QStringLiteral("用户名"), RealInputFixture::kAppearMs), "the sign-in page never showed");
        m_ui.typeInto(QStringLiteral("用户名"), QStringLiteral("hello world"), QStringLiteral("hello world"));
        if (QTest::currentTestFailed())
            return;
        const auto field = m_ui.field(QStringLiteral("用户名"));
        QVERIFY(field);

        // A double click after the end of the text selects its last word.
        const QPoint afterText(field->extents.right() - 30, field->extents.center().y());
        QVERIFY(m_ui.x().doubleClick(afterText));
        auto selected = m_ui.waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart == 6 && node.selectionEnd == 11;
        });
        QVERIFY2(selected, "a double click did not select the word");

        // A right click opens the menu over the selection; "全选" selects all.
        QVERIFY(m_ui.x().click(afterText, 3));
        auto selectAll = m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("全选"));
        QVERIFY2(selectAll, qPrintable(QStringLiteral("a right click opened no menu:\n") + m_ui.describe()));
        QVERIFY(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("复制")));
        m_ui.saveScreenshot(QStringLiteral("selection-menu"));
        QVERIFY(m_ui.x().click(selectAll->extents.center()));
        selected = m_ui.waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart == 0 && node.selectionEnd == node.text.size();
        });
        QVERIFY2(selected, "全选 did not select the whole text");
        QVERIFY(m_ui.x().key(QStringLiteral("Escape")));

        // A click places the cursor and drops the selection; a drag from the
        // end to the field's left edge selects everything again.
        QVERIFY(m_ui.x().click(afterText));
        QVERIFY(m_ui.waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart < 0 || node.selectionEnd == node.selectionStart;
        }));
        QVERIFY(m_ui.x().drag(afterText, QPoint(field->extents.left() + 2, field->extents.center().y())));
        QVERIFY2(m_ui.waitUntil(QStringLiteral("用户名"),
                                [](const auto &node) { return node.selectionStart == 0 && node.selectionEnd == 11; }),
                 "a drag did not select the text");

        // Press and hold opens the menu too (offering "全选" once the click has
        // dropped the selection).
        QVERIFY(m_ui.x().click(afterText));
        QVERIFY(m_ui.waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart < 0 || node.selectionEnd == node.selectionStart;
        }));
        QVERIFY(m_ui.x().pressAndHold(afterText, 1200));
        QVERIFY2(m_ui.waitFor(QStringLiteral("push button"), QStringLiteral("全选")), "press and hold opened no menu");
    }
};

QTEST_GUILESS_MAIN(TestRealInput)
#include "tst_real_input.moc"
