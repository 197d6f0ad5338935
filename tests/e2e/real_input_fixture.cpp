/*
 * Runs the real client on a display of its own, sends it clicks and keys, and judges the result by
 * what it publishes for accessibility. setUp() comes once, then startSignedOut() or startProgram()
 * before a test and tearDown() after it. The waiting helpers poll: each round replaces m_nodes
 * with a new snapshot and tests it, and describe() later prints that last snapshot. A failing
 * QVERIFY leaves only the function it stands in, so helpers built from other helpers check
 * currentTestFailed() between steps.
 */
#include "real_input_fixture.h"

#include <QElapsedTimer>

#include "await_task.h"
#include "platform/credential_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

// An empty rectangle would still give a point, so callers pass only nodes whose extents are known
// not to be empty.
QPoint centre(const AtSpiClient::Node &node)
{
    return node.extents.center();
}

// Called before a start and again in tearDown(), so being signed out does not depend on the fresh
// home folder alone.
void removeSignIn()
{
    KeychainCredentialStore store;
    awaitTask(store.remove(QStringLiteral("auth_token")));
}

} // namespace

void RealInputFixture::setUp()
{
    // Checked before anything is started, because QSKIP returns from here at once.
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        QSKIP("no Secret Service on the session bus; run through scripts/desktop-session.sh");
    QString error;
    QVERIFY2(m_x.start(&error), qPrintable(error));
    // Comes before any client starts, since connecting is also what switches accessibility on.
    m_a11y = AtSpiClient::connect(&error);
    QVERIFY2(m_a11y, qPrintable(error));
    QVERIFY(m_server.listen());
}

// The old routes and recorded requests go before the client starts, so its first request already
// meets the new routes and the record holds this run only. The sign-in and profile answers
// describe the same user, id 7.
void RealInputFixture::startSignedOut()
{
    removeSignIn();
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.addRoute(
        "POST", QStringLiteral("/ai/api/auth/login"),
        ScriptedResponse::json(200, R"({"success":true,"token":"e2e-token","user_id":7,"username":"小明"})"));
    m_server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                      ScriptedResponse::json(200, R"({"user":{"id":7,"username":"小明","theme":"light"}})"));
    m_server.addRoute("POST", QStringLiteral("/ai/api/auth/logout"), ScriptedResponse::json(200, "{}"));
    startClient();
}

void RealInputFixture::tearDown()
{
    // Done while the client is still running, as the screenshot needs its window. describe()
    // prints the last snapshot taken by a wait, not a new one.
    if (QTest::currentTestFailed()) {
        saveScreenshot(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral("-failed"));
        qWarning().noquote() << "window at the failure:\n" << describe();
    }
    if (m_client) {
        // The whole group: a script's client goes with the script.
        const qint64 group = m_client->processId();
        // A negative id signals a whole process group: for process 4321 this is kill(-4321), which
        // works because start() made the child the leader of its own group. The test for > 0
        // matters, as processId() is 0 once the process has ended and kill(0) would signal the
        // test's own group.
        if (group > 0)
            ::kill(pid_t(-group), SIGTERM);
        // SIGTERM gets ten seconds to work before SIGKILL, which cannot be ignored. The wait after
        // it lets QProcess collect the ended process.
        if (!m_client->waitForFinished(10000) && group > 0)
            ::kill(pid_t(-group), SIGKILL);
        m_client->waitForFinished(5000);
        // Read after the process has ended, so its last words are included, and before the reset
        // below, which destroys the buffer they come from.
        if (QTest::currentTestFailed())
            qWarning().noquote() << "client output:\n" << clientOutput().right(4000);
    }
    // m_home is not reset here: the folder stays until the next start replaces it or the fixture
    // goes.
    m_client.reset();
    m_clientOutput.clear();
    removeSignIn();
}

// After startProgram() this is the id of the program itself; for a script that is not the id of
// the client it launches.
qint64 RealInputFixture::clientProcessId() const
{
    return m_client ? m_client->processId() : 0;
}

QString RealInputFixture::homeFolder() const
{
    return m_home ? m_home->path() : QString();
}

// readAll() empties the process's buffer, so the bytes are gathered in m_clientOutput. Decoding
// the whole of it each time keeps a character intact when its UTF-8 bytes arrive in two reads.
QString RealInputFixture::clientOutput()
{
    if (m_client)
        m_clientOutput += m_client->readAll();
    return QString::fromUtf8(m_clientOutput);
}

void RealInputFixture::clickOn(const QString &role, const QString &name)
{
    const auto control = waitForRest(role, name);
    QVERIFY2(control, qPrintable(QStringLiteral("no %1 '%2' at rest on screen:\n%3").arg(role, name, describe())));
    QVERIFY(m_x.click(centre(*control)));
}

std::optional<AtSpiClient::Node> RealInputFixture::waitForRest(const QString &role, const QString &name)
{
    return waitForRest([&](const QList<AtSpiClient::Node> &nodes) { return AtSpiClient::find(nodes, role, name); });
}

std::optional<AtSpiClient::Node> RealInputFixture::waitForRest(const NodeFinder &find)
{
    // A control still moving (a list scrolling to a new answer, a page
    // sliding in, a new window the window manager is placing) is clicked
    // where it comes to rest, not where it was first seen: on a loaded
    // machine the first sighting can be frames old.
    constexpr qint64 kStillMs = 150;
    std::optional<AtSpiClient::Node> found;
    // Starts out null, so the first sighting with real extents always differs from it and starts
    // the timer before elapsed() is ever read.
    QRect last;
    QElapsedTimer still;
    const bool rests = QTest::qWaitFor(
        [&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            found = find(m_nodes);
            if (!found || found->extents.isEmpty()) {
                // A control that disappears and returns to the same spot has to hold still from
                // the beginning again.
                last = QRect();
                return false;
            }
            if (found->extents != last) {
                last = found->extents;
                still.start();
                return false;
            }
            // Seen at 0 ms, moved at 120 ms, then unchanged: the timer restarts at 120, so the
            // first poll from 270 ms on succeeds. One sighting is never enough, while two equal
            // ones are if they lie 150 ms apart.
            return still.elapsed() >= kStillMs;
        },
        kReactMs);
    // After a timeout `found` may still hold a control in motion, so it is dropped.
    return rests ? found : std::nullopt;
}

void RealInputFixture::clickOnLast(const QString &role, const QString &name)
{
    QVERIFY2(waitFor(role, name), qPrintable(QStringLiteral("no %1 '%2' on screen:\n%3").arg(role, name, describe())));
    // Searches the snapshot in which waitFor() just found a match with real extents, so at least
    // one node qualifies. The last in tree order wins. Unlike clickOn(), this does not wait for
    // the control to come to rest.
    std::optional<AtSpiClient::Node> last;
    for (const AtSpiClient::Node &node : std::as_const(m_nodes)) {
        if (node.showing && node.role == role && node.name == name && !node.extents.isEmpty())
            last = node;
    }
    QVERIFY(last);
    QVERIFY(m_x.click(centre(*last)));
}

// The server must already be listening, as its address is passed on here.
void RealInputFixture::startClient()
{
    start(QStringLiteral(MARLOW_EXECUTABLE), {QStringLiteral("--server"), m_server.baseUrl().toString()});
}

// Leaves the server's routes and recorded requests as they were, and passes no --server: a program
// that is to use the test server needs the address in `arguments`.
void RealInputFixture::startProgram(const QString &program, const QStringList &arguments)
{
    removeSignIn();
    start(program, arguments);
}

void RealInputFixture::start(const QString &program, const QStringList &arguments)
{
    // Replacing the old QTemporaryDir deletes its folder, so nothing from an earlier run carries
    // over.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_home->path();
    for (const char *folder : {"config", "data", "cache"})
        QDir(home).mkpath(QLatin1String(folder));
    // HOME alone would not do: XDG variables inherited from the session take precedence over it
    // and could still point at the real user's folders.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    // Without this Qt could pick another platform, such as Wayland, from the inherited environment
    // and miss the private display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Keeps a value set in the surrounding shell from reaching the client.
    env.remove(QStringLiteral("MARLOW_SERVER"));
    // Kept for startAnother(), whose process has to share this home and display.
    m_clientEnvironment = env;
    m_client = std::make_unique<QProcess>();
    m_client->setProcessEnvironment(env);
    m_client->setProcessChannelMode(QProcess::MergedChannels);
    m_client->setProgram(program);
    m_client->setArguments(arguments);
    // Runs in the child between fork and exec, where only async-signal-safe calls such as this one
    // are allowed. It makes the child leader of a group numbered like its own process id, the
    // group tearDown() signals.
    m_client->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_client->start();
    // Waits for the process to exist, not for its window; the waiting helpers do that.
    QVERIFY2(m_client->waitForStarted(10000), qPrintable(m_client->errorString()));
}

std::unique_ptr<QProcess> RealInputFixture::startAnother(const QStringList &arguments, const QString &configHome)
{
    // Filled by start(), which therefore has to run first.
    QProcessEnvironment env = m_clientEnvironment;
    if (!configHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(QStringLiteral(MARLOW_EXECUTABLE));
    process->setArguments(QStringList{QStringLiteral("--server"), m_server.baseUrl().toString()} + arguments);
    // The caller owns this process. It is not put in the running client's group, so the signals in
    // tearDown() do not reach it.
    process->start();
    return process;
}

std::optional<AtSpiClient::Node> RealInputFixture::waitFor(const QString &role, const QString &name, int timeoutMs)
{
    std::optional<AtSpiClient::Node> found;
    const bool shown = QTest::qWaitFor(
        [&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            found = AtSpiClient::find(m_nodes, role, name);
            // A control can be reported as showing before it has a size, and such a one could not
            // be clicked.
            return found.has_value() && !found->extents.isEmpty();
        },
        timeoutMs);
    return shown ? found : std::nullopt;
}

std::optional<AtSpiClient::Node>
RealInputFixture::waitForNode(const std::function<bool(const AtSpiClient::Node &)> &test, int timeoutMs)
{
    std::optional<AtSpiClient::Node> found;
    const bool shown = QTest::qWaitFor(
        [&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            // `test` sees only showing nodes with real extents. It can run many times in each
            // poll, so it should have no side effects.
            const auto match = std::find_if(m_nodes.cbegin(), m_nodes.cend(), [&](const AtSpiClient::Node &node) {
                return node.showing && !node.extents.isEmpty() && test(node);
            });
            if (match != m_nodes.cend())
                found = *match;
            return match != m_nodes.cend();
        },
        timeoutMs);
    return shown ? found : std::nullopt;
}

// Does not ask for extents, so the node proves that the text is there but may not be fit to click.
std::optional<AtSpiClient::Node> RealInputFixture::waitForText(const QString &text, int timeoutMs)
{
    std::optional<AtSpiClient::Node> found;
    const bool shown = QTest::qWaitFor(
        [&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            found = AtSpiClient::findContaining(m_nodes, text);
            return found.has_value();
        },
        timeoutMs);
    return shown ? found : std::nullopt;
}

QStringList RealInputFixture::waitForTexts(const QStringList &texts, int timeoutMs)
{
    QStringList missing = texts;
    (void)QTest::qWaitFor(
        [&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            // A text is dropped for good once seen. With A and B wanted, a poll showing only A
            // leaves B, and a later one showing only B ends the wait, though the two never showed
            // together.
            missing.removeIf(
                [&](const QString &text) { return AtSpiClient::findContaining(m_nodes, text).has_value(); });
            return missing.isEmpty();
        },
        timeoutMs);
    return missing;
}

// Finds the field anew by its label in each poll, so `test` sees its current text and focus, not a
// copy from before the input.
std::optional<AtSpiClient::Node> RealInputFixture::waitUntil(const QString &label,
                                                             const std::function<bool(const AtSpiClient::Node &)> &test)
{
    std::optional<AtSpiClient::Node> node;
    const bool reached = QTest::qWaitFor(
        [&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            node = AtSpiClient::findField(m_nodes, label);
            return node.has_value() && test(*node);
        },
        kReactMs);
    return reached ? node : std::nullopt;
}

QString RealInputFixture::describe() const
{
    QStringList lines;
    for (const auto &node : m_nodes) {
        if (node.showing)
            lines << QStringLiteral("%1 '%2' %3 text='%4'")
                         .arg(node.role, node.name, node.focused ? QStringLiteral("focused") : QString(), node.text);
    }
    return lines.join(QLatin1Char('\n'));
}

// Does nothing when the variable is unset or empty. The folder is not created here.
void RealInputFixture::saveScreenshot(const QString &name)
{
    const QByteArray folder = qgetenv("MARLOW_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        m_x.screenshot(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

std::optional<AtSpiClient::Node> RealInputFixture::field(const QString &label, int timeoutMs)
{
    std::optional<AtSpiClient::Node> found;
    const bool shown = QTest::qWaitFor(
        [&] {
            m_nodes = m_a11y->snapshot(QStringLiteral("marlow"));
            found = AtSpiClient::findField(m_nodes, label);
            return found.has_value() && !found->extents.isEmpty();
        },
        timeoutMs);
    return shown ? found : std::nullopt;
}

void RealInputFixture::clickInto(const QString &name)
{
    const auto field =
        waitForRest([&](const QList<AtSpiClient::Node> &nodes) { return AtSpiClient::findField(nodes, name); });
    QVERIFY2(field, qPrintable(QStringLiteral("no field '%1' at rest on screen:\n%2").arg(name, describe())));
    QVERIFY(m_x.click(centre(*field)));
    // Key presses go to whatever has the focus, so typing has to wait until the field itself
    // reports it.
    const auto focused = waitUntil(name, [](const auto &node) { return node.focused; });
    QVERIFY2(focused, qPrintable(QStringLiteral("a click into '%1' did not focus it").arg(name)));
}

// `shown` is separate from `text` for fields that display something other than the keys typed.
// Nothing is cleared first, so text already in the field counts in the exact comparison.
void RealInputFixture::typeInto(const QString &name, const QString &text, const QString &shown)
{
    clickInto(name);
    // Without this the keys would be sent even after a click that failed, into whatever control
    // has the focus.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_x.type(text));
    const auto typed = waitUntil(name, [&](const auto &node) { return node.text == shown; });
    QVERIFY2(typed, qPrintable(QStringLiteral("'%1' does not show what was typed").arg(name)));
}

void RealInputFixture::signIn(const QString &username, const QString &password)
{
    typeInto(QStringLiteral("用户名"), username, username);
    if (QTest::currentTestFailed())
        return;
    // A password field shows bullets; its typed length still shows.
    clickInto(QStringLiteral("密码"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_x.type(password));
    // Returns after the click without waiting for the server's answer, so the caller has to wait
    // for whatever comes next.
    clickOn(QStringLiteral("push button"), QStringLiteral("登录"));
}

void RealInputFixture::signInAndOpenFriends(const QString &username, const QString &password)
{
    // Uses the long limit because the client may still be starting; the later steps get the
    // shorter kReactMs.
    QVERIFY2(field(QStringLiteral("用户名"), kAppearMs), "the sign-in page never showed");
    signIn(username, password);
    if (QTest::currentTestFailed())
        return;
    // Waiting for this button also covers the time the sign-in takes, as signIn() does not wait
    // for it.
    clickOn(QStringLiteral("push button"), QStringLiteral("菜单"));
    if (QTest::currentTestFailed())
        return;
    // clickOn() waits for the entry to stop moving, so a drawer still sliding in is not clicked
    // too early.
    clickOn(QStringLiteral("list item"), QStringLiteral("朋友"));
}
