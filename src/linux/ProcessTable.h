#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// A program file as processes are matched against it: the very file (device and inode, so
// a path replaced later is a different file), and whether it is a script.
struct ProgramFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    bool script = false;  // starts with #!: it runs as an interpreter given its path

    // None when the path is not a regular file now.
    static std::optional<ProgramFile> at(const std::string& path);
};

// The processes of one user, read from /proc.
class ProcessTable {
public:
    // `procRoot` is where /proc is mounted; `user` whose processes count; `self` is never listed.
    ProcessTable(std::filesystem::path procRoot, uid_t user, pid_t self);
    // This process's view: /proc, its real user, itself excluded.
    ProcessTable();

    // The user's processes running `program`: its image is that file, or, for a script, an
    // interpreter runs it (the script is the first operand of a shell or interpreter).
    std::vector<pid_t> running(const ProgramFile& program) const;
    bool runs(pid_t pid, const ProgramFile& program) const;

    // The systemd unit the process runs in (the last part of its cgroup), or none.
    std::optional<std::string> unitOf(pid_t pid) const;

    // Ends `pid` with SIGKILL through a pidfd, after checking again, through that pidfd's
    // process, that it still runs `program`: a PID reused meanwhile is never hit. False when
    // nothing was sent.
    bool kill(pid_t pid, const ProgramFile& program) const;
    // The same for a script, and then every process of the user it started, however deep:
    // the script is stopped first so that it starts nothing more meanwhile.
    bool killWithDescendants(pid_t pid, const ProgramFile& program) const;

private:
    bool ownedByUser(const std::filesystem::path& process) const;
    std::vector<pid_t> children(pid_t parent) const;
    bool runsScript(const std::filesystem::path& process, const ProgramFile& program) const;

    std::filesystem::path procRoot_;
    uid_t user_;
    pid_t self_;
};

}  // namespace kestrune
