/*
 * Plays the part of a panel's tray for tests that run against a real X server, using plain XCB
 * with no event loop. The constructor takes the tray selection and broadcasts that a manager has
 * arrived. After that, incoming events stay queued until dockRequests() drains them, so a test has
 * to call it again to see later icons. exists() asks the server itself, which shows whether a
 * recorded icon window is still there.
 */
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// An X11 tray of our own on its own connection: it owns "_NET_SYSTEM_TRAY_S<screen>" and
// announces itself the way a panel's tray does, and records the icons that ask to dock.
class FakeXEmbedTray {
public:
    FakeXEmbedTray() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        // xcb_connect reports the default screen as an index, but the iterator only moves forward
        // one step at a time; for screen 0 the loop does nothing.
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        selection_ = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
        opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);

        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = root_;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection_;
        manager.data.data32[2] = window_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
        // The atom lookups push out earlier requests while they wait for replies, but nothing
        // after this event waits, so without the flush it could stay in the client's buffer.
        xcb_flush(connection_);
    }
    ~FakeXEmbedTray() {
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
    FakeXEmbedTray(const FakeXEmbedTray&) = delete;
    FakeXEmbedTray& operator=(const FakeXEmbedTray&) = delete;

    // The icon windows that asked to dock so far (SYSTEM_TRAY_REQUEST_DOCK).
    const std::vector<xcb_window_t>& dockRequests() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit marks an event that a client sent with SendEvent, as dock requests are,
            // so it is masked off before comparing the type.
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                constexpr uint32_t requestDock = 0;
                if (message->type == opcode_ && message->data.data32[1] == requestDock)
                    docked_.push_back(message->data.data32[2]);
            }
            std::free(event);
        }
        return docked_;
    }

    // Whether `window` still exists on the server.
    bool exists(xcb_window_t window) {
        // A request on a destroyed window fails and gives a null reply, which free() accepts.
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool exists = reply != nullptr;
        std::free(reply);
        return exists;
    }

private:
    xcb_atom_t atom(const std::string& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t window_;
    xcb_atom_t selection_;
    xcb_atom_t opcode_;
    std::vector<xcb_window_t> docked_;
};
