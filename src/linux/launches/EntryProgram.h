#pragma once

#include "core/ProgramAttribution.h"
#include "linux/launches/FinalProgram.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// A regular file reached from a path the way the kernel reaches it, and every symlink
// followed on the way (absolute paths, in order).
struct ResolvedFile {
    std::string path;
    std::vector<std::string> links;
};

// None when no regular file is there, or when the way passes through /proc, /dev or /sys.
// With `root` the path is one inside a flatpak deployment: "/app" is `root`, and a way that
// would leave it (a symlink out of it, `..` above it) finds nothing.
std::optional<ResolvedFile> resolveFile(std::string_view path, const std::optional<std::string>& root = std::nullopt);

// Symlinks followed to reach each file found, by the file's path.
using FollowedLinks = std::map<std::string, std::vector<std::string>, std::less<>>;

// The user's and the system's flatpak installations, symlinks resolved.
std::vector<std::string> flatpakFolders();

// Names as this process would run them: PATH from its environment unless the command line
// sets one, flatpak applications from the user's and the system installation, each
// confined to its deployment. `links`, when given, learns every symlink followed.
ProgramLookup systemProgramLookup(FollowedLinks* links = nullptr);

// The file that runs when the desktop entry is started: the final program of its Exec, or,
// when that cannot be known, its TryExec if that is a program rather than a launcher. None
// when the entry is unusable or neither is known.
std::optional<std::string> entryProgram(std::string_view desktopFile, const ProgramLookup& lookup);

// Every program file an entry names: the first word of its Exec, the program it finally
// runs, and its TryExec; and when what its Exec finally runs cannot be known, what it may
// name. Nothing when the file is no desktop entry.
struct NamedPrograms {
    std::vector<std::string> programs;
    std::optional<OpaqueCommand> unresolved;
};
NamedPrograms programsNamedBy(std::string_view desktopFile, const ProgramLookup& lookup);

// The identity of the file at `path`, symlinks followed; none for a kernel file's path.
std::optional<FileId> fileIdentity(const std::string& path);

}  // namespace kestrune
