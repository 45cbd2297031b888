// A stand-in for a browser running a web app, on Wayland: one process, one connection,
// three xdg toplevels. "webapp" has the web app's app_id; "ordinary" and "tab" have the
// browser's, "tab" titled "Apple Music" as a tab showing music.apple.com makes it.
//
//   stand_in_browser_wayland APP_ID BROWSER_APP_ID [--ignore-close]
//
// Each line "open" on stdin maps one more web app window; the program ends when stdin
// ends. It prints "mapped NAME T", "ready", "close-asked NAME T" and "closed NAME T"
// (StandInOutput.h).
#include "StandInOutput.h"

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <string>

namespace {

constexpr int size = 64;

struct Window;

struct Browser {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    std::list<Window> windows;
    bool ignoreClose = false;
    int mapped = 0;
};

struct Window {
    Browser* browser;
    std::string name;
    wl_surface* surface = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    bool isMapped = false;
};

wl_buffer* whiteBuffer(wl_shm* shm) {
    const int stride = size * 4, bytes = stride * size;
    const int fd = memfd_create("stand-in", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, bytes) < 0) return nullptr;
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    std::memset(pixels, 0xff, bytes);
    munmap(pixels, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, size, size, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void destroy(Window& window) {
    xdg_toplevel_destroy(window.toplevel);
    xdg_surface_destroy(window.shellSurface);
    wl_surface_destroy(window.surface);
    if (window.buffer) wl_buffer_destroy(window.buffer);
}

const xdg_surface_listener surfaceListener = {[](void* data, xdg_surface* surface, uint32_t serial) {
    auto& window = *static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (window.isMapped) return wl_surface_commit(window.surface);
    window.buffer = whiteBuffer(window.browser->shm);
    wl_surface_attach(window.surface, window.buffer, 0, 0);
    wl_surface_damage(window.surface, 0, 0, size, size);
    wl_surface_commit(window.surface);
    wl_display_flush(window.browser->display);
    window.isMapped = true;
    say("mapped", window.name.c_str());
    if (++window.browser->mapped == 3) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
}};

const xdg_toplevel_listener toplevelListener = {
    [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {},
    [](void* data, xdg_toplevel*) {
        auto& window = *static_cast<Window*>(data);
        Browser& browser = *window.browser;
        say("close-asked", window.name.c_str());
        if (browser.ignoreClose) return;
        const std::string name = window.name;
        destroy(window);
        browser.windows.remove_if([&](const Window& each) { return &each == &window; });
        wl_display_flush(browser.display);
        say("closed", name.c_str());
    },
    nullptr,  // configure_bounds and wm_capabilities: not sent at the version bound
    nullptr,
};

const xdg_wm_base_listener shellListener = {[](void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& browser = *static_cast<Browser*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        browser.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        browser.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        browser.shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(browser.shell, &shellListener, nullptr);
    }
}
const wl_registry_listener registryListener = {onGlobal, [](void*, wl_registry*, uint32_t) {}};

void open(Browser& browser, const std::string& name, const std::string& appId, const char* title) {
    Window& window = browser.windows.emplace_back(Window{&browser, name});
    window.surface = wl_compositor_create_surface(browser.compositor);
    window.shellSurface = xdg_wm_base_get_xdg_surface(browser.shell, window.surface);
    xdg_surface_add_listener(window.shellSurface, &surfaceListener, &window);
    window.toplevel = xdg_surface_get_toplevel(window.shellSurface);
    xdg_toplevel_add_listener(window.toplevel, &toplevelListener, &window);
    xdg_toplevel_set_app_id(window.toplevel, appId.c_str());
    xdg_toplevel_set_title(window.toplevel, title);
    wl_surface_commit(window.surface);
    wl_display_flush(browser.display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s APP_ID BROWSER_APP_ID [--ignore-close]\n", argv[0]);
        return 2;
    }
    const std::string appId = argv[1], browserAppId = argv[2];
    Browser browser;
    browser.ignoreClose = argc > 3 && std::strcmp(argv[3], "--ignore-close") == 0;
    browser.display = wl_display_connect(nullptr);
    if (!browser.display) {
        std::fprintf(stderr, "cannot connect to the compositor\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(browser.display), &registryListener, &browser);
    wl_display_roundtrip(browser.display);
    if (!browser.compositor || !browser.shm || !browser.shell) {
        std::fprintf(stderr, "the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    open(browser, "webapp", appId, "Apple Music");
    open(browser, "ordinary", browserAppId, "New Tab - Browser");
    open(browser, "tab", browserAppId, "Apple Music");

    int webApps = 0;
    std::string input;
    pollfd fds[2] = {{wl_display_get_fd(browser.display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (wl_display_prepare_read(browser.display) != 0) wl_display_dispatch_pending(browser.display);
        wl_display_flush(browser.display);
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(browser.display);
            continue;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(browser.display) < 0) return 1;
        } else {
            wl_display_cancel_read(browser.display);
        }
        if (wl_display_dispatch_pending(browser.display) < 0) return 1;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) return 0;
            input.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                if (input.compare(0, end, "open") == 0) open(browser, "webapp" + std::to_string(++webApps), appId, "Apple Music");
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) return 1;
    }
}
