#pragma once

#include "core/ProgramAttribution.h"
#include "linux/launches/ProcessRef.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// A program file as processes are matched against it: the very file (device and inode, so
// a path replaced later is a different file) and the names it goes by.
struct ProgramFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> links;  // symlinks that lead to it, as a script's command line may name it
    // Its size and last change: with device and inode they tell this file from another given
    // the inode once this one is freed.
    off_t size = 0;
    timespec modified{};
    // The file no longer at its path (an upgrade renamed another over it, or it was removed),
    // still run by what started before: matched by all of the above.
    bool former = false;
    // Clock ticks after boot since which the watch has known what file the path holds (0: not
    // a watch's). A process that started before then and runs a deleted file of the path may
    // run the one an upgrade replaced while nobody watched.
    unsigned long long knownSince = 0;

    FileId id() const { return {static_cast<std::uint64_t>(device), static_cast<std::uint64_t>(inode)}; }

    // None when the path is not a regular file now. Only its attributes are read: opening it
    // would look like an exec to a watch on it.
    static std::optional<ProgramFile> at(const std::string& path, std::vector<std::string> links = {});
};

// The processes of one user, read from /proc. Nothing here follows a process's files into
// their file systems beyond cached attributes, so a stalled mount (FUSE, NFS) holding one
// cannot hold the caller.
class ProcessTable {
public:
    enum class Match { none, image, script };
    // With the PID, the start time (clock ticks after boot) names one process: a reused PID is another.
    struct Identity {
        pid_t parent = 0;
        unsigned long long startTime = 0;
        // It has begun to exit, or is a zombie: what /proc still shows of it (its cgroup
        // above all) no longer tells what it was.
        bool ending = false;
        bool stopped = false;  // by a signal, or traced
        long threads = 0;
    };

    // `procRoot` is where /proc is mounted; `user` whose processes count; `self` is never
    // matched, nor what it started (0: no such process).
    ProcessTable(std::filesystem::path procRoot, uid_t user, pid_t self);
    // This process's view: /proc, its real user, itself excluded.
    ProcessTable();

    // Every process now, in one reading of the folder.
    std::vector<pid_t> processes() const;
    // The last PID handed out in this PID namespace, or none when the kernel does not say.
    std::optional<pid_t> lastPid() const;
    // Whether the ID is a process's rather than one of its other threads' (which /proc also
    // answers to, without listing them).
    static bool leadsProcess(pid_t pid);
    std::optional<Identity> identity(pid_t pid) const;
    // Real, effective and saved user are all the table's user: a set-user-ID program the user
    // started belongs to its owner.
    bool ownedByUser(pid_t pid) const;
    // How the process runs `program`: as its image, by its identity whatever path ran it (a
    // hard link elsewhere), or as the script a shell, interpreter or the dynamic loader was
    // given by one of the program's names (whatever its first line says). A deleted image is
    // the program's when it is a former file of it, or a deleted file of its path, on its file
    // system and in this mount namespace, run since before the watch knew the path. A process
    // whose image cannot be read (in firejail's sandbox) runs it when it is beyond doubt the
    // program firejail was asked to run (see sandboxed).
    Match matches(pid_t pid, const ProgramFile& program) const;
    // The first of `programs` the process runs, and how; its files are read once for all.
    std::optional<std::pair<std::size_t, Match>> whichRuns(pid_t pid, std::span<const ProgramFile> programs) const;
    // What the attribution rule needs to know of a process, as `identity` was read of it, and
    // of how it runs the program. Whether it is in an application unit is left to the caller.
    ProcessFacts facts(pid_t pid, const Identity& identity, Match match) const;
    // The user's processes that run `program` either way.
    std::vector<pid_t> running(const ProgramFile& program) const;
    // Whether `ancestor` is the process's parent, or its parent's, and so on.
    bool descendsFrom(pid_t pid, pid_t ancestor) const;
    std::vector<std::string> commandLine(pid_t pid) const;
    // Whether the process sees the files this process sees: a path it names is the same file.
    bool sharesMountNamespace(pid_t pid) const;
    // The systemd unit the process runs in (the last part of its cgroup), or none.
    std::optional<std::string> unitOf(pid_t pid) const;
    pid_t self() const { return self_; }
    // Clock ticks since boot now, on the scale of Identity::startTime.
    static unsigned long long ticksNow();

    // The process of `pid` that started at `startTime`, pinned: none when it is gone, another
    // process has the PID now, or it has begun to exit. Its start time is read once the pidfd
    // is taken, which is then verified: the pidfd is that process's, and what was read of its
    // PID since `startTime` was read is its own.
    std::optional<ProcessRef> pin(pid_t pid, unsigned long long startTime) const;
    // Stops the pinned process (SIGSTOP); false when it is gone.
    static bool stop(const ProcessRef& process);
    // What ends with a process besides what it started. Either may be empty.
    struct Belonging {
        // The process is the client's though it was not started by it, or no longer has it
        // for a parent: double-forked away, or left by a launcher that quit.
        std::function<bool(pid_t)> tied;
        // The process belongs to another application: never ended, nor anything it started.
        std::function<bool(pid_t)> spared;
    };
    // A process found to belong, as one reading of /proc showed it.
    struct Member {
        pid_t pid = 0;
        unsigned long long startTime = 0;
    };
    // From one reading of /proc: every process of the user that `root` started, however deep,
    // and every one tied to it with what those started; never a spared one nor below it,
    // nor Kestrune and what it started. `root` itself is not listed; 0 for none (it is gone).
    std::vector<Member> belongingTo(pid_t root, const Belonging& belonging) const;
    // Ends the pinned process with SIGKILL and what belongs to it: first stops it so that it
    // starts nothing more, then pins, checks again and stops each one, and kills them all.
    // What is tied to it ends even when it is gone. False when nothing was sent.
    bool end(const ProcessRef& process, const Belonging& belonging = {}) const;
    // The path of the process's image, or none.
    std::optional<std::string> image(pid_t pid) const;
    // A mount table opened now and read later: the open file holds its mount namespace, so it
    // reads the same once the process has ended.
    class MountTableFile {
    public:
        // The table as it is now; empty when it could not be opened.
        std::string read() const;

    private:
        friend class ProcessTable;
        std::shared_ptr<const int> fd_;
    };
    // The mount table as the process sees it (that of /proc/self when it is gone).
    MountTableFile openMountTable(pid_t pid) const;

private:
    // How long a stop is waited for.
    struct StopWait {
        std::chrono::steady_clock::time_point spinUntil;
        unsigned long long deadline = 0;  // clock ticks after boot
        static StopWait fromNow();
    };
    // Waits a little while at most for the process sent SIGSTOP to have stopped; what it
    // shows then, or none once it is gone.
    std::optional<Identity> untilStopped(pid_t pid, const StopWait& wait) const;
    // The same for each of them, within one wait.
    void untilStopped(const std::vector<pid_t>& pids) const;
    // The process's children as the kernel lists them for each of its threads; none where
    // it keeps no such list. `stopped` is what it showed once stopped: one thread, one list.
    std::optional<std::vector<pid_t>> childrenOf(pid_t pid, const std::optional<Identity>& stopped) const;
    // Pins `pid`, checks it again (its parent or start time as read, its owner, that it is
    // not spared) and stops it, then checks once more; true when it is now in `pinned`.
    bool pinMember(pid_t pid, std::optional<pid_t> parent, std::optional<unsigned long long> startTime,
                   const Belonging& belonging, std::vector<ProcessRef>& pinned) const;
    // The deleted file the process runs (its statx'd attributes given) as the watched path's
    // file that an upgrade replaced before the watch knew it.
    std::optional<std::size_t> replacedUnseen(pid_t pid, dev_t device, std::string_view path,
                                              std::span<const ProgramFile> programs) const;
    // A process whose image the user cannot read, as firejail's sandbox makes it: the program
    // the sandbox was started for, when it is one of `programs`.
    std::optional<std::size_t> sandboxed(pid_t pid, std::span<const ProgramFile> programs) const;
    // The process's name (its stat's second field), or none.
    std::optional<std::string> nameOf(pid_t pid) const;
    // The path of one of the process's files (a string: a std::filesystem::path splits itself up).
    std::string of(pid_t pid, std::string_view file) const;

    std::filesystem::path procRoot_;
    uid_t user_;
    pid_t self_;
    std::optional<unsigned long long> selfStart_;  // as read when the table was made
    // ns_last_pid, opened once: read again from its start it tells the value of now. Shared by copies.
    mutable std::shared_ptr<const int> lastPidFile_;
};

}  // namespace kestrune
