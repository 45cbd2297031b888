#pragma once

#include "FinalProgram.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Names as this process would run them: PATH from its environment, flatpak applications
// from the user's and the system installation.
ProgramLookup systemProgramLookup();

// A desktop entry's Exec line as a command line: quoting undone, field codes (%f, %U, …)
// left out, %% made %. None when the line cannot be parsed.
std::optional<std::vector<std::string>> execArguments(std::string_view execLine);

// The file that runs when the desktop entry is started: the final program of its Exec, or,
// when that cannot be known, its TryExec if that is a program rather than a launcher. None
// when the entry is unusable or neither is known.
std::optional<std::string> entryProgram(std::string_view desktopFile, const ProgramLookup& lookup);

}  // namespace kestrune
