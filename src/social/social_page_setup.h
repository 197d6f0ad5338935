#pragma once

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
