#pragma once

#include "core/api_service.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "fakes.h"
#include "qml_test_support.h"
#include "shell/tessel_app_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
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

    // The client's real root window bound to this state, not yet waited
    // for on screen; none, with the reason in the test log, when it does
    // not load. Made after the state, it goes before it.
    std::unique_ptr<QQuickWindow> createRootWindow(QQmlEngine &engine)
    {
        QmlTestSupport::addModuleImportPath(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/TesselApp.qml")));
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&state)}}));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        if (!window) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        root.release();
        return std::unique_ptr<QQuickWindow>(window);
    }

    // That window at `size` (its own when empty), waited for on screen;
    // none when it does not load or show.
    std::unique_ptr<QQuickWindow> showRootWindow(QQmlEngine &engine, QSize size = {})
    {
        std::unique_ptr<QQuickWindow> window = createRootWindow(engine);
        if (!window)
            return nullptr;
        if (!size.isEmpty())
            window->resize(size);
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qWarning("the root window did not show");
            return nullptr;
        }
        return window;
    }
};
