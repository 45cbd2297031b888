// The X11 tray as Kestrune follows it on a real X server (Xvfb): a tray manager of our own
// takes the tray selection and announces itself, then goes away.
#include "linux/DesktopTrayPresence.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace kestrune {
namespace {

// Owns "_NET_SYSTEM_TRAY_S<screen>" the way a panel's tray does, on its own connection.
class TrayManager {
public:
    TrayManager() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        selection_ = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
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
        xcb_flush(connection_);
    }
    ~TrayManager() {
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
    TrayManager(const TrayManager&) = delete;
    TrayManager& operator=(const TrayManager&) = delete;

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
};

TEST(XEmbedTrayTest, FollowsAnX11TrayAsItComesAndGoes) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    DesktopTrayPresence presence(QDBusConnection(QStringLiteral("none")));
    int changes = 0;
    presence.addObserver([&] { ++changes; });
    EXPECT_FALSE(presence.available());
    {
        TrayManager tray;
        EXPECT_TRUE(QTest::qWaitFor([&] { return presence.available(); }, 5000)) << "announced by MANAGER";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !presence.available(); }, 5000)) << "its window destroyed";
    EXPECT_EQ(changes, 2);

    // A tray already there when Kestrune starts counts from the start.
    TrayManager tray;
    EXPECT_TRUE(QTest::qWaitFor([&] { return presence.available(); }, 5000));
    DesktopTrayPresence later(QDBusConnection(QStringLiteral("none")));
    EXPECT_TRUE(later.available());
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
