// A stand-in for a browser running a web app, on X11: one process, one connection, three
// top-level windows. "webapp" has the web app's WM_CLASS instance and the browser's class,
// as Chromium gives an app window; "ordinary" is a browser window; "tab" is a browser
// window whose title is "Apple Music", as a tab showing music.apple.com makes it.
//
//   stand_in_browser_x11 APP_INSTANCE BROWSER_INSTANCE BROWSER_CLASS [--ignore-close] [--no-delete-protocol]
//
// --ignore-close: windows stay when asked to close; --no-delete-protocol: the web app's
// window does not take WM_DELETE_WINDOW. Each line "open" on stdin maps one more web app
// window; the program ends when stdin ends. It prints "mapped NAME T", "ready",
// "close-asked NAME T" and "closed NAME T" (StandInOutput.h).
#include "StandInOutput.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

struct Browser {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_atom_t protocols = 0, deleteWindow = 0, netWmName = 0, utf8 = 0;
    std::map<xcb_window_t, std::string> names;
    int webApps = 0;

    void open(const std::string& name, const std::string& instance, const std::string& cls, const std::string& title,
              bool deleteProtocol) {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const std::string wmClass = instance + '\0' + cls + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8, static_cast<uint32_t>(title.size()),
                            title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(title.size()), title.data());
        if (deleteProtocol)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        xcb_map_window(c, window);
        xcb_flush(c);
        names[window] = name;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s APP_INSTANCE BROWSER_INSTANCE BROWSER_CLASS [--ignore-close] [--no-delete-protocol]\n", argv[0]);
        return 2;
    }
    const std::string appInstance = argv[1], browserInstance = argv[2], browserClass = argv[3];
    bool ignoreClose = false, deleteProtocol = true;
    for (int i = 4; i < argc; ++i) {
        ignoreClose |= std::strcmp(argv[i], "--ignore-close") == 0;
        deleteProtocol &= std::strcmp(argv[i], "--no-delete-protocol") != 0;
    }
    Browser b;
    int screenNumber = 0;
    b.c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(b.c)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(b.c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    b.screen = screens.data;
    b.protocols = atom(b.c, "WM_PROTOCOLS");
    b.deleteWindow = atom(b.c, "WM_DELETE_WINDOW");
    b.netWmName = atom(b.c, "_NET_WM_NAME");
    b.utf8 = atom(b.c, "UTF8_STRING");

    b.open("webapp", appInstance, browserClass, "Apple Music", deleteProtocol);
    b.open("ordinary", browserInstance, browserClass, "New Tab - Browser", true);
    b.open("tab", browserInstance, browserClass, "Apple Music", true);
    int mapped = 0;
    bool ready = false;

    pollfd fds[2] = {{xcb_get_file_descriptor(b.c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    std::string input;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(b.c)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (b.names.count(map->window)) say("mapped", b.names[map->window].c_str());
                if (!ready && ++mapped == 3) {
                    ready = true;
                    std::printf("ready\n");
                    std::fflush(stdout);
                }
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == b.protocols && message->data.data32[0] == b.deleteWindow && b.names.count(message->window)) {
                    const std::string name = b.names[message->window];
                    say("close-asked", name.c_str());
                    if (!ignoreClose) {
                        xcb_destroy_window(b.c, message->window);
                        xcb_flush(b.c);
                        b.names.erase(message->window);
                        say("closed", name.c_str());
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(b.c)) return 1;
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) return 0;
            input.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                if (input.compare(0, end, "open") == 0)
                    b.open("webapp" + std::to_string(++b.webApps), appInstance, browserClass, "Apple Music", deleteProtocol);
        }
    }
}
