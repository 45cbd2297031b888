// Runs the real redirector against the real desktop services (the systemd user manager,
// desktop entries, MPRIS players) and prints what it asks of them, one line each, with the
// CLOCK_MONOTONIC time, so the end-to-end tests can check order and timing.
//
//   redirect_driver [--player ID] [--inactive] [--play-timeout-ms N]
#include "FakeServices.h"
#include "FakeVersionFeed.h"
#include "core/Keys.h"
#include "core/Preferences.h"
#include "core/Redirector.h"
#include "linux/MprisPlayCommand.h"
#include "linux/QtMainQueue.h"
#include "linux/DesktopEntries.h"
#include "linux/DesktopLauncher.h"
#include "linux/SystemdLaunchMonitor.h"
#include "linux/SystemdUnits.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <ctime>

namespace kestrune {
namespace {

void say(const std::string& line) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%.6f %s\n", static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9, line.c_str());
    std::fflush(stdout);
}

// Passes everything to the real monitor and reports what it sees and ends.
class LoggingLaunchMonitor final : public LaunchMonitor {
public:
    explicit LoggingLaunchMonitor(LaunchMonitor& real) : real_(real) {}

    void observeLaunches(LaunchHandler handler) override {
        real_.observeLaunches([handler = std::move(handler)](const RunningApplication& app) {
            say("launch " + app.handle + " " + app.bundleID.value_or("-"));
            handler(app);
        });
    }
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override {
        auto apps = real_.runningApplications(bundleID);
        say("instances " + std::string(bundleID) + " " + std::to_string(apps.size()));
        return apps;
    }
    void forceTerminate(const RunningApplication& app) override {
        say("terminate " + app.handle);
        real_.forceTerminate(app);
    }

private:
    LaunchMonitor& real_;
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
    void execute(std::string_view script, std::function<void(PlayOutcome)> done) override {
        say("play " + std::string(script));
        real_.execute(script, [done = std::move(done)](PlayOutcome outcome) {
            const char* status = outcome.status == PlayOutcome::Status::success  ? "success"
                                 : outcome.status == PlayOutcome::Status::failed ? "failed"
                                                                                   : "cannot-create";
            say(std::string("play-outcome ") + status + " " +
                (outcome.errorNumber ? std::to_string(*outcome.errorNumber) : std::string("-")));
            done(outcome);
        });
    }

private:
    PlayCommand& real_;
};

class PrintingAlerts final : public Alerts {
public:
    void activateApplication() override {}
    void show(const Alert& alert, Completion completion) override {
        say("alert " + alert.messageText);
        completion(alertFirstButtonReturn + static_cast<int>(alert.buttons.size()) - 1);  // Cancel
    }
};

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    using namespace kestrune;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"player", "Player identifier to select.", "id"},
                       {"inactive", "Turn redirection off."},
                       {"play-timeout-ms", "How long a play call may take.", "ms"}});
    parser.process(app);

    const QDBusConnection bus = QDBusConnection::sessionBus();
    SystemdUnits units(bus);
    SystemdLaunchMonitor systemdLaunches(units);
    DesktopEntries applications;
    DesktopLauncher desktopLauncher(units);
    MprisPlayCommand mpris(bus);
    if (parser.isSet("play-timeout-ms")) mpris.setCallTimeout(std::chrono::milliseconds(parser.value("play-timeout-ms").toInt()));
    LoggingLaunchMonitor launches(systemdLaunches);
    LoggingLauncher launcher(desktopLauncher);
    LoggingPlayCommand play(mpris);
    QtMainQueue queue(&app);
    SteadyClock clock;
    fakes::MemoryDefaults defaults;
    PrintingAlerts alerts;
    fakes::FakeBundle bundle;
    fakes::RecordingSettingsPresenter settings;
    fakes::FakeVersionFeed versionFeed;

    const Platform platform{launches, applications, launcher, defaults, queue, clock, play, alerts, bundle, settings, versionFeed};
    Preferences preferences(defaults, applications);
    preferences.registerDefaults();
    if (parser.isSet("player")) defaults.setString(Keys::playerID, parser.value("player").toStdString());
    if (parser.isSet("inactive")) defaults.setBool(Keys::active, false);

    Redirector redirector(platform);
    redirector.start();
    say("ready");
    return app.exec();
}
