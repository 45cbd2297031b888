// Closes an identity's windows with the closer Kestrune picks for this session, and prints
// what became of them: "closed TITLE", "stayed TITLE", "none found" or "no way", one per line.
//
//   window_close_probe [--x11-class NAME]... [--app-id NAME]... [--wait MILLISECONDS] [--only-new]
//                      [--ready-file PATH] [--stall] [--closer kwin] [--follow [--including-open]]
//                      [--as-kestrune] | --tell
//
// --follow: instead of closing at once, follow the windows that map as Kestrune does while
// redirection is on, with the identity as the one web app installed; each window of it
// seen mapping prints "mapped", is closed as the Redirector closes it (every window of the
// identity), and the probe ends after the first report. --including-open: the windows open
// at the start are told too.
// --closer kwin: close and follow through KWin's scripting whatever the session, as on
// Plasma on Wayland (kwin_x11 serves the same interface).
// --as-kestrune: own Kestrune's name on the session bus first, as Kestrune does (GNOME
// Shell's extension of Kestrune's answers its owner alone).
// --tell: closes nothing, and prints "any yes|no wayland yes|no command TEXT": whether the
// idle Kestrune would say that windows, and the desktop's own, can be closed, and the command
// the General pane would give, as it learns them without the module.
// --only-new: spare the windows open at the request. --stall: also print "stall N ms", the
// longest the main thread went without running its event loop during the request.
// --ready-file: created once the request is under way (for the benchmark, which maps the
// window after that).
#include "linux/windows/KWinWindowCloser.h"
#include "linux/windows/KWinWindowWatch.h"
#include "linux/windows/LazyWindowCloser.h"
#include "linux/windows/WindowClosers.h"
#include "linux/windows/WindowFollower.h"
#include "linux/windows/WindowWatches.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

using namespace kestrune;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    WindowIdentity identity;
    std::chrono::milliseconds wait{2000};
    QString readyFile;
    auto which = WindowsToClose::all;
    bool stall = false;
    bool kwin = false;
    bool follow = false;
    bool includingOpen = false;
    bool asKestrune = false;
    bool tell = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--only-new") {
            which = WindowsToClose::onlyNew;
        } else if (option == "--stall") {
            stall = true;
        } else if (option == "--follow") {
            follow = true;
        } else if (option == "--including-open") {
            includingOpen = true;
        } else if (option == "--as-kestrune") {
            asKestrune = true;
        } else if (option == "--tell") {
            tell = true;
        } else if (i + 1 < argc) {
            const char* value = argv[++i];
            if (option == "--x11-class") identity.x11Classes.emplace_back(value);
            else if (option == "--app-id") identity.waylandAppIds.emplace_back(value);
            else if (option == "--wait") wait = std::chrono::milliseconds(std::atoi(value));
            else if (option == "--ready-file") readyFile = QString::fromLocal8Bit(value);
            else if (option == "--closer") kwin = std::string_view(value) == "kwin";
        }
    }
    // GNOME Shell's extension of Kestrune's answers the owner of Kestrune's name alone.
    if (asKestrune && !QDBusConnection::sessionBus().registerService(QStringLiteral("io.github.kestrune.Kestrune"))) {
        std::printf("not kestrune\n");
        return 1;
    }
    if (tell) {
        // The shell answers on the bus: asked at once, told after a while.
        const LazyWindowCloser lazy(SessionFacts::fromEnvironment(), {});
        QTimer::singleShot(1000, [&lazy] {
            std::printf("any %s wayland %s command %s\n", lazy.canCloseWindows() ? "yes" : "no",
                        lazy.canCloseWaylandWindows() ? "yes" : "no", lazy.turnOnCommand().c_str());
            QCoreApplication::quit();
        });
        return app.exec();
    }
    // A tick every 5 ms: the longest gap between two is the longest stall.
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    ticks.start(5);
    sinceTick.start();
    const auto session = SessionFacts::fromEnvironment();
    const std::unique_ptr<WindowCloser> closer =
        kwin ? std::make_unique<KWinWindowCloser>(session.display)
             : makeWindowCloser(windowSystemOf(session), session.waylandDisplay, session.display);
    const auto print = [&](WindowCloseReport report) {
        if (stall) std::printf("stall %lld ms\n", static_cast<long long>(std::max(longest, sinceTick.elapsed())));
        for (const auto& title : report.closed) std::printf("closed %s\n", title.c_str());
        for (const auto& title : report.stayed) std::printf("stayed %s\n", title.c_str());
        if (report.noWayOnThisDesktop) std::printf("no way\n");
        if (report.noneFound()) std::printf("none found\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    std::unique_ptr<WindowFollower> follower;
    bool closing = false;
    if (follow) {
        auto makeWatch = kwin ? WindowFollower::MakeWatch([](const std::vector<std::string>& names, bool open,
                                                             WindowWatch::SeenHandler seen) -> std::unique_ptr<WindowWatch> {
            return std::make_unique<KWinWindowWatch>(names, open, std::move(seen));
        })
                              : makeWindowWatch(windowSystemOf(session), session.waylandDisplay, session.display);
        follower = std::make_unique<WindowFollower>([identity] { return std::vector<WindowIdentity>{identity}; },
                                                    std::move(makeWatch));
        follower->observeWindowLaunches([&](const WindowIdentity& mapped) {
            std::printf("mapped\n");
            std::fflush(stdout);
            if (std::exchange(closing, true)) return;
            closer->closeWindows(mapped, WindowsToClose::all, wait, print);
        });
        follower->startFollowing(includingOpen);
        if (!follower->watching()) {
            std::printf("no way\n");
            return 0;
        }
    } else {
        closer->closeWindows(identity, which, wait, print);
    }
    if (!readyFile.isEmpty()) {
        // After the closer's first look at the windows, which the event loop runs.
        QTimer::singleShot(200, [readyFile] {
            QFile file(readyFile);
            if (!file.open(QIODevice::WriteOnly)) qWarning("cannot write %s", qPrintable(readyFile));
        });
    }
    return app.exec();
}
