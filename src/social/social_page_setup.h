#pragma once

#include <QPointer>
#include <functional>
#include <memory>

class ApiService;
class Clock;
class MessageBarQueue;
class Navigator;
class PageEnvironment;
class SocialPageEnvironment;

// What a social page works with: its page's collaborators and the run-wide
// social environment.
struct SocialPageSetup
{
    ApiService *api = nullptr;
    const Clock *clock = nullptr;
    MessageBarQueue *messageBar = nullptr;
    Navigator *navigator = nullptr;
    std::shared_ptr<SocialPageEnvironment> social;

    // The page's collaborators and the shared social environment.
    static SocialPageSetup from(const PageEnvironment &page);
};

// The start-once rule of the social pages, which derive from it. A page its
// view makes starts when it is complete and has its environment, taking its
// setup from that environment; a page made with a setup starts when start()
// is called. Either way it starts once, and its environment is fixed then.
class SocialPageStart
{
public:
    PageEnvironment *environment() const;
    bool isStarted() const { return m_started; }

protected:
    SocialPageStart() = default;
    explicit SocialPageStart(SocialPageSetup setup);
    ~SocialPageStart() = default;

    // What the page does when it opens; it begins with beginStart().
    virtual void start() = 0;

    // Takes the view's environment unless it is the same or the page has
    // started; `changed` announces a new one before the page may start.
    void changeEnvironment(PageEnvironment *environment, const std::function<void()> &changed);
    // The view is complete: the page may start.
    void markComplete();
    // True once, when the setup holds the server client and, when asked, the
    // social environment: the page starts now.
    bool beginStart(bool needsSocial = true);

    SocialPageSetup m_setup;

private:
    void startWhenReady();

    QPointer<PageEnvironment> m_environment;
    bool m_hasSetup = false;
    bool m_completed = false;
    bool m_started = false;
};
