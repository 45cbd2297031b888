#pragma once

#include "CommandLine.h"

namespace kestrune {

// --toggle, --on, --off, --settings, --check-for-updates and --status: answered by talking
// to the running Kestrune over the session bus, with no display and no tray here. Returns
// the exit status: 0, 1 for an error (one line on stderr), 3 when --status finds no Kestrune.
int runRemoteCommand(const CommandLine& commandLine, int argc, char** argv);

}  // namespace kestrune
