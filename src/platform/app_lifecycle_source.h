#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWindow;

// The application's lifecycle as the main page observes it: in the
// foreground (resumed), visible without focus (inactive), leaving the screen
// (hidden), in the background (paused), and ending (detached).
class AppLifecycleSource : public QObject
{
    Q_OBJECT
public:
    enum class Event { Resumed, Inactive, Hidden, Paused, Detached };
    Q_ENUM(Event)

    using QObject::QObject;

    static QString eventName(Event event);

signals:
    void lifecycleChanged(AppLifecycleSource::Event event);
};

// Turns what the desktop says about the window into lifecycle events. The
// states form a chain (resumed, inactive, hidden, paused) and a change walks
// it one step at a time, as a mobile system reports them. The client starts
// resumed: nothing is reported until the window is first active, and that
// first activation is not a resume. Quitting is detached, with no steps before it.
class LifecycleTracker
{
public:
    struct WindowFacts
    {
        bool visible = false;
        bool minimised = false;
        bool active = false;
    };

    QList<AppLifecycleSource::Event> update(WindowFacts facts);
    QList<AppLifecycleSource::Event> quit();
    AppLifecycleSource::Event state() const { return m_state; }

private:
    AppLifecycleSource::Event m_state = AppLifecycleSource::Event::Resumed;
    bool m_started = false;
};

// The desktop's lifecycle: the watched window's visibility and focus, and the
// application quitting. Closing the window ends the run, so it counts as
// quitting before the window hides.
class DesktopLifecycleSource final : public AppLifecycleSource
{
    Q_OBJECT
public:
    explicit DesktopLifecycleSource(QObject *parent = nullptr);

    void watch(QWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void evaluate();
    void report(const QList<Event> &events);

    QPointer<QWindow> m_window;
    LifecycleTracker m_tracker;
};
