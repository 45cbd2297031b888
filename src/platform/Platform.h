#pragma once

#include "Alerts.h"
#include "ApplicationCatalogue.h"
#include "ApplicationLauncher.h"
#include "Bundle.h"
#include "LaunchMonitor.h"
#include "Log.h"
#include "MainQueue.h"
#include "PlayCommand.h"
#include "SettingsPresenter.h"
#include "UserDefaults.h"
#include "VersionFeed.h"
#include "WindowCloser.h"
#include "WindowLaunches.h"

namespace kestrune {

// Everything outside the process that the core talks to. The application builds one
// from the real services; tests build one from fakes. Build it with designated
// initializers, so that each service is named where it is handed in.
struct Platform {
    LaunchMonitor& launches;
    ApplicationCatalogue& applications;
    ApplicationLauncher& launcher;
    UserDefaults& defaults;
    MainQueue& queue;
    Clock& clock;
    PlayCommand& play;
    Alerts& alerts;
    Bundle& bundle;
    SettingsPresenter& settings;
    VersionFeed& versionFeed;
    WindowCloser& windows;
    WindowLaunches& windowLaunches;
    Log& log;
};

}  // namespace kestrune
