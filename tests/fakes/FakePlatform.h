#pragma once

#include "FakeApplicationCatalogue.h"
#include "FakeApplicationLauncher.h"
#include "FakeLaunchMonitor.h"
#include "FakeServices.h"
#include "FakeVersionFeed.h"
#include "FakeWindowCloser.h"
#include "FakeWindowLaunches.h"
#include "ManualScheduler.h"
#include "platform/Platform.h"

namespace kestrune::fakes {

// Every fake in one place, wired into a Platform the code under test takes. An opened
// application that is installed runs once its open completes.
struct FakePlatform {
    FakeLaunchMonitor launches;
    FakeApplicationCatalogue applications;
    FakeApplicationLauncher launcher;
    MemoryDefaults defaults;
    ManualScheduler scheduler;
    ScriptedPlayCommand play{scheduler};
    ScriptedAlerts alerts;
    FakeBundle bundle;
    RecordingSettingsPresenter settings;
    FakeVersionFeed versionFeed;
    FakeWindowCloser windows;
    FakeWindowLaunches windowLaunches;
    RecordingLog log;

    FakePlatform() {
        launcher.onOpened = [this](const std::string& entry) {
            if (const auto id = applications.bundleIDFor(entry); id && !launches.isRunning(*id))
                launches.startWithoutNotice(*id);
        };
    }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    Platform platform() { return platform(bundle); }

    // The same fakes with a real bundle, for tests of translated text.
    Platform platform(Bundle& bundleInUse) {
        return {.launches = launches,
                .applications = applications,
                .launcher = launcher,
                .defaults = defaults,
                .queue = scheduler,
                .clock = scheduler,
                .play = play,
                .alerts = alerts,
                .bundle = bundleInUse,
                .settings = settings,
                .versionFeed = versionFeed,
                .windows = windows,
                .windowLaunches = windowLaunches,
                .log = log};
    }
};

}  // namespace kestrune::fakes
