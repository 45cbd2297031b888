#pragma once

#include "FakeServices.h"
#include "FakeVersionFeed.h"
#include "FakeWorkspace.h"
#include "ManualScheduler.h"
#include "platform/Platform.h"

namespace kestrune::fakes {

// Every fake in one place, wired into a Platform the code under test takes.
struct FakePlatform {
    FakeWorkspace workspace;
    MemoryDefaults defaults;
    ManualScheduler scheduler;
    ScriptedPlayCommand play{scheduler};
    ScriptedAlerts alerts;
    FakeBundle bundle;
    RecordingSettingsPresenter settings;
    FakeVersionFeed versionFeed;

    Platform platform() { return {workspace, defaults, scheduler, scheduler, play, alerts, bundle, settings, versionFeed}; }
};

}  // namespace kestrune::fakes
