// Bringing a window forward on X11, against a display of our own whose
// window manager is the test: the request goes to the root window as
// _NET_ACTIVE_WINDOW, from an application, for the window, and stamped with
// the X server's time of the request, not with the last event the
// application happened to see (which a window manager guarding against focus
// stealing would take for a stale request and refuse).

#include "own_display.h"
#include "platform/window_activation.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Deleter for replies, errors and events, which xcb allocates with malloc and leaves to the caller
// to free.
struct Freed
{
    void operator()(void *pointer) const { std::free(pointer); }
};

// Waits for the server's reply. The 0 asks for the atom to be created if it does not exist yet, so
// XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, Freed> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window manager that maps what asks to be mapped, lets every window
// configure itself, says it supports _NET_ACTIVE_WINDOW, and keeps the
// requests to activate a window.
class StubWindowManager
{
public:
    // One request as it arrived: the window the message is about, then the first two data words of
    // _NET_ACTIVE_WINDOW.
    struct Activation
    {
        xcb_window_t window = 0;
        uint32_t source = 0;
        uint32_t time = 0;
    };

    bool start()
    {
        int screen = 0;
        // A null name means the display in DISPLAY, so main() sets that first. xcb_connect returns
        // an object even on failure, hence the separate error check.
        m_connection = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Only one client at a time may select substructure redirection on a root window. The
        // checked request brings back the error if another window manager already holds it.
        const std::unique_ptr<xcb_generic_error_t, Freed> refused(xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &events)));
        if (refused)
            return false;
        m_activeWindow = atomNamed(m_connection, "_NET_ACTIVE_WINDOW");
        const xcb_atom_t supported[] = {m_activeWindow, atomNamed(m_connection, "_NET_SUPPORTING_WM_CHECK")};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atomNamed(m_connection, "_NET_SUPPORTED"),
                            XCB_ATOM_ATOM, 32, 2, supported);
        const xcb_window_t check = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, check, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Root and check window both point to the check window, which is how a client tells a
        // running window manager from a property left behind by one that has gone.
        for (const xcb_window_t on : {m_root, check})
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, on,
                                atomNamed(m_connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1, &check);
        xcb_flush(m_connection);
        return true;
    }

    ~StubWindowManager()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Handles what has come in.
    void pump()
    {
        // Takes only what has already arrived and never blocks. Callers repeat it while they wait,
        // since a redirected window stays unmapped until its map request is handled here.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const std::unique_ptr<xcb_generic_event_t, Freed> owned(event);
            handle(event);
        }
        xcb_flush(m_connection);
    }

    // The server's time now, from an empty property change on the root window.
    std::optional<uint32_t> serverTime()
    {
        // Setting a mask replaces the old one, so the window manager's two bits are repeated
        // beside the added one.
        const uint32_t events =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
        const xcb_atom_t probe = atomNamed(m_connection, "MARLOW_TEST_TIME");
        // Appending zero bytes changes nothing in the property, yet the server still sends a
        // PropertyNotify carrying its current time.
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_root, probe, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_connection);
        std::optional<uint32_t> time;
        while (!time) {
            const std::unique_ptr<xcb_generic_event_t, Freed> event(xcb_wait_for_event(m_connection));
            // A null event means the connection is broken; the caller then gets an empty optional.
            if (!event)
                break;
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            // The atom is looked at only once the type is known to match. Other events go to
            // handle(), so a map or activation request that arrives during the wait is not lost.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->atom == probe)
                time = notify->time;
            else
                handle(event.get());
        }
        const uint32_t back = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &back);
        xcb_flush(m_connection);
        return time;
    }

    QList<Activation> activations;

private:
    void handle(const xcb_generic_event_t *event)
    {
        // The top bit marks events sent by another client, as activation requests are: a client
        // message, 33, then arrives as 161. Masking brings it back to 33.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST:
            xcb_map_window(m_connection, reinterpret_cast<const xcb_map_request_event_t *>(event)->window);
            break;
        case XCB_CONFIGURE_REQUEST: {
            const auto *request = reinterpret_cast<const xcb_configure_request_event_t *>(event);
            // The values must stand in the order of the mask bits: x, y, width, height. For fields
            // the window did not ask to change, the event carries the current geometry, so
            // granting all four is harmless.
            const uint32_t values[] = {uint32_t(request->x), uint32_t(request->y), request->width, request->height};
            xcb_configure_window(
                m_connection, request->window,
                XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->type == m_activeWindow)
                activations.append({message->window, message->data.data32[0], message->data.data32[1]});
            break;
        }
        default: break;
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
};

// Stays null when there is no display or the manager could not start. initTestCase() then fails,
// which keeps the test function from using it.
std::unique_ptr<StubWindowManager> s_manager;

} // namespace

class TestWindowActivation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(s_manager, "no display of our own (Xvfb) with the test as its window manager"); }

    void theRequestCarriesTheServersTimeOfTheRequest()
    {
        QRasterWindow window;
        window.resize(200, 150);
        window.show();
        // The test is the window manager, so the window is exposed only if the wait itself keeps
        // pumping.
        QVERIFY(QTest::qWaitFor([&] {
            s_manager->pump();
            return window.isExposed();
        }));
        // Nothing reaches the window for a while, so the last event it saw grows old.
        QTest::qWait(1200);
        s_manager->pump();
        // Drops activation requests made while the window was being shown, leaving only those that
        // follow.
        s_manager->activations.clear();
        // Taken just before the request, this is the earliest time the stamp may carry. One copied
        // from an event seen before the long wait would be lower.
        const std::optional<uint32_t> asked = s_manager->serverTime();
        QVERIFY(asked);

        bringWindowForward(&window);
        QVERIFY(QTest::qWaitFor([&] {
            s_manager->pump();
            return !s_manager->activations.isEmpty();
        }));
        const StubWindowManager::Activation request = s_manager->activations.constLast();
        QCOMPARE(request.window, xcb_window_t(window.winId()));
        QCOMPARE(request.source, uint32_t(1));
        QVERIFY2(request.time >= *asked,
                 qPrintable(QStringLiteral("stamped %1, asked at %2 (server time, ms)").arg(request.time).arg(*asked)));
    }
};

// Written out instead of QTEST_MAIN because the display and its window manager must exist before
// QGuiApplication connects.
int main(int argc, char **argv)
{
    OwnDisplay ownDisplay;
    const std::optional<QByteArray> display = ownDisplay.start();
    if (display) {
        qputenv("DISPLAY", *display);
        s_manager = std::make_unique<StubWindowManager>();
        if (!s_manager->start())
            s_manager.reset();
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The inner block destroys the application, and with it the X connection, before the window
    // manager and the display are taken away.
    int result = 1;
    {
        QGuiApplication app(argc, argv);
        TestWindowActivation test;
        result = QTest::qExec(&test, argc, argv);
    }
    s_manager.reset();
    ownDisplay.stop();
    return result;
}

#include "tst_window_activation.moc"
