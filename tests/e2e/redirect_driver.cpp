// Runs the real redirector against the real desktop services (the systemd user manager,
// desktop entries, MPRIS players) and prints what it asks of them, one line each, with the
// CLOCK_MONOTONIC time, so the end-to-end tests can check order and timing.
//
//   redirect_driver [--player ID] [--inactive] [--play-timeout-ms N] [--probe-stalls]
//                   [--windows closed|stayed|no-way|xwayland]
//
// Web apps' windows are followed as they map by the session's real follower.
//
// Windows are closed by the session's real closer, or with --windows by one that answers
// at once as told (the end-to-end sessions have no display; real windows are closed in
// tests/linux/windows).
//
// It owns io.github.kestrune.E2EDriver, whose methods run on its main thread: Ping (a round
// trip that shows the main thread is free), Menu (builds the tray menu's items, as opening
// the menu does), SetActive (turns redirection on or off, as the tray's toggle does) and, with --probe-stalls, LongestStall (the longest the main thread was
// late for a 5 ms timer since the last call, in ms, not counting time spent waiting for a CPU).
#include "FakeServices.h"
#include "FakeVersionFeed.h"
#include "core/InstanceStatus.h"
#include "core/StatusMenu.h"
#include "core/Keys.h"
#include "core/Preferences.h"
#include "core/Redirector.h"
#include "linux/launches/DesktopLaunches.h"
#include "linux/applications/MprisPlayCommand.h"
#include "linux/common/QtMainQueue.h"
#include "linux/applications/DesktopEntryIndex.h"
#include "linux/applications/DesktopLauncher.h"
#include "linux/systemd/SystemdUnits.h"
#include "linux/windows/LazyWindowCloser.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <ctime>
#include <utility>

namespace kestrune {
namespace {

// Written out once the event that said it is handled: a write to the test's pipe wakes its
// reader, which is no part of what the line times.
void say(const std::string& line) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%.6f %s\n", static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9, line.c_str());
    static bool flushing = false;
    if (!QCoreApplication::instance()) {
        std::fflush(stdout);
    } else if (!std::exchange(flushing, true)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                flushing = false;
                std::fflush(stdout);
            },
            Qt::QueuedConnection);
    }
}

// Where a launch runs, as the tests read it: its unit, or "pid:<PID>".
std::string whereItRuns(const RunningApplication& app) {
    if (const auto* unit = app.unit()) return unit->name;
    return "pid:" + std::to_string(app.process()->pid);
}

// Passes everything to the real monitor and reports what it sees and ends.
class LoggingLaunchMonitor final : public LaunchMonitor {
public:
    explicit LoggingLaunchMonitor(LaunchMonitor& real)
        : real_(real),
          coverage_(real.observeCoverage([this] {
              coverageMayHaveChanged();
              sayEntries();
          })),
          entries_(real.observeWatchedEntries([this] { sayEntries(); })) {}

    // "entries <ID>:<packaging>:<coverage> …", sorted, whenever they may have changed.
    void sayEntries() {
        std::vector<std::string> words;
        for (const auto& entry : real_.watchedEntries()) {
            static constexpr const char* packagings[] = {"package", "flatpak", "snap", "appimage", "webapp"};
            static constexpr const char* coverages[] = {"everywhere", "units", "nowhere"};
            words.push_back(entry.desktopID + ":" + packagings[static_cast<int>(entry.packaging)] + ":" +
                            coverages[static_cast<int>(entry.coverage)]);
        }
        std::ranges::sort(words);
        std::string line = "entries";
        for (const auto& word : words) line += " " + word;
        if (line != lastEntries_) say(line);
        lastEntries_ = line;
        // "watch <what --status says of launches>", as the running Kestrune would say it.
        InstanceStatus status;
        describeLaunches(status, real_);
        const std::string watch = "watch " + launchesText(status);
        if (watch != lastWatch_) say(watch);
        lastWatch_ = watch;
    }

    LaunchCoverage coverage() const override { return real_.coverage(); }
    bool unitsWatched() const override { return real_.unitsWatched(); }

    void observeLaunches(LaunchHandler handler) override {
        real_.observeLaunches([handler = std::move(handler)](const RunningApplication& app) {
            say("launch " + whereItRuns(app) + " " + app.id.value_or("-"));
            handler(app);
        });
    }
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override {
        auto apps = real_.runningApplications(bundleID);
        say("instances " + std::string(bundleID) + " " + std::to_string(apps.size()));
        return apps;
    }
    void forceTerminate(const RunningApplication& app) override {
        say("terminate " + whereItRuns(app));
        real_.forceTerminate(app);
    }
    void whenEnded(const RunningApplication& app, std::function<void()> ended) override {
        real_.whenEnded(app, std::move(ended));
    }
    // "end-web-app-process <profile> ended|none".
    void endWebAppProcess(const WindowIdentity& webApp, std::function<void(bool ended)> done) override {
        real_.endWebAppProcess(webApp, [profile = webApp.ownProcessProfile, done = std::move(done)](bool ended) {
            say("end-web-app-process " + profile + (ended ? " ended" : " none"));
            done(ended);
        });
    }

private:
    LaunchMonitor& real_;
    Subscription coverage_;
    Subscription entries_;
    std::string lastEntries_;
    std::string lastWatch_;
};

// Passes everything to the real launcher and reports each open and its completion.
class LoggingLauncher final : public ApplicationLauncher {
public:
    explicit LoggingLauncher(ApplicationLauncher& real) : real_(real) {}

    void openApplication(std::string_view desktopEntry, std::function<void()> completion) override {
        say("open " + std::string(desktopEntry));
        real_.openApplication(desktopEntry, [completion = std::move(completion)] {
            say("open-complete");
            completion();
        });
    }
    void openURL(std::string_view url) override {
        say("open-url " + std::string(url));
        real_.openURL(url);
    }

private:
    ApplicationLauncher& real_;
};

class LoggingPlayCommand final : public PlayCommand {
public:
    explicit LoggingPlayCommand(PlayCommand& real) : real_(real) {}
    void play(std::string_view applicationID, std::function<void(PlayOutcome)> done) override {
        say("play " + std::string(applicationID));
        real_.play(applicationID, [done = std::move(done)](PlayOutcome outcome) {
            const char* name = outcome == PlayOutcome::played          ? "played"
                               : outcome == PlayOutcome::notRunningYet ? "not-running-yet"
                               : outcome == PlayOutcome::notPermitted  ? "not-permitted"
                                                                       : "failed";
            say(std::string("play-outcome ") + name);
            done(outcome);
        });
    }

private:
    PlayCommand& real_;
};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
    return text.empty() ? "-" : text;
}

// Says what it is asked to close and what became of it: "close-windows <X11 classes>
// <Wayland app_ids>", then "windows closed N stayed M" or "windows no-way".
class LoggingWindowCloser final : public WindowCloser {
public:
    explicit LoggingWindowCloser(WindowCloser& real) : real_(real) {}

    bool canCloseWindows() const override { return real_.canCloseWindows(); }
    bool canCloseWaylandWindows() const override { return real_.canCloseWaylandWindows(); }
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override {
        say("close-windows " + joined(identity.x11Classes) + " " + joined(identity.waylandAppIds));
        real_.closeWindows(identity, which, wait, [done = std::move(done)](WindowCloseReport report) {
            if (report.noWayOnThisDesktop)
                say("windows no-way");
            else
                say("windows closed " + std::to_string(report.closed.size()) + " stayed " + std::to_string(report.stayed.size()));
            done(std::move(report));
        });
    }

private:
    WindowCloser& real_;
};

// Answers every request on the next turn of the event loop, as told on the command line.
class AnsweringWindowCloser final : public WindowCloser {
public:
    explicit AnsweringWindowCloser(QString answer) : answer_(std::move(answer)) {}

    bool canCloseWindows() const override { return answer_ != QLatin1String("no-way"); }
    // "xwayland": GNOME on Wayland without Kestrune's extension, where only its Xwayland's
    // windows close; none is found there.
    bool canCloseWaylandWindows() const override { return canCloseWindows() && answer_ != QLatin1String("xwayland"); }
    void closeWindows(const WindowIdentity&, WindowsToClose, std::chrono::milliseconds,
                      std::function<void(WindowCloseReport)> done) override {
        WindowCloseReport report;
        if (answer_ == QLatin1String("closed")) report.closed = {"Apple Music"};
        else if (answer_ == QLatin1String("stayed")) report.stayed = {"Apple Music"};
        else report.noWayOnThisDesktop = true;
        QTimer::singleShot(0, [done = std::move(done), report] { done(report); });
    }

private:
    QString answer_;
};

// Says each web app window the real follower sees mapping ("window-mapped <X11 classes>
// <Wayland app_ids>") and when following starts and stops.
class LoggingWindowLaunches final : public WindowLaunches {
public:
    explicit LoggingWindowLaunches(WindowFollowing& real) : real_(real) {}

    void observeWindowLaunches(MappedHandler handler) override {
        real_.observeWindowLaunches([handler = std::move(handler)](const WindowIdentity& identity) {
            say("window-mapped " + joined(identity.x11Classes) + " " + joined(identity.waylandAppIds));
            handler(identity);
        });
    }
    void startFollowing(bool includingOpen) override {
        real_.startFollowing(includingOpen);
        say(std::string("windows followed ") + (includingOpen ? "open-and-new" : "new") + (real_.watching() ? "" : " unwatched"));
    }
    void stopFollowing() override {
        real_.stopFollowing();
        say("windows not followed");
    }

private:
    WindowFollowing& real_;
};

class PrintingLog final : public Log {
public:
    void write(std::string_view line) override { say("log " + std::string(line)); }
};

class PrintingAlerts final : public Alerts {
public:
    void activateApplication() override {}
    void show(const Alert& alert, Completion completion) override {
        say("alert " + alert.messageText);
        completion(alert.buttons.empty() ? 0 : alert.buttons.size() - 1);  // Cancel
    }
};

class DriverProbe final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.kestrune.E2EDriver")
public:
    DriverProbe(std::function<int()> buildMenu, std::function<void(bool)> setActive, bool probeStalls)
        : buildMenu_(std::move(buildMenu)), setActive_(std::move(setActive)) {
        if (!probeStalls) return;  // a timer would wake the idle driver
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(tickMs);
        connect(&ticks_, &QTimer::timeout, this, [this] {
            const double gap = static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6 - tickMs;
            sinceTick_.restart();
            // Time spent runnable but waiting for a CPU is the machine's load, not a stall of
            // ours: the kernel counts it per thread.
            const double waited = runQueueWaitMs();
            const double late = gap - (waited - waitedBefore_);
            waitedBefore_ = waited;
            // Printed when it happens, so the log shows what the main thread was doing.
            if (late >= reportMs) say("stall " + std::to_string(late) + " " + std::to_string(gap));
            longest_ = std::max(longest_, late);
        });
        waitedBefore_ = runQueueWaitMs();
        sinceTick_.start();
        ticks_.start();
    }

public Q_SLOTS:
    QString Ping() { return QStringLiteral("pong"); }
    int Menu() {
        QElapsedTimer timer;
        timer.start();
        const int items = buildMenu_();
        say("menu " + std::to_string(static_cast<double>(timer.nsecsElapsed()) / 1e6));
        return items;
    }
    double LongestStall() { return std::exchange(longest_, 0.0); }
    void SetActive(bool active) { setActive_(active); }

private:
    static double runQueueWaitMs() {
        std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file) return 0.0;
        unsigned long long running = 0, waiting = 0;
        const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
        std::fclose(file);
        return read == 2 ? static_cast<double>(waiting) / 1e6 : 0.0;
    }

    static constexpr int tickMs = 5;
    static constexpr double reportMs = 10.0;
    std::function<int()> buildMenu_;
    std::function<void(bool)> setActive_;
    QTimer ticks_;
    QElapsedTimer sinceTick_;
    double longest_ = 0.0;
    double waitedBefore_ = 0.0;
};

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    using namespace kestrune;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"player", "Player identifier to select.", "id"},
                       {"inactive", "Turn redirection off."},
                       {"probe-stalls", "Measure how late the main thread runs a 5 ms timer."},
                       {"play-timeout-ms", "How long a play call may take.", "ms"},
                       {"windows", "Answer every window close at once: closed, stayed, no-way or xwayland.", "answer"}});
    parser.process(app);

    const QDBusConnection bus = QDBusConnection::sessionBus();
    SystemdUnits units(bus);
    DesktopEntryIndex applications;
    MprisPlayCommand mpris(bus);
    if (parser.isSet("play-timeout-ms")) mpris.setCallTimeout(std::chrono::milliseconds(parser.value("play-timeout-ms").toInt()));
    DesktopLauncher desktopLauncher(units, mpris);
    // The session's window follower comes from the module, as in Kestrune.
    DesktopLaunches desktopLaunches(units, applications, SessionFacts::fromEnvironment(),
                                    LazyWindowCloser::modulePaths(QStringLiteral(KESTRUNE_MODULE_FOLDER)));
    LoggingLaunchMonitor launches(desktopLaunches.monitor());
    LoggingLauncher launcher(desktopLauncher);
    LoggingPlayCommand play(mpris);
    QtMainQueue queue(&app);
    SteadyClock clock;
    fakes::MemoryDefaults defaults;
    PrintingAlerts alerts;
    fakes::FakeBundle bundle;
    fakes::RecordingSettingsPresenter settings;
    fakes::FakeVersionFeed versionFeed;
    std::unique_ptr<WindowCloser> realWindows;
    if (parser.isSet("windows")) {
        realWindows = std::make_unique<AnsweringWindowCloser>(parser.value("windows"));
    } else {
        realWindows = std::make_unique<LazyWindowCloser>(
            SessionFacts::fromEnvironment(), LazyWindowCloser::modulePaths(QStringLiteral(KESTRUNE_MODULE_FOLDER)));
    }
    LoggingWindowCloser windows(*realWindows);
    LoggingWindowLaunches windowLaunches(desktopLaunches.windowLaunches());
    PrintingLog log;

    const Platform platform{.launches = launches,
                            .applications = applications,
                            .launcher = launcher,
                            .defaults = defaults,
                            .queue = queue,
                            .clock = clock,
                            .play = play,
                            .alerts = alerts,
                            .bundle = bundle,
                            .settings = settings,
                            .versionFeed = versionFeed,
                            .windows = windows,
                            .windowLaunches = windowLaunches,
                            .log = log};
    Preferences preferences(defaults, applications);
    preferences.registerDefaults();
    if (parser.isSet("player")) defaults.setString(Keys::playerID, parser.value("player").toStdString());
    if (parser.isSet("inactive")) defaults.setBool(Keys::active, false);

    Redirector redirector(platform);
    redirector.start();

    DriverProbe probe(
        [&] { return static_cast<int>(StatusMenu(preferences, applications, bundle).items().size()); },
        [&](bool active) { preferences.setActive(active); }, parser.isSet("probe-stalls"));
    QDBusConnection probeBus = bus;
    if (!probeBus.registerObject(QStringLiteral("/driver"), &probe, QDBusConnection::ExportAllSlots) ||
        !probeBus.registerService(QStringLiteral("io.github.kestrune.E2EDriver"))) {
        say("probe-unavailable");
    }
    // Which launches can be seen: said at start and after every change of the entries.
    const auto coverage = [&launches] {
        switch (launches.coverage()) {
            case LaunchCoverage::everywhere: say("coverage everywhere"); break;
            case LaunchCoverage::unitsOnly: say("coverage unitsOnly"); break;
            case LaunchCoverage::nowhere: say("coverage nowhere"); break;
        }
    };
    coverage();
    launches.sayEntries();
    const Subscription entriesChanged = applications.observeChanges(coverage);
    say("ready");
    return app.exec();
}

#include "redirect_driver.moc"
