#include "linux/windows/NoWindowCloser.h"
#include "linux/windows/WindowSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>

namespace kestrune {
namespace {

TEST(WindowSessionTest, TheSessionChoosesHowWindowsAreClosed) {
    struct Case {
        const char* what;
        SessionFacts session;
        WindowSystem system;
    };
    const Case cases[] = {
        {"XFCE", {"x11", "", ":0", "XFCE"}, WindowSystem::x11},
        {"KDE on X11", {"x11", "", ":0", "KDE"}, WindowSystem::x11},
        {"GNOME on Xorg", {"x11", "", ":1", "ubuntu:GNOME"}, WindowSystem::x11},
        {"sway", {"wayland", "wayland-1", "", "sway"}, WindowSystem::wlroots},
        {"Hyprland, with Xwayland", {"wayland", "wayland-1", ":0", "Hyprland"}, WindowSystem::wlroots},
        {"river, desktop unnamed", {"", "wayland-0", "", ""}, WindowSystem::wlroots},
        {"GNOME on Wayland, with Xwayland", {"wayland", "wayland-0", ":0", "GNOME"}, WindowSystem::gnomeWayland},
        {"Ubuntu's GNOME on Wayland", {"wayland", "wayland-0", ":0", "ubuntu:GNOME"}, WindowSystem::gnomeWayland},
        {"Plasma on Wayland", {"wayland", "wayland-0", ":1", "KDE"}, WindowSystem::kdeWayland},
        {"a Wayland session whose socket is unknown", {"wayland", "", ":0", "sway"}, WindowSystem::none},
        {"no display", {"tty", "", "", ""}, WindowSystem::none},
    };
    for (const auto& [what, session, system] : cases) EXPECT_EQ(windowSystemOf(session), system) << what;
}

TEST(WindowSessionTest, WhereThereIsNoWayTheAnswerSaysSoFromTheEventLoop) {
    int argc = 1;
    char name[] = "window_session_tests";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    for (const auto& session : {SessionFacts{"wayland", "wayland-0", ":0", "GNOME"}, SessionFacts{"tty", "", "", ""}}) {
        const auto closer = makeWindowCloser(session);
        EXPECT_FALSE(closer->canCloseWindows());
        std::optional<WindowCloseReport> answer;
        closer->closeWindows({{"crx_blgdilankhbcpipclgpdndahbehalgkh"}, {}}, std::chrono::milliseconds(10),
                             [&](WindowCloseReport report) { answer = std::move(report); });
        EXPECT_FALSE(answer);  // never within the call
        QElapsedTimer timer;
        timer.start();
        while (!answer && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->noWayOnThisDesktop);
        EXPECT_TRUE(answer->closed.empty());
        EXPECT_TRUE(answer->stayed.empty());
    }
}

}  // namespace
}  // namespace kestrune
