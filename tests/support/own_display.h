#pragma once

#include <QByteArray>
#include <QList>
#include <dlfcn.h>
#include <link.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// An X display (Xvfb) of the test's own, started before the application
// object: CTest's sessions have none, and a suite that needs one (OpenGL
// through the offscreen platform's GLX, a window manager) must not use the
// user's. Header-only.
class OwnDisplay
{
public:
    OwnDisplay() = default;
    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;
    ~OwnDisplay() { stop(); }

    // Starts Xvfb on a free display; its name (":N"), or none.
    std::optional<QByteArray> start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        m_server = fork();
        if (m_server == 0) {
            close(fds[0]);
            // A suite that crashes takes its display with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const QByteArray fd = QByteArray::number(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        pollfd wait{fds[0], POLLIN, 0};
        while (m_server > 0 && !number.contains('\n') && poll(&wait, 1, 20000) > 0) {
            char buffer[16];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, got);
        }
        close(fds[0]);
        if (!number.contains('\n')) {
            stop();
            return std::nullopt;
        }
        return QByteArray(":") + number.trimmed();
    }

    void stop()
    {
        if (m_server <= 0)
            return;
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
        m_server = 0;
    }

private:
    pid_t m_server = 0;
};

// Mesa's driver holds some allocations only from its own globals; unloaded
// when the X connection closes at exit, they would read as leaks. A handle
// of ours keeps every loaded driver in place. Called once the suite has drawn.
inline void keepGlDriversLoaded()
{
    QList<QByteArray> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            const QByteArray name(info->dlpi_name);
            if (name.endsWith("_dri.so"))
                static_cast<QList<QByteArray> *>(found)->append(name);
            return 0;
        },
        &drivers);
    for (const QByteArray &driver : std::as_const(drivers))
        dlopen(driver.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
