#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Why a process is, or is not, taken for Apple Music.
enum class Attribution {
    // Apple Music beyond doubt: it may be ended, with what it started.
    inAppleMusicUnit,
    ownProgram,             // runs Apple Music's own program, in no application's unit
    ownProgramInOtherUnit,  // the same in another application's unit (a terminal's, a dock's):
                            // the process is Apple Music, the unit stays that application's
    // Never ended.
    otherUser,
    kestrune,
    otherProgram,
};

// Only these allow ending the process.
bool isAppleMusic(Attribution attribution);

// What is known of one process of the user's session.
struct ProcessFacts {
    bool usersOwn = false;          // real, effective and saved user are all the user's
    bool kestrune = false;          // Kestrune itself, or started by it (the player and its descendants)
    bool inAppleMusicUnit = false;  // inside an application unit of Apple Music
    bool inOtherApplicationUnit = false;  // inside another application's unit
    // Its image, or the script it runs, is Apple Music's own program: a file no other
    // installed entry runs or may run (see programOwnership), matched by identity.
    bool runsProgram = false;
};

// The one rule by which a process is taken for Apple Music: it runs in Apple Music's unit,
// or runs Apple Music's own program, in whatever unit. Never another user's process, never
// Kestrune or what it started, and in another application's unit nothing but that program.
Attribution attribute(const ProcessFacts& process);

// A file as the kernel knows it, the same under every name (a hard link is the same file).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
    friend bool operator<(const FileId& a, const FileId& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
};

// A file's identity, symlinks followed; none when there is no such file. Only attributes are read.
using IdentifyFile = std::function<std::optional<FileId>(const std::string& path)>;

// What another entry runs when its Exec cannot be resolved to the program(s) it finally runs
// (`sh -c "cd DIR && exec ./player"`, a launcher that names nothing): the words of its text
// that may name a file.
struct OpaqueCommand {
    std::vector<std::string> words;
    std::vector<std::string> folders;  // where it starts (its Path, else the home folder)
    bool anyFile = false;              // the shell computes a program's name: it may run any file
};

// `text` is the Exec line, TryExec and Path of the entry; `home` replaces ~ and $HOME.
OpaqueCommand opaqueCommand(std::string_view text, std::string_view home);

// The final program of Apple Music's entry: the file, its path and every symlink that led to it.
struct NamedProgram {
    std::string path;
    FileId file;
    std::vector<std::string> links;
};

// Whether the opaque command may run the program: it names the program's file name (`./player`,
// `player`, a link's name), a file of the program's identity, or the program's folder (what it
// runs there is unknown), or the shell computes a name. Relative words are taken from every
// folder it names and from where it starts.
bool mayRun(const OpaqueCommand& command, const NamedProgram& program, const IdentifyFile& identify);

// Why a program does not belong to Apple Music alone, or `alone`.
enum class Ownership { alone, kernelFile, kestrune, otherEntry, unresolvedEntry, sharedKind };

// What else on this system runs programs.
struct ProgramUses {
    // Programs and TryExec of the other installed entries: among them every URL and MIME
    // handler and the chosen player. Compared by identity: a hard link elsewhere is the same.
    std::set<FileId> otherEntries;
    std::optional<FileId> kestrune;  // Kestrune's own binary
    // The other entries whose Exec cannot be resolved.
    std::vector<OpaqueCommand> unresolved;
};

// Whether the final program of Apple Music's entry belongs to Apple Music alone. `identify`
// looks up what unresolved entries name.
Ownership programOwnership(const NamedProgram& program, const ProgramUses& uses, const IdentifyFile& identify);

}  // namespace kestrune
