#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Why a process is, or is not, taken for Apple Music.
enum class Attribution {
    // Apple Music beyond doubt: it may be ended.
    inAppleMusicUnit,
    programAlone,
    entryArguments,
    // Never ended.
    otherUser,
    kestrune,
    otherProgram,
    runningAtArm,
    sharedProgram,
};

// Only these allow ending the process.
bool isAppleMusic(Attribution attribution);

// What is known of one process of the user's session.
struct ProcessFacts {
    bool usersOwn = false;          // real, effective and saved user are all the user's
    bool kestrune = false;          // Kestrune itself, or started by it (the player and its descendants)
    bool inAppleMusicUnit = false;  // inside an application unit of Apple Music
    bool runsProgram = false;       // its image, or the script it runs, is Apple Music's program
    bool runningAtArm = false;      // it already ran when the watch was armed or re-armed
    std::vector<std::string> arguments;
    std::optional<std::vector<std::string>> parentArguments;  // none when the parent cannot be read
    std::vector<std::vector<std::string>> siblingArguments;   // the parent's other children
};

// The program Apple Music's entry finally runs.
struct AppleMusicProgram {
    bool alone = false;  // see programOwnership
    // Arguments only Apple Music's entry gives a shared program (a web app's URL, a profile);
    // empty when it gives none, and then no process of a shared program is Apple Music.
    std::vector<std::string> entryArguments;
};

// The one rule by which a process is taken for Apple Music: it runs in Apple Music's unit,
// or runs a program that belongs to Apple Music alone, or is a new process of a shared
// program whose command line carries the entry's own arguments while its parent's and its
// siblings' do not. Never the user's other processes, never another user's, never Kestrune
// or what it started.
Attribution attribute(const ProcessFacts& process, const AppleMusicProgram& program);

// Why a program does not belong to Apple Music alone, or `alone`.
enum class Ownership { alone, kernelFile, kestrune, otherEntry, sharedKind };

// What else on this system runs programs: every path is absolute, with symlinks resolved.
struct ProgramUses {
    // Programs and TryExec of the other installed entries: among them every URL and MIME
    // handler and the chosen player.
    std::set<std::string, std::less<>> otherEntries;
    std::string kestrune;                             // Kestrune's own binary
};

// Whether the final program of Apple Music's entry, named by `names` (the file and every
// symlink that led to it), belongs to Apple Music alone.
Ownership programOwnership(std::string_view program, const std::vector<std::string>& names, const ProgramUses& uses);

}  // namespace kestrune
