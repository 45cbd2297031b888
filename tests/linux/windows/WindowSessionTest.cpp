#include "linux/windows/KWinWindowCloser.h"
#include "linux/windows/LazyWindowCloser.h"
#include "linux/windows/WindowClosers.h"
#include "linux/windows/WindowSession.h"
#include "linux/windows/WindowWatches.h"
#include "linux/windows/WlrootsWindowCloser.h"
#include "linux/windows/X11WindowCloser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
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

// The idle process answers whether windows can be closed, and followed, from the session
// alone, without loading the module: that answer must be the module's, and where the
// session cannot tell (a wlroots compositor without Xwayland) the module is asked.
TEST(WindowSessionTest, TheSessionsOwnAnswerIsTheClosersAnswer) {
    int argc = 1;
    char name[] = "window_session_tests";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    QTemporaryDir empty;
    const QString module = QStringLiteral(KESTRUNE_WINDOW_CLOSER_MODULE_FILE);
    const QString missing = empty.filePath(QStringLiteral("kestrune-window-closer.so"));
    struct Case {
        const char* what;
        SessionFacts session;
        std::optional<bool> known;
        bool waylandToo;  // the desktop's own windows, where any can be closed
    };
    const Case cases[] = {
        {"X11", {"x11", "", ":9999", "XFCE"}, true, true},
        {"Plasma on Wayland", {"wayland", "kestrune-no-such-compositor", ":9999", "KDE"}, true, true},
        {"wlroots with Xwayland", {"wayland", "kestrune-no-such-compositor", ":9999", "sway"}, true, true},
        {"wlroots alone", {"wayland", "kestrune-no-such-compositor", "", "sway"}, std::nullopt, false},
        {"no display", {"tty", "", "", ""}, false, false},
    };
    for (const auto& [what, session, known, waylandToo] : cases) {
        EXPECT_EQ(canCloseWindowsIn(session), known) << what;
        const auto real = makeWindowCloser(windowSystemOf(session), session.waylandDisplay, session.display);
        const bool closers = real->canCloseWindows();
        if (known) {
            EXPECT_EQ(*known, closers) << what;
            EXPECT_EQ(canCloseWaylandWindowsIn(session), waylandToo) << what;
            EXPECT_EQ(real->canCloseWaylandWindows(), waylandToo) << what;
        }
        // Where windows can be closed, they can be followed as they map, and the follower
        // knows it without the module.
        EXPECT_EQ(canFollowWindowsIn(session), known.value_or(true)) << what;
        EXPECT_EQ(canFollowWindowsIn(session),
                  bool(makeWindowWatch(windowSystemOf(session), session.waylandDisplay, session.display)))
            << what;
        EXPECT_EQ(LazyWindowCloser(session, {missing, module}).canCloseWindows(), closers) << what;
        EXPECT_TRUE(LazyWindowCloser(session, {missing, module}).turnOnCommand().empty()) << what;
        // Told by the session alone, the answer needs no module at all.
        testing::internal::CaptureStderr();
        const bool withoutModule = LazyWindowCloser(session, {missing}).canCloseWindows();
        const std::string said = testing::internal::GetCapturedStderr();
        if (known) {
            EXPECT_EQ(withoutModule, *known) << what;
            EXPECT_EQ(said, "") << what;
        } else {
            EXPECT_FALSE(withoutModule) << what;
            EXPECT_TRUE(said.starts_with("kestrune: cannot close windows: no ")) << what << ": " << said;
        }
    }
}

// On GNOME on Wayland the module's closer asks Kestrune's shell extension at each request;
// beforehand, whether its Wayland windows can be closed is the shell's word on the extension,
// off until it says otherwise (no shell here), and the pane can tell how to turn it on.
// Nothing of it loads the module.
TEST(WindowSessionTest, OnGnomeTheShellExtensionTellsWhetherWaylandWindowsClose) {
    int argc = 1;
    char name[] = "window_session_tests";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    QTemporaryDir empty;
    const QStringList missing{empty.filePath(QStringLiteral("kestrune-window-closer.so"))};
    struct Case {
        const char* what;
        SessionFacts session;
        bool xwayland;
    };
    const Case cases[] = {
        {"with Xwayland", {"wayland", "wayland-0", ":9999", "GNOME"}, true},
        {"alone", {"wayland", "wayland-0", "", "GNOME"}, false},
    };
    for (const auto& [what, session, xwayland] : cases) {
        EXPECT_EQ(canCloseWindowsIn(session), xwayland ? std::optional(true) : std::nullopt) << what;
        EXPECT_EQ(canCloseWaylandWindowsIn(session), std::nullopt) << what;
        EXPECT_EQ(canFollowWindowsIn(session), xwayland) << what;
        EXPECT_TRUE(makeWindowCloser(windowSystemOf(session), session.waylandDisplay, session.display)->canCloseWindows())
            << what << ": the module's closer asks the extension";
        testing::internal::CaptureStderr();
        const LazyWindowCloser lazy(session, missing);
        EXPECT_EQ(lazy.canCloseWindows(), xwayland) << what;
        EXPECT_FALSE(lazy.canCloseWaylandWindows()) << what;
        EXPECT_EQ(lazy.turnOnCommand(), "gnome-extensions enable kestrune@kestrune.github.io") << what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what;
    }
}

// Where windows cannot be reached, the answer says so, never "none found", and comes from
// the event loop, never within the call.
TEST(WindowSessionTest, WhereWindowsCannotBeReachedTheAnswerSaysSo) {
    int argc = 1;
    char name[] = "window_session_tests";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    const QStringList module{QStringLiteral(KESTRUNE_WINDOW_CLOSER_MODULE_FILE)};
    std::vector<std::unique_ptr<WindowCloser>> closers;
    closers.push_back(std::make_unique<LazyWindowCloser>(SessionFacts{"wayland", "wayland-0", "", "GNOME"}, module));
    closers.push_back(std::make_unique<LazyWindowCloser>(SessionFacts{"tty", "", "", ""}, module));
    closers.push_back(
        std::make_unique<LazyWindowCloser>(SessionFacts{"wayland", "kestrune-no-such-compositor", "", "sway"}, module));
    for (const auto& closer : closers) EXPECT_FALSE(closer->canCloseWindows());
    // A module that cannot be loaded closes nothing (and says why: see below).
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath(QStringLiteral("text.so"));
    std::ofstream(notALibrary.toStdString()) << "not a library\n";
    closers.push_back(std::make_unique<LazyWindowCloser>(SessionFacts{"x11", "", ":9999", "XFCE"}, QStringList{notALibrary}));
    const WindowCloser* unloadable = closers.back().get();
    // Closers whose display is gone when they ask.
    closers.push_back(std::make_unique<X11WindowCloser>(":9999"));
    closers.push_back(std::make_unique<WlrootsWindowCloser>("kestrune-no-such-compositor"));
    // No KWin on the session bus, where there is one.
    closers.push_back(std::make_unique<KWinWindowCloser>(":9999"));
    for (const auto& closer : closers) {
        std::optional<WindowCloseReport> answer;
        testing::internal::CaptureStderr();
        closer->closeWindows({{"crx_blgdilankhbcpipclgpdndahbehalgkh"}, {"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"}},
                             WindowsToClose::all,
                             std::chrono::milliseconds(5000), [&](WindowCloseReport report) { answer = std::move(report); });
        const std::string said = testing::internal::GetCapturedStderr();
        if (closer.get() == unloadable) {
            EXPECT_TRUE(said.starts_with("kestrune: cannot close windows: ")) << said;
            EXPECT_NE(said.find(notALibrary.toStdString()), std::string::npos) << said;
        }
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
