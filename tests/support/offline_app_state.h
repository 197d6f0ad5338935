#pragma once

#include "core/api_service.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "fakes.h"
#include "shell/tessel_app_state.h"

#include <memory>

// A root state for views that only need one to bind to: its service points
// at a closed port, so nothing a view starts ever reaches a server. Header-
// only: the suites that use it link marlow_shell. Members go in reverse order,
// so the state is gone before the services it holds.
struct OfflineAppState
{
    FakeClock clock;
    ApiService api{ApiService::Setup{ServerAddress{QUrl(QStringLiteral("http://127.0.0.1:9/ai"))},
                                     std::make_shared<FakeCredentialStore>(), std::make_shared<MemoryPreferenceStore>(),
                                     &clock}};
    NotificationService notifications;
    WebSocketService socket;
    TesselAppState state{TesselAppState::Services{&api, &notifications, &socket, nullptr}};
};
