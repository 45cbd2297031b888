#pragma once

#include "linux/launches/ProcessTable.h"

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace kestrune {

// Whether the process runs GNOME Web's web app of the profile folder `profile` (as its entry's
// Exec gives it): its command line asks for the application mode and names that very folder
// (`--profile=DIR` or `--profile DIR`, a trailing slash aside). The browser's own process
// names neither, and another web app another folder.
bool runsWebApp(const ProcessTable& table, pid_t pid, std::string_view profile);

// The user's processes, Kestrune and what it started aside, that run that web app.
std::vector<pid_t> webAppProcesses(const ProcessTable& table, std::string_view profile);

}  // namespace kestrune
