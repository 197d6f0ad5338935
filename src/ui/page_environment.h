#pragma once

#include "message_bar_queue.h"
#include "navigator.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class AppLifecycleSource;
class Clock;
class TimerFactory;
class WindowDialogHost;

// What the root hands every page it shows: the server client, the clock and
// timers, and the window's navigator, message bar and dialog host. A page sees only this, never the
// root itself, so a feature page depends on nothing above the shared pieces.
class PageEnvironment : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("handed in by the root")
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(MessageBarQueue *messageBar READ messageBar CONSTANT)

public:
    using QObject::QObject;

    virtual ApiService *api() const = 0;
    virtual const Clock &clock() const = 0;
    virtual std::shared_ptr<TimerFactory> timers() const = 0;
    virtual Navigator *navigator() const = 0;
    virtual MessageBarQueue *messageBar() const = 0;
    // Where the page's dialogs open; none before the root has a window.
    virtual WindowDialogHost *dialogHost() const { return nullptr; }
    // The window's comings and goings (minimised, back on screen); none
    // before the root watches its window.
    virtual AppLifecycleSource *lifecycleSource() const { return nullptr; }
};
