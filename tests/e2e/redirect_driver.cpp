// Runs the real redirector against the real desktop services (the systemd user manager,
// desktop entries, MPRIS players) and prints what it asks of them, one line each, with the
// CLOCK_MONOTONIC time, so the end-to-end tests can check order and timing.
//
//   redirect_driver [--player ID] [--inactive] [--play-timeout-ms N]
#include "FakeServices.h"
#include "core/Keys.h"
#include "core/Preferences.h"
#include "core/Redirector.h"
#include "linux/DesktopLaunches.h"
#include "linux/MprisPlayCommand.h"
#include "linux/QtMainQueue.h"
#include "linux/RoutedWorkspace.h"
#include "linux/SystemdWorkspace.h"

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

// Passes everything to the real workspace and reports the calls that change something.
class LoggingWorkspace final : public Workspace {
public:
    explicit LoggingWorkspace(Workspace& real) : real_(real) {}

    void observeLaunches(LaunchHandler handler) override {
        real_.observeLaunches([handler = std::move(handler)](const RunningApplication& app) {
            say("launch " + app.handle + " " + app.bundleID.value_or("-"));
            handler(app);
        });
    }
    std::vector<RunningApplication> runningApplications() override {
        auto apps = real_.runningApplications();
        for (const auto& app : apps) say("running " + app.handle + " " + app.bundleID.value_or("-"));
        return apps;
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
    std::optional<std::string> urlForApplication(std::string_view bundleID) override {
        return real_.urlForApplication(bundleID);
    }
    std::optional<Icon> iconForApplication(std::string_view url) override { return real_.iconForApplication(url); }
    void openApplication(std::string_view url, std::function<void()> completion) override {
        say("open " + std::string(url));
        real_.openApplication(url, [completion = std::move(completion)] {
            say("open-complete");
            completion();
        });
    }
    void openURL(std::string_view url) override {
        say("open-url " + std::string(url));
        real_.openURL(url);
    }

private:
    Workspace& real_;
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
    int runModal(const Alert& alert) override {
        say("alert " + alert.messageText);
        return alertFirstButtonReturn + static_cast<int>(alert.buttons.size()) - 1;  // Cancel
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
    SystemdWorkspace systemdWorkspace(bus);
    MprisPlayCommand mpris(bus);
    if (parser.isSet("play-timeout-ms")) mpris.setCallTimeout(std::chrono::milliseconds(parser.value("play-timeout-ms").toInt()));
    DesktopLaunches launches(systemdWorkspace);
    RoutedWorkspace routed(systemdWorkspace, launches.monitor());
    LoggingWorkspace workspace(routed);
    LoggingPlayCommand play(mpris);
    QtMainQueue queue(&app);
    SteadyClock clock;
    fakes::MemoryDefaults defaults;
    PrintingAlerts alerts;
    fakes::FakeBundle bundle;
    fakes::RecordingSettingsPresenter settings;

    const Platform platform{workspace, defaults, queue, clock, play, alerts, bundle, settings};
    Preferences preferences(defaults, workspace);
    preferences.registerDefaults();
    if (parser.isSet("player")) defaults.setString(Keys::playerID, parser.value("player").toStdString());
    if (parser.isSet("inactive")) defaults.setBool(Keys::active, false);

    Redirector redirector(platform);
    redirector.start();
    say("ready");
    return app.exec();
}
