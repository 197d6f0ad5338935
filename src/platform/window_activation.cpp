/*
 * Shows a window, raises it and asks for it to become the active one. On X11 it opens a
 * short-lived connection of its own, checks that the window manager lists _NET_ACTIVE_WINDOW as
 * supported, obtains a server timestamp and sends the request to the root window. If any of these
 * steps fails, or on another platform, bringWindowForward() falls back to Qt's requestActivate().
 */
#include "window_activation.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace {

struct XcbFree
{
    // XCB allocates replies and events with malloc, so they must go through free, not delete.
    void operator()(void *pointer) const { std::free(pointer); }
};
template<typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

struct XcbConnection
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create an atom it does not know, so XCB_ATOM_NONE here means that
    // the request failed.
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atoms a property of the root window lists, or its one window.
XcbReply<xcb_get_property_reply_t> rootProperty(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t property,
                                                xcb_atom_t type)
{
    // The length counts 32-bit units: 1024 reads at most 4096 bytes, or 1024 atoms.
    return XcbReply<xcb_get_property_reply_t>(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, property, type, 0, 1024), nullptr));
}

bool supportsActiveWindow(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t activeWindow)
{
    const auto supported = rootProperty(connection, root, atomNamed(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // A property that is not set still gets a reply, with format 0.
    if (!supported || supported->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
    // The length is in bytes, so 40 bytes are 10 atoms.
    const int count = xcb_get_property_value_length(supported.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, activeWindow) != atoms + count;
}

// The X server's time now: the stamp of an empty change to a property of a
// window of our own (ICCCM's way). Our own connection, so that no event
// loop but this wait sees the notification.
std::optional<xcb_timestamp_t> serverTime(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_window_t probe = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The event mask is set at creation, so the change that follows is already reported. The
    // window is never mapped.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // Requests are buffered, and waiting for an event does not send them; without the flush the
    // wait could last forever.
    xcb_flush(connection);
    std::optional<xcb_timestamp_t> time;
    while (!time) {
        const XcbReply<xcb_generic_event_t> event(xcb_wait_for_event(connection));
        if (!event)
            break; // the connection broke
        // The top bit marks events sent by another client and is masked off: 0x9c and 0x1c both
        // count as 28.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (notify->window == probe)
                time = notify->time;
        }
    }
    xcb_destroy_window(connection, probe);
    return time;
}

// False when the display or its window manager cannot be asked.
bool activateThroughWindowManager(QWindow *window)
{
    int screenNumber = 0;
    // xcb_connect returns an object even on failure, and that too must be disconnected, so it is
    // owned before the error check.
    const std::unique_ptr<xcb_connection_t, XcbConnection> owned(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t *connection = owned.get();
    if (xcb_connection_has_error(connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Screen number 1 takes one step, to the second screen; rem reaches 0 if the list is shorter.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return false;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t activeWindow = atomNamed(connection, "_NET_ACTIVE_WINDOW");
    if (activeWindow == XCB_ATOM_NONE || !supportsActiveWindow(connection, root, activeWindow))
        return false;
    const std::optional<xcb_timestamp_t> time = serverTime(connection, root);
    if (!time)
        return false;
    // Stays XCB_WINDOW_NONE when the active window cannot be read; the request is sent all the
    // same.
    xcb_window_t current = XCB_WINDOW_NONE;
    if (const auto active = rootProperty(connection, root, activeWindow, XCB_ATOM_WINDOW);
        active && active->format == 32 && xcb_get_property_value_length(active.get()) >= int(sizeof(xcb_window_t)))
        current = *static_cast<const xcb_window_t *>(xcb_get_property_value(active.get()));

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // Window ids belong to the server, so the id from Qt's connection is valid on this one.
    message.window = xcb_window_t(window->winId());
    message.type = activeWindow;
    message.data.data32[0] = 1; // asked by an application
    message.data.data32[1] = *time;
    message.data.data32[2] = current;
    // Sent to the root with the substructure masks, because that is where a window manager
    // listens.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    // A round trip, so the request is out before the connection closes.
    const XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // True means the server answered after taking the message, not that the window manager
    // activated the window.
    return bool(sync);
}

} // namespace

void bringWindowForward(QWindow *window, const QString &activationToken)
{
    if (!window)
        return;
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") && activateThroughWindowManager(window))
        return;
    // Qt's Wayland client hands this token with its next activation request.
    if (platform.startsWith(QLatin1String("wayland")) && !activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    window->requestActivate();
}
