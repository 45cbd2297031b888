#pragma once

#include "Alerts.h"
#include "Bundle.h"
#include "MainQueue.h"
#include "PlayCommand.h"
#include "SettingsPresenter.h"
#include "UserDefaults.h"
#include "VersionFeed.h"
#include "Workspace.h"

namespace kestrune {

// Everything outside the process that the core talks to. The application builds one
// from the real services; tests build one from fakes.
struct Platform {
    Workspace& workspace;
    UserDefaults& defaults;
    MainQueue& queue;
    Clock& clock;
    PlayCommand& play;
    Alerts& alerts;
    Bundle& bundle;
    SettingsPresenter& settings;
    VersionFeed& versionFeed;
};

}  // namespace kestrune
