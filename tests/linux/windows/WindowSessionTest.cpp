#include "linux/windows/KWinWindowCloser.h"
#include "linux/windows/WindowSession.h"
#include "linux/windows/WlrootsWindowCloser.h"
#include "linux/windows/X11WindowCloser.h"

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

// Where windows cannot be reached, the answer says so, never "none found", and comes from
// the event loop, never within the call.
TEST(WindowSessionTest, WhereWindowsCannotBeReachedTheAnswerSaysSo) {
    int argc = 1;
    char name[] = "window_session_tests";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<WindowCloser>> closers;
    // GNOME on Wayland closes through its Xwayland alone: without one, there is no way.
    const auto gnome = makeWindowCloser({"wayland", "wayland-0", ":0", "GNOME"});
    EXPECT_TRUE(gnome->canCloseWindows());
    EXPECT_FALSE(gnome->canCloseWaylandWindows());
    closers.push_back(makeWindowCloser({"wayland", "wayland-0", "", "GNOME"}));
    closers.push_back(makeWindowCloser({"tty", "", "", ""}));
    closers.push_back(makeWindowCloser({"wayland", "kestrune-no-such-compositor", "", "sway"}));
    for (const auto& closer : closers) EXPECT_FALSE(closer->canCloseWindows());
    // Closers whose display is gone when they ask.
    closers.push_back(std::make_unique<X11WindowCloser>(":9999"));
    closers.push_back(std::make_unique<WlrootsWindowCloser>("kestrune-no-such-compositor"));
    // No KWin on the session bus, where there is one.
    closers.push_back(std::make_unique<KWinWindowCloser>(":9999"));
    for (const auto& closer : closers) {
        std::optional<WindowCloseReport> answer;
        closer->closeWindows({{"crx_blgdilankhbcpipclgpdndahbehalgkh"}, {"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"}},
                             WindowsToClose::all,
                             std::chrono::milliseconds(5000), [&](WindowCloseReport report) { answer = std::move(report); });
        EXPECT_FALSE(answer);
        QElapsedTimer timer;
        timer.start();
        while (!answer && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(answer);
        EXPECT_LT(timer.elapsed(), 1000);  // at once, not at the end of the wait
        EXPECT_TRUE(answer->noWayOnThisDesktop);
        EXPECT_FALSE(answer->noneFound());
        EXPECT_TRUE(answer->closed.empty());
        EXPECT_TRUE(answer->stayed.empty());
    }
}

}  // namespace
}  // namespace kestrune
