#pragma once

#include <optional>
#include <string_view>

namespace kestrune {

// Kinds of program that many applications, or the user directly, run: that a process runs
// one tells nothing about which application started it.
enum class SharedKind {
    browser,
    terminal,
    multiplexer,
    editor,
    mediaPlayer,
    shell,
    interpreter,
    launcher,
    compatibilityLayer,
    multiCall,
    systemTool,  // the small programs of coreutils and the like: `sleep`, `cat`, `tail` …
};

// The kind of a program file's name, or none for a program of its own. Versioned names
// (python3.12) and channel suffixes (google-chrome-stable, firefox-esr) count as their family.
std::optional<SharedKind> sharedKindOf(std::string_view fileName);

bool isShellName(std::string_view fileName);
// A script interpreter other than a shell: python3, perl, node …
bool isInterpreterName(std::string_view fileName);

// Whether an absolute path lies in a kernel file system (/proc, /dev, /sys), whose files name
// other processes' programs or devices rather than a program of their own.
bool isKernelPath(std::string_view absolutePath);

}  // namespace kestrune
