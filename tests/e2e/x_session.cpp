/*
 * Runs a private X display with its own window manager and plays mouse and keyboard input into it
 * through command-line tools. start() brings up Xvfb, learns the display's number from it, starts
 * openbox there and waits until the screen is managed. The number is kept in m_display and handed
 * to each tool as DISPLAY, so input needs a successful start() first. The gestures go through
 * run(), which notes the time in m_lastPress; the next mouse gesture reads it to keep clear of a
 * double click. Typing binds missing characters to spare keys before it sends the text.
 */
#include "x_session.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Asks politely, then kills: each step gets up to 5 s, so the call can block for about 10 s. A
// null or ended process is left alone, which lets stop() be called repeatedly.
void stopProcess(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace

XSession::~XSession()
{
    stop();
}

void XSession::stop()
{
    // The window manager goes first because it is a client of the server; the other way round it
    // would lose its display and end by itself with an error.
    stopProcess(m_windowManager.get());
    stopProcess(m_server.get());
    m_windowManager.reset();
    m_server.reset();
    m_display.clear();
}

// True means that m_display is set and managed. On failure both processes are stopped and the
// reason is written through error, which must not be null.
bool XSession::start(QString *error)
{
    // A missing tool is reported by name at once, as trying again would not help.
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "xmodmap"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *error =
                QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)").arg(QLatin1String(tool));
            return false;
        }
    }
    // On a loaded machine a display can be lost or a window manager can fail
    // to come up; each retry starts both afresh on a new display.
    constexpr int kAttempts = 3;
    QStringList reasons;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        QString why;
        // The window manager is tried only when the server has given a display; why holds the
        // words of whichever step failed.
        if (startServer(&why) && startWindowManager(&why))
            return true;
        reasons << QStringLiteral("attempt %1: %2").arg(attempt).arg(why);
        // Clears away both processes and the old display name, so the next attempt inherits
        // nothing.
        stop();
    }
    *error = reasons.join(QLatin1Char('\n'));
    return false;
}

bool XSession::startServer(QString *error)
{
    // -displayfd picks a free display and writes its number to our stdout
    // once the server accepts connections.
    m_server = std::make_unique<QProcess>();
    m_server->setProgram(QStringLiteral("Xvfb"));
    m_server->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    // Stdout must carry the display number alone; the server's messages stay on stderr, where the
    // error text below reads them.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start();
    QByteArray number;
    // The number may come in pieces, such as "1" and then "02\n", so only the line end shows that
    // it is whole. The wait also ends when the server does, rather than running out its 30 s.
    const bool announced = QTest::qWaitFor(
        [&] {
            number += m_server->readAllStandardOutput();
            return number.contains('\n') || m_server->state() == QProcess::NotRunning;
        },
        30000);
    if (!announced || !number.contains('\n')) {
        *error = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server->readAllStandardError());
        return false;
    }
    // "102\n" becomes ":102".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

bool XSession::startWindowManager(QString *error)
{
    // Our own connection to the display, to watch for the window manager's
    // sign that it manages the screen: the check window it names on the root
    // (_NET_SUPPORTING_WM_CHECK), which names itself back.
    const QByteArray display = m_display.toLatin1();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    // Each return below leaves through this guard, so the connection is closed on the failure
    // paths too.
    const auto disconnect = qScopeGuard([&] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection)) {
        *error = QStringLiteral("cannot connect to the X display %1").arg(m_display);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    // The length leaves out the closing zero: sizeof is 25, the name has 24 characters. The 0
    // before it creates the atom if needed, so this works before openbox has run.
    xcb_intern_atom_reply_t *atomReply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atomReply) {
        *error = QStringLiteral("the X display %1 stopped answering").arg(m_display);
        return false;
    }
    const xcb_atom_t check = atomReply->atom;
    std::free(atomReply);
    // Reads one window id from the property. A missing property, another format or a window that
    // is gone all give XCB_WINDOW_NONE, so the caller needs no error handling.
    const auto checkWindowOf = [&](xcb_window_t window) -> xcb_window_t {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t named = XCB_WINDOW_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            named = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return named;
    };
    // The root's entry alone is no proof, since it can name a window that no longer exists. The
    // second look asks that window itself, and it must give the same id.
    const auto managed = [&] {
        const xcb_window_t named = checkWindowOf(root);
        return named != XCB_WINDOW_NONE && checkWindowOf(named) == named;
    };

    m_windowManager = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager->setProcessEnvironment(env);
    m_windowManager->setProgram(QStringLiteral("openbox"));
    m_windowManager->setArguments({QStringLiteral("--sm-disable")});
    m_windowManager->start();
    // The wait ends on failure as well as on success, so a dead process is noticed at once and a
    // retry can begin.
    const bool up = QTest::qWaitFor(
        [&] {
            return xcb_connection_has_error(connection) || m_windowManager->state() == QProcess::NotRunning
                   || m_server->state() == QProcess::NotRunning || managed();
        },
        30000);
    // up only says that the wait ended before its time; the states are asked again to tell success
    // from a lost process.
    if (up && !xcb_connection_has_error(connection) && m_server->state() == QProcess::Running
        && m_windowManager->state() == QProcess::Running)
        return true;
    // The server is judged first: when the display goes, openbox ends too, and the message would
    // otherwise blame the wrong one.
    if (m_server->state() != QProcess::Running || xcb_connection_has_error(connection))
        *error = QStringLiteral("the X display %1 was lost: %2")
                     .arg(m_display, QString::fromLocal8Bit(m_server->readAllStandardError()));
    else if (m_windowManager->state() != QProcess::Running)
        *error = QStringLiteral("openbox ended (exit %1): %2")
                     .arg(m_windowManager->exitCode())
                     .arg(QString::fromLocal8Bit(m_windowManager->readAllStandardError()));
    else
        *error = QStringLiteral("openbox did not take the display %1 within 30 s").arg(m_display);
    return false;
}

void XSession::waitOutDoubleClick()
{
    // A press soon after the last one at the same place is the second click
    // of a double click (a word selection, not a cursor move); a user's next
    // gesture comes later.
    constexpr int kDoubleClickMs = 600;
    // Waits only for what is left: 250 ms after the last run, another 350 ms. Before the first run
    // the timer is not valid and there is no wait.
    if (m_lastPress.isValid() && m_lastPress.elapsed() < kDoubleClickMs)
        QTest::qWait(int(kDoubleClickMs - m_lastPress.elapsed()));
}

bool XSession::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // qWaitFor keeps handling this thread's events while the tool runs, which a blocking
    // waitForFinished would not.
    const bool finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    // Noted when the tool ends, even after a timeout. The real press was earlier, so the gap is
    // never shorter than measured. Keys and screenshots set it too, which costs at most a short
    // wait.
    m_lastPress.start();
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool XSession::click(QPoint at, int button)
{
    waitOutDoubleClick();
    return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                           QString::number(at.y()), QStringLiteral("click"), QString::number(button)});
}

// Both clicks come from one call, 80 ms apart, well inside the 600 ms that separate gestures.
bool XSession::doubleClick(QPoint at)
{
    waitOutDoubleClick();
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                QStringLiteral("1")});
}

// xdotool sleeps in seconds: 1500 becomes "1.50". holdMs has to stay below the timeout of run(),
// or the tool is killed between press and release.
bool XSession::pressAndHold(QPoint at, int holdMs)
{
    waitOutDoubleClick();
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                QString::number(holdMs / 1000.0, 'f', 2), QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool XSession::drag(QPoint from, QPoint to)
{
    waitOutDoubleClick();
    // Moves in steps, as a hand does, so the press passes the drag threshold.
    QStringList arguments{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                          QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplies before dividing, so rounding does not add up and the last step lands exactly
        // on the target. From (100,100) to (180,140) the first step is (110,105), the eighth
        // (180,140).
        const QPoint step = from + (to - from) * i / kSteps;
        arguments << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove")
                  << QString::number(step.x()) << QString::number(step.y());
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    return run(QStringLiteral("xdotool"), arguments);
}

// Lists the keycodes without a symbol. When xmodmap does not end in time the list is empty, and
// type() then refuses text beyond ASCII.
QList<int> XSession::spareKeycodes()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return {};
    QList<int> spare;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // "keycode  93 =" has no symbols bound.
        const QList<QByteArray> words = line.simplified().split(' ');
        // A key in use has further words after the "=", as in "keycode 38 = a A", and is skipped.
        if (words.size() == 3 && words.at(0) == "keycode" && words.at(2) == "=")
            spare.append(words.at(1).toInt());
    }
    return spare;
}

bool XSession::type(const QString &text)
{
    // xdotool binds a character the keymap lacks to a spare key only for the
    // moment of its key press; a client that reads the new keymap a moment
    // late finds the key empty again and the character is lost. Bind them all
    // first, give the client time to take the new keymap, then type.
    const QList<int> spare = spareKeycodes();
    QStringList bindings;
    QList<char32_t> bound;
    // Whole code points, so an emoji takes one key and not two halves.
    for (const char32_t c : text.toUcs4()) {
        // ASCII is left to the keymap, and a repeated character shares one key.
        if (c < 0x80 || bound.contains(c))
            continue;
        // Gives up before a key is bound or pressed, so no partial text reaches the client.
        if (bound.size() == spare.size())
            return false;
        // The count before the append picks the key: the first new character takes the first spare
        // one. With keycode 93 free, "晚" gives "keycode 93 = U665a"; shorter codes are padded to
        // four digits.
        bindings
            << QStringLiteral("-e")
            << QStringLiteral("keycode %1 = U%2").arg(spare.at(bound.size())).arg(uint(c), 4, 16, QLatin1Char('0'));
        bound.append(c);
    }
    if (!bindings.isEmpty()) {
        // The bindings stay after the call. A later call finds these keys taken and binds the same
        // character again on another, so each call uses up spare keys.
        if (!run(QStringLiteral("xmodmap"), bindings))
            return false;
        QTest::qWait(500);
    }
    // At 60 ms a character long texts take a while, hence a full minute here.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}, 60000);
}

// Takes xdotool's key names, such as "Return" or "space"; the key goes to whichever window has the
// keyboard.
bool XSession::key(const QString &keys)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

bool XSession::screenshot(const QString &path)
{
    // The root window is the whole screen, so dialogs and menus in windows of their own are in the
    // picture too.
    return run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}
