/*
 * Feeds window visibility, focus and quitting into a LifecycleTracker and emits the lifecycle
 * steps it returns. Window signals, and watch() itself, lead to evaluate(), which gathers the
 * facts for the tracker's update(); report() then emits the resulting steps in order. A close
 * event and aboutToQuit both go to the tracker's quit(), which answers only the first time and
 * silences update() from then on.
 */
#include "app_lifecycle_source.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

using Event = AppLifecycleSource::Event;

QString AppLifecycleSource::eventName(Event event)
{
    switch (event) {
    case Event::Resumed: return QStringLiteral("resumed");
    case Event::Inactive: return QStringLiteral("inactive");
    case Event::Hidden: return QStringLiteral("hidden");
    case Event::Paused: return QStringLiteral("paused");
    case Event::Detached: return QStringLiteral("detached");
    }
    return {};
}

QList<Event> LifecycleTracker::update(WindowFacts facts)
{
    if (m_state == Event::Detached)
        return {};
    if (!m_started) {
        // The call that sees the first activation still returns nothing, because m_state already
        // begins as Resumed.
        m_started = facts.visible && !facts.minimised && facts.active;
        return {};
    }
    // Visibility is tested before focus, so a minimised window that still counts as active is
    // paused. Hidden is never a target, only a step on the way.
    const Event target = (!facts.visible || facts.minimised) ? Event::Paused
                         : facts.active                      ? Event::Resumed
                                                             : Event::Inactive;
    QList<Event> steps;
    int at = int(m_state);
    const int to = int(target);
    // Relies on the declaration order of Event: Resumed (0) to Paused (3) gives Inactive, Hidden,
    // Paused, and Paused to Inactive gives Hidden, Inactive. An unchanged state gives an empty
    // list.
    while (at != to) {
        at += to > at ? 1 : -1;
        steps << Event(at);
    }
    m_state = target;
    return steps;
}

QList<Event> LifecycleTracker::quit()
{
    if (m_state == Event::Detached)
        return {};
    m_state = Event::Detached;
    return {Event::Detached};
}

DesktopLifecycleSource::DesktopLifecycleSource(QObject *parent)
    : AppLifecycleSource(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &DesktopLifecycleSource::evaluate);
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { report(m_tracker.quit()); });
    }
}

void DesktopLifecycleSource::watch(QWindow *window)
{
    if (m_window) {
        m_window->disconnect(this);
        m_window->removeEventFilter(this);
    }
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &DesktopLifecycleSource::evaluate);
    connect(window, &QWindow::activeChanged, this, &DesktopLifecycleSource::evaluate);
    evaluate();
}

bool DesktopLifecycleSource::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the close before the window does, so Detached is recorded first and the
    // hiding that follows adds no Paused. The event itself is passed on.
    if (watched == m_window && event->type() == QEvent::Close)
        report(m_tracker.quit());
    return AppLifecycleSource::eventFilter(watched, event);
}

void DesktopLifecycleSource::evaluate()
{
    if (!m_window)
        return;
    const QWindow::Visibility visibility = m_window->visibility();
    LifecycleTracker::WindowFacts facts;
    facts.visible = m_window->isVisible() && visibility != QWindow::Hidden;
    facts.minimised = visibility == QWindow::Minimized || m_window->windowStates().testFlag(Qt::WindowMinimized);
    facts.active = m_window->isActive();
    report(m_tracker.update(facts));
}

void DesktopLifecycleSource::report(const QList<Event> &events)
{
    for (const Event event : events)
        emit lifecycleChanged(event);
}
