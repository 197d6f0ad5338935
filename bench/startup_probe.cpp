/*
 * Turns start-up into one line of numbers: begin() starts the clock, mark() appends the
 * milliseconds since then, and reportFirstFrame() adds a last mark and prints once its callback
 * holds after a swapped frame. They share the one probe from instance(), so begin() has to come
 * before the first mark(). showsItem() and showsPageSettled() only read the item tree and can
 * serve inside that callback.
 */
#include "startup_probe.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

StartupProbe &StartupProbe::instance()
{
    static StartupProbe probe;
    return probe;
}

StartupProbe &StartupProbe::begin()
{
    StartupProbe &probe = instance();
    probe.m_sinceMain.start();
    return probe;
}

void StartupProbe::mark()
{
    m_marks.append(m_sinceMain.elapsed());
}

void StartupProbe::reportFirstFrame(QQuickWindow *window, std::function<bool()> ready, bool stay)
{
    // With the window as context the lambda runs in the window's thread, although the render
    // thread may emit frameSwapped, so ready() can look at items. The connection stays, and
    // m_reported keeps later frames from printing again.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, ready = std::move(ready), stay] {
        if (m_reported || !ready())
            return;
        m_reported = true;
        mark();
        QByteArray line = "ready " + QByteArray::number(qlonglong(peakResidentKiB()));
        for (qint64 at : std::as_const(m_marks))
            line += ' ' + QByteArray::number(at);
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
        // Queued, so the exit runs from the event loop after this handler has returned.
        if (!stay)
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
}

bool StartupProbe::showsItem(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return false;
    if (item->objectName() == name)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [&](QQuickItem *child) { return showsItem(child, name); });
}

bool StartupProbe::showsPageSettled(QQuickWindow *window, const QString &page)
{
    const auto *stack = window->findChild<QQuickItem *>(QStringLiteral("navigator"));
    if (!stack || !stack->isVisible() || stack->property("busy").toBool())
        return false;
    const auto *current = stack->property("currentItem").value<QQuickItem *>();
    // A page at opacity 0.99 is still fading and does not count.
    return current && current->objectName() == page && current->isVisible() && current->opacity() == 1.0;
}

bool StartupProbe::staysAfterReport(int argc, char **argv)
{
    return std::any_of(argv, argv + argc, [](const char *word) { return std::strcmp(word, "--stay") == 0; });
}
