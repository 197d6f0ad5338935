#pragma once

#include "core/server_address.h"
#include "platform/appearance_source.h"

#include <QQmlApplicationEngine>
#include <QString>
#include <memory>
#include <vector>

class LaunchRequests;
class QQmlComponent;
class QGuiApplication;
class SingleInstance;
class TesselAppState;

// Everything the client sets up before its event loop once the server
// address is known: the services, the log, the Chinese locale and Qt's
// Chinese texts, fonts and style, the saved-login check, and the root view
// in its window; then, after the window's first frame, the notification
// set-up, the zone database and the widget data. The entry point and the start-up benchmark share it; both register
// the module's QML types first (the module sits above this layer).
class ClientStartup
{
public:
    // The names the settings folder and the desktop know the client by; set
    // before anything reads a setting.
    static void nameApplication(QGuiApplication &app);

    ClientStartup(QGuiApplication &app, const ServerAddress &server);
    ~ClientStartup();
    ClientStartup(const ClientStartup &) = delete;
    ClientStartup &operator=(const ClientStartup &) = delete;

    // Loads the root view; false when it could not be made. The saved-login
    // check has begun already (at construction), so it goes on meanwhile.
    bool load();
    // After the view is made: the services the first frame does not need, once it is drawn.
    void start();
    // What later starts hand over reaches the pages, and brings the window forward.
    void listenTo(SingleInstance &instance);

    QQmlApplicationEngine &engine() { return m_engine; }

private:
    // The root window comes forward; the token is the platform's for the user's action, if any.
    void bringForward(const QString &activationToken);

    // Starts reading the views' types on the QML loader thread.
    void loadViewsAhead();

    std::unique_ptr<PortalAppearanceSource> m_appearance;
    std::unique_ptr<LaunchRequests> m_launch;
    std::unique_ptr<TesselAppState> m_appState;
    QQmlApplicationEngine m_engine;
    // Components of the views read ahead; they keep the types loaded for the
    // engine and go before it.
    std::vector<std::unique_ptr<QQmlComponent>> m_viewsAhead;
};
