#pragma once

#include "ui/page_start.h"

#include <QPointer>
#include <memory>

class ApiService;
class AppLifecycleSource;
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
    // Whether the window is on screen; none in a setup of its own.
    QPointer<AppLifecycleSource> lifecycle;

    // The page's collaborators and the shared social environment.
    static SocialPageSetup from(const PageEnvironment &page);
};

// The start-once rule (PageStart) over a social page's setup; the friends,
// guestbook, social-centre and chat pages derive from it.
class SocialPageStart : public PageStart
{
protected:
    SocialPageStart() = default;
    explicit SocialPageStart(SocialPageSetup setup);
    ~SocialPageStart() = default;

    void takeSetup(PageEnvironment &environment) override;
    // True once, when the setup holds the server client and, when asked, the
    // social environment: the page starts now.
    bool beginStart(bool needsSocial = true);

    SocialPageSetup m_setup;
};
