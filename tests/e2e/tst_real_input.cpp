// The real client in a real window: Xvfb with a window manager, input only
// through XTest (mouse clicks and typing as a user makes them), what the
// window shows read through the accessibility bus, and what the client sent
// read from the test server. The client gets no hook of any kind.

#include "atspi_client.h"
#include "await_task.h"
#include "platform/credential_store.h"
#include "test_http_server.h"
#include "x_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kAppearMs = 60000; // a sanitizer build under a software renderer starts slowly
constexpr int kReactMs = 15000;

QPoint centre(const AtSpiClient::Node &node)
{
    return node.extents.center();
}

} // namespace

class TestRealInput : public QObject
{
    Q_OBJECT

private:
    XSession m_x;
    std::optional<AtSpiClient> m_a11y;
    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_client;
    QList<AtSpiClient::Node> m_nodes;

    void startClient()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = m_home->path();
        for (const char *folder : {"config", "data", "cache"})
            QDir(home).mkpath(QLatin1String(folder));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("MARLOW_SERVER"));
        m_client = std::make_unique<QProcess>();
        m_client->setProcessEnvironment(env);
        m_client->setProcessChannelMode(QProcess::MergedChannels);
        m_client->setProgram(QStringLiteral(MARLOW_EXECUTABLE));
        m_client->setArguments({QStringLiteral("--server"), m_server.baseUrl().toString()});
        m_client->start();
        QVERIFY2(m_client->waitForStarted(10000), qPrintable(m_client->errorString()));
    }

    // Waits until the window shows a control of that role and name.
    std::optional<AtSpiClient::Node> waitFor(const QString &role, const QString &name, int timeoutMs = kReactMs)
    {
        std::optional<AtSpiClient::Node> found;
        const bool shown = QTest::qWaitFor([&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            found = AtSpiClient::find(m_nodes, role, name);
            return found.has_value() && !found->extents.isEmpty();
        }, timeoutMs);
        return shown ? found : std::nullopt;
    }

    std::optional<AtSpiClient::Node> waitForText(const QString &text, int timeoutMs = kReactMs)
    {
        std::optional<AtSpiClient::Node> found;
        const bool shown = QTest::qWaitFor([&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            found = AtSpiClient::findContaining(m_nodes, text);
            return found.has_value();
        }, timeoutMs);
        return shown ? found : std::nullopt;
    }

    // The same field read again, until it satisfies `test`.
    std::optional<AtSpiClient::Node> waitUntil(const QString &label,
                                               const std::function<bool(const AtSpiClient::Node &)> &test)
    {
        std::optional<AtSpiClient::Node> node;
        const bool reached = QTest::qWaitFor([&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            node = AtSpiClient::findField(m_nodes, label);
            return node.has_value() && test(*node);
        }, kReactMs);
        return reached ? node : std::nullopt;
    }

    QString describe() const
    {
        QStringList lines;
        for (const auto &node : m_nodes) {
            if (node.showing)
                lines << QStringLiteral("%1 '%2' %3 text='%4'").arg(node.role, node.name,
                                                                    node.focused ? QStringLiteral("focused") : QString(),
                                                                    node.text);
        }
        return lines.join(QLatin1Char('\n'));
    }

    void saveScreenshot(const QString &name)
    {
        const QByteArray folder = qgetenv("MARLOW_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            m_x.screenshot(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // A field by its label: its accessible name, or for a password field
    // (Qt gives those no accessible name) the label drawn inside it.
    std::optional<AtSpiClient::Node> field(const QString &label, int timeoutMs = kReactMs)
    {
        std::optional<AtSpiClient::Node> found;
        const bool shown = QTest::qWaitFor([&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            found = AtSpiClient::findField(m_nodes, label);
            return found.has_value() && !found->extents.isEmpty();
        }, timeoutMs);
        return shown ? found : std::nullopt;
    }

    // Clicks into a field and checks it took the keyboard focus.
    void clickInto(const QString &name)
    {
        const auto field = this->field(name);
        QVERIFY2(field, qPrintable(QStringLiteral("no field '%1' on screen:\n%2").arg(name, describe())));
        QVERIFY(m_x.click(centre(*field)));
        const auto focused = waitUntil(name, [](const auto &node) { return node.focused; });
        QVERIFY2(focused, qPrintable(QStringLiteral("a click into '%1' did not focus it").arg(name)));
    }

    void typeInto(const QString &name, const QString &text, const QString &shown)
    {
        clickInto(name);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_x.type(text));
        const auto typed = waitUntil(name,
                                     [&](const auto &node) { return node.text == shown; });
        QVERIFY2(typed, qPrintable(QStringLiteral("'%1' does not show what was typed").arg(name)));
    }

    void signIn(const QString &username, const QString &password)
    {
        typeInto(QStringLiteral("用户名"), username, username);
        if (QTest::currentTestFailed())
            return;
        // A password field shows bullets; its typed length still shows.
        clickInto(QStringLiteral("密码"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_x.type(password));
        const auto button = waitFor(QStringLiteral("push button"), QStringLiteral("登录"));
        QVERIFY(button);
        QVERIFY(m_x.click(centre(*button)));
    }

private slots:
    void initTestCase()
    {
        const auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
            QSKIP("no Secret Service on the session bus; run through scripts/desktop-session.sh");
        QString error;
        QVERIFY2(m_x.start(&error), qPrintable(error));
        m_a11y = AtSpiClient::connect(&error);
        QVERIFY2(m_a11y, qPrintable(error));
        QVERIFY(m_server.listen());
    }

    void init()
    {
        // Every path starts signed out.
        KeychainCredentialStore store;
        awaitTask(store.remove(QStringLiteral("auth_token")));
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.addRoute("POST", QStringLiteral("/ai/api/auth/login"),
                          ScriptedResponse::json(200, R"({"success":true,"token":"e2e-token","user_id":7,"username":"小明"})"));
        m_server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                          ScriptedResponse::json(200, R"({"user":{"id":7,"username":"小明","theme":"light"}})"));
        m_server.addRoute("POST", QStringLiteral("/ai/api/auth/logout"), ScriptedResponse::json(200, "{}"));
        startClient();
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            saveScreenshot(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral("-failed"));
            qWarning().noquote() << "window at the failure:\n" << describe();
        }
        if (m_client) {
            m_client->terminate();
            if (!m_client->waitForFinished(10000))
                m_client->kill();
            m_client->waitForFinished(5000);
            if (QTest::currentTestFailed())
                qWarning().noquote() << "client output:\n" << QString::fromUtf8(m_client->readAll()).right(4000);
        }
        m_client.reset();
        KeychainCredentialStore store;
        awaitTask(store.remove(QStringLiteral("auth_token")));
    }

    // A mouse user signs in and chats: every field is clicked into and typed
    // in; the text reaches the server unchanged and the reply is shown.
    void signInAndChat()
    {
        m_server.addRoute("POST", QStringLiteral("/ai/api/ai/chat"),
                          ScriptedResponse::json(200, R"({"response":"好的，已记下：明天下午三点开会"})"));
        QVERIFY2(field(QStringLiteral("用户名"), kAppearMs), "the sign-in page never showed");

        signIn(QStringLiteral("小明"), QStringLiteral("密 码 pass"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_server.waitForRequests(1, kReactMs));
        const QList<RecordedRequest> login = m_server.requests(QStringLiteral("/ai/api/auth/login"));
        QCOMPARE(login.size(), 1);
        QCOMPARE(login.constFirst().body, QStringLiteral(R"({"username":"小明","password":"密 码 pass"})").toUtf8());

        typeInto(QStringLiteral("输入消息..."), QStringLiteral("明天下午三点开会"), QStringLiteral("明天下午三点开会"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_x.key(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor([&] { return !m_server.requests(QStringLiteral("/ai/api/ai/chat")).isEmpty(); }, kReactMs));
        QCOMPARE(m_server.requests(QStringLiteral("/ai/api/ai/chat")).constFirst().body,
                 QStringLiteral(R"({"message":"明天下午三点开会"})").toUtf8());
        QVERIFY2(waitForText(QStringLiteral("好的，已记下")), qPrintable(describe()));
        // Enter sent it, so the field is empty again.
        QVERIFY(waitUntil(QStringLiteral("输入消息..."),
                          [](const auto &node) { return node.text.isEmpty(); }));
        saveScreenshot(QStringLiteral("chat"));
    }

    // The mouse's other gestures in a field: a drag and a double click select,
    // a right click and a press and hold open the selection menu, and the
    // menu acts on the field.
    void selectingAndTheSelectionMenu()
    {
        QVERIFY2(field(QStringLiteral("用户名"), kAppearMs), "the sign-in page never showed");
        typeInto(QStringLiteral("用户名"), QStringLiteral("hello world"), QStringLiteral("hello world"));
        if (QTest::currentTestFailed())
            return;
        const auto field = this->field(QStringLiteral("用户名"));
        QVERIFY(field);

        // A double click after the end of the text selects its last word.
        const QPoint afterText(field->extents.right() - 30, field->extents.center().y());
        QVERIFY(m_x.doubleClick(afterText));
        auto selected = waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart == 6 && node.selectionEnd == 11;
        });
        QVERIFY2(selected, "a double click did not select the word");

        // A right click opens the menu over the selection; "全选" selects all.
        QVERIFY(m_x.click(afterText, 3));
        auto selectAll = waitFor(QStringLiteral("push button"), QStringLiteral("全选"));
        QVERIFY2(selectAll, qPrintable(QStringLiteral("a right click opened no menu:\n") + describe()));
        QVERIFY(waitFor(QStringLiteral("push button"), QStringLiteral("复制")));
        saveScreenshot(QStringLiteral("selection-menu"));
        QVERIFY(m_x.click(centre(*selectAll)));
        selected = waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart == 0 && node.selectionEnd == node.text.size();
        });
        QVERIFY2(selected, "全选 did not select the whole text");
        QVERIFY(m_x.key(QStringLiteral("Escape")));

        // A click places the cursor and drops the selection; a drag from the
        // end to the field's left edge selects everything again.
        QVERIFY(m_x.click(afterText));
        QVERIFY(waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart < 0 || node.selectionEnd == node.selectionStart;
        }));
        QVERIFY(m_x.drag(afterText, QPoint(field->extents.left() + 2, field->extents.center().y())));
        QVERIFY2(waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart == 0 && node.selectionEnd == 11;
        }), "a drag did not select the text");

        // Press and hold opens the menu too (offering "全选" once the click has
        // dropped the selection).
        QVERIFY(m_x.click(afterText));
        QVERIFY(waitUntil(QStringLiteral("用户名"), [](const auto &node) {
            return node.selectionStart < 0 || node.selectionEnd == node.selectionStart;
        }));
        QVERIFY(m_x.pressAndHold(afterText, 1200));
        QVERIFY2(waitFor(QStringLiteral("push button"), QStringLiteral("全选")), "press and hold opened no menu");
    }
};

QTEST_GUILESS_MAIN(TestRealInput)
#include "tst_real_input.moc"
