#pragma once

#include <QPointer>
#include <QVariant>
#include <functional>

class Navigator;
class PageEnvironment;

// A page's way out (its back arrow, "关闭", or the end of what it was for):
// pops it off `navigator` with `result`, once. The view, and with it the
// page's state, lives on until the pop's transition ends, so an answer that
// lands meanwhile must not pop again: the top is then the page beneath.
class PageExit
{
public:
    void leave(Navigator *navigator, const QVariant &result = QVariant());
    // Whether the page has been left: it is no longer on screen.
    bool hasLeft() const { return m_left; }

private:
    bool m_left = false;
};

// The start-once rule of a page state. A page its view makes starts when it
// is complete and has its environment, taking its setup from that
// environment; a page made with its setup starts when start() is called.
// Either way it starts once, and its environment is fixed then.
class PageStart
{
public:
    PageEnvironment *environment() const;
    bool isStarted() const { return m_started; }

protected:
    // Where the page's setup comes from.
    enum class SetupSource {
        Environment, // taken from the environment just before the start
        Given,       // handed in when the page was made, or the environment is all of it
    };

    explicit PageStart(SetupSource source = SetupSource::Environment, PageEnvironment *environment = nullptr);
    ~PageStart() = default;
    PageStart(const PageStart &) = delete;
    PageStart &operator=(const PageStart &) = delete;

    // What the page does when it opens; it begins with beginStart().
    virtual void start() = 0;
    // Fills the page's setup from its environment, once, before a start
    // from the view. A page whose environment is all its setup takes nothing.
    virtual void takeSetup(PageEnvironment &environment);

    // Takes the view's environment unless it is the same or the page has
    // started; `changed` announces a new one before the page may start.
    void changeEnvironment(PageEnvironment *environment, const std::function<void()> &changed);
    // The view is complete: the page may start.
    void markComplete();
    // True once, when the page has its setup: the page starts now.
    bool beginStart();

    // The page's way out, once (PageExit).
    void leave(Navigator *navigator, const QVariant &result = QVariant()) { m_exit.leave(navigator, result); }
    bool hasLeft() const { return m_exit.hasLeft(); }

private:
    void startWhenReady();

    QPointer<PageEnvironment> m_environment;
    bool m_hasSetup = false;
    bool m_completed = false;
    bool m_started = false;
    PageExit m_exit;
};
