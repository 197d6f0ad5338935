#pragma once

#include "atspi_client.h"
#include "test_http_server.h"
#include "x_session.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// What every real-input path shares: a private display with a window manager,
// the accessibility reader, the test server the client talks to, and the real
// client started signed out with a fresh home folder. Its helpers fail the
// running test (QVERIFY) and return; callers check QTest::currentTestFailed().
class RealInputFixture
{
public:
    static constexpr int kAppearMs =
        120000; // a sanitizer build under a software renderer, beside other suites, starts slowly
    static constexpr int kReactMs = 15000;

    // From initTestCase: the display, the accessibility bus, the server.
    void setUp();
    // From init: the sign-in entry removed, the routes every path needs
    // (sign-in, profile, sign-out) set, the client started.
    void startSignedOut();
    // From init, in place of startSignedOut: the sign-in entry removed and
    // `program` started with the environment a client gets (fresh home,
    // the display) in a process group of its own, so a script and the
    // client it starts stop together.
    void startProgram(const QString &program, const QStringList &arguments);
    // From cleanup: a screenshot and the window's contents when the test
    // failed, the client stopped, the sign-in entry removed.
    void tearDown();

    TestHttpServer &server() { return m_server; }
    XSession &x() { return m_x; }

    // Waits until the window shows a control of that role and name.
    std::optional<AtSpiClient::Node> waitFor(const QString &role, const QString &name, int timeoutMs = kReactMs);
    // The control once it has held still a moment (what clickOn clicks).
    std::optional<AtSpiClient::Node> waitForRest(const QString &role, const QString &name);
    // Waits until some showing node satisfies `test`.
    std::optional<AtSpiClient::Node> waitForNode(const std::function<bool(const AtSpiClient::Node &)> &test,
                                                 int timeoutMs = kReactMs);
    // Waits until some node's name or text holds `text`.
    std::optional<AtSpiClient::Node> waitForText(const QString &text, int timeoutMs = kReactMs);
    // Watches for several texts at once, each counted once it has shown (a
    // message that goes after a few seconds can come before what it
    // announces is drawn); gives those that never showed.
    QStringList waitForTexts(const QStringList &texts, int timeoutMs = kReactMs);
    // A field by its label: its accessible name, or for a password field
    // (Qt gives those no accessible name) the label drawn inside it.
    std::optional<AtSpiClient::Node> field(const QString &label, int timeoutMs = kReactMs);
    // The same field read again, until it satisfies `test`.
    std::optional<AtSpiClient::Node> waitUntil(const QString &label,
                                               const std::function<bool(const AtSpiClient::Node &)> &test);

    // Clicks a control found by role and name.
    void clickOn(const QString &role, const QString &name);
    // The same, the last one showing: a dialog's button above a page's of that name.
    void clickOnLast(const QString &role, const QString &name);
    // Clicks into a field and checks it took the keyboard focus.
    void clickInto(const QString &label);
    // Clicks into a field, types, and checks the field shows `shown`.
    void typeInto(const QString &label, const QString &text, const QString &shown);
    // Types into both fields of the sign-in page and clicks "登录".
    void signIn(const QString &username, const QString &password);
    // From the start: waits for the sign-in page, signs in, and opens "朋友"
    // from the drawer.
    void signInAndOpenFriends(const QString &username, const QString &password);

    // A further start of the client with the running one's environment and
    // server, and `arguments` after them; with `configHome`, another settings
    // folder than the running one's. Started, not waited for.
    std::unique_ptr<QProcess> startAnother(const QStringList &arguments, const QString &configHome = {});

    // The running client's process id, 0 when none runs.
    qint64 clientProcessId() const;
    // The client, or the program startProgram started.
    QProcess *client() { return m_client.get(); }
    // The running client's home folder (settings, data, cache and its log).
    QString homeFolder() const;
    // Everything the client has printed so far (standard output and errors).
    QString clientOutput();

    // Every showing node, one per line, for failure messages.
    QString describe() const;
    // Saved under MARLOW_SCREENSHOT_DIR when that is set.
    void saveScreenshot(const QString &name);

private:
    // The node `find` picks out, once it has held still a moment.
    using NodeFinder = std::function<std::optional<AtSpiClient::Node>(const QList<AtSpiClient::Node> &)>;
    std::optional<AtSpiClient::Node> waitForRest(const NodeFinder &find);
    void startClient();
    void start(const QString &program, const QStringList &arguments);

    XSession m_x;
    std::optional<AtSpiClient> m_a11y;
    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_client;
    QProcessEnvironment m_clientEnvironment;
    QByteArray m_clientOutput;
    QList<AtSpiClient::Node> m_nodes;
};
