#pragma once

#include "linux/launches/ProcessTable.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// What else is one Apple Music client's when the process found for it is ended, and what
// never is however it was started.
struct ClientBounds {
    ProgramFile program;  // the file the process was found running (its image or its script)
    // The folder installed for the client alone (see clientInstallFolder), or none.
    std::optional<std::string> installFolder;
    // The mounts an AppImage's runtime made for it (see appImageMounts), and the folder it
    // extracted itself into when it runs without one, read when first asked for: only what is
    // tied to the client needs them, once the process is ended.
    std::function<std::vector<std::string>()> mounts;
    // The unit the process runs in: what it starts stays there, and is not another's.
    std::optional<std::string> unit;
    // Programs of the other installed entries, every URL and file handler among them.
    std::set<std::string, std::less<>> otherPrograms;
    // Whether an application ID is Apple Music's: its units are the client's.
    std::function<bool(std::string_view applicationID)> ownApplication;
};

// The folder the client's program was installed in for it alone, by the file system's layout:
// the package's own folder below /opt or a lib folder (/opt/Cider for /opt/Cider/cider,
// /usr/lib/cider for /usr/lib/cider/Cider), or its folder in nix's store
// (/nix/store/<hash>-cider-2.5.0). Never /opt, /nix/store or a lib folder itself, never a folder
// of executables (/usr/bin, the user's), never a shared one (multiarch, a runtime's), never
// one holding another entry's program, and none for an AppImage, whose folder holds others:
// its mount is its own instead.
std::optional<std::string> clientInstallFolder(std::string_view program, const std::set<std::string, std::less<>>& otherPrograms);

// The mount points of an AppImage runtime's mounts, from a mount table (mountinfo): each
// named `.mount_…` as the runtime names them, and either naming `program` (the AppImage file)
// as its source or holding `image`, the runtime's own image once it has exec'd its app.
std::vector<std::string> appImageMounts(std::string_view mountTable, std::string_view program,
                                        const std::optional<std::string>& image);

// What is known of the client whose process `pid` (found running `program` in `unit`) is
// being ended.
ClientBounds clientBounds(const ProcessTable& table, pid_t pid, const ProgramFile& program, std::optional<std::string> unit,
                          std::set<std::string, std::less<>> otherPrograms,
                          std::function<bool(std::string_view applicationID)> ownApplication);

// What ends with the client: beside what it started, processes of its own program, of its
// install folder or its AppImage's mount, though another process is their parent now, in
// whatever unit they run; never a process that runs another entry's program, nor another one
// in another application's unit, nor what those started.
ProcessTable::Belonging clientBelonging(const ProcessTable& table, ClientBounds bounds);

}  // namespace kestrune
