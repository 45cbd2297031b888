#pragma once

#include <string>
#include <vector>

namespace kestrune {

// What the command line asks for, decided before Qt starts: a usage error must not
// need a display, and Qt would abort without one.
struct CommandLine {
    // remote: hand `appAction` to the running Kestrune; status: print its status.
    enum class Action { run, help, version, usageError, remote, status };
    Action action = Action::run;
    std::string offending;        // the argument that made it a usage error
    std::string conflict;         // why a known option was refused; empty: the argument is unknown
    bool platformChosen = false;  // -platform given: Qt is told where to draw, so no display check
    std::string appAction;        // for remote: the action's name on the bus
    bool json = false;            // for status: one line of JSON
    bool follow = false;          // for status: a line at each change until Kestrune quits
    std::vector<std::string> qtOptions;  // Qt's own options as given, for an instance started for `remote`
};

// Accepts --help, --version, one of --toggle, --on, --off, --settings and
// --check-for-updates, or --status with --json and --follow, and Qt's own options
// (-platform, -style, -reverse, ...); anything else is a usage error.
CommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace kestrune
