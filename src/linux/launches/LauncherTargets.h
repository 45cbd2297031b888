#pragma once

#include "linux/launches/FinalProgram.h"

#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace kestrune {

// What a process started as a program becomes a moment later, when that program is only a
// launcher: the program a shell script ends by exec'ing, and the "<name>-bin" or nix's
// ".<name>-wrapped" beside a compiled launcher. A look that comes after the exec finds only that program, so it is
// watched too, under the same rule of ownership as the launcher.
class LauncherTargets {
public:
    // `flatpakRoots` are flatpak installations: what their launchers name lies inside a
    // sandbox, so nothing is looked for there.
    explicit LauncherTargets(std::vector<std::string> flatpakRoots);

    // The files `program` (absolute, symlinks resolved) may exec into, none of them itself;
    // `lookup` resolves what a script names. A script's text is read again only when its file
    // changed since the last call: reading it looks like an exec to a watch on it.
    std::vector<std::string> of(const std::string& program, const ProgramLookup& lookup);

private:
    struct Text {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        std::string text;
    };
    const std::string* scriptText(const std::string& program);

    std::vector<std::string> flatpakRoots_;
    std::map<std::string, Text, std::less<>> texts_;
};

}  // namespace kestrune
