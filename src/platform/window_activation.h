#pragma once

#include <QString>

class QWindow;

// Brings a top-level window forward with the keyboard, as when the user
// picks it: shown, no longer minimised, raised and activated. Whatever asks
// for it acts on the user's behalf (a click on a notification, a second
// start from a launcher). On X11 the window manager is asked through
// _NET_ACTIVE_WINDOW with the X server's current time, so its focus-stealing
// guard sees a request newer than the user's last action; on Wayland the
// compositor decides, and `activationToken` (the token that came with the
// user's action, as a notification server or a launcher gives one) goes
// with the request. Elsewhere it is Qt's raise and activation.
void bringWindowForward(QWindow *window, const QString &activationToken = {});
