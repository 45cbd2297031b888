#pragma once

#include <string>

namespace kestrune {

// What the command line asks for, decided before Qt starts: a usage error must not
// need a display, and Qt would abort without one.
struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    std::string offending;        // the argument that made it a usage error
    bool platformChosen = false;  // -platform given: Qt is told where to draw, so no display check
};

// Accepts --help, --version and Qt's own options (-platform, -style, -reverse, ...);
// anything else is a usage error.
CommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace kestrune
