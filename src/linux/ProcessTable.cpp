#include "ProcessTable.h"

#include "FinalProgram.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <sstream>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// Takes a name only if all of it is a positive decimal number in range: "4242" gives 4242, while
// "", "self", "12a", "-5" and an overflowing number give none.
std::optional<pid_t> pidOf(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// A small /proc file at once: open, one read, close.
std::string readSmall(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    std::array<char, 4096> buffer{};
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// The target of a /proc link as text: the kernel knows it without asking the file's file system.
std::optional<std::string> readLink(const fs::path& path) {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) == buffer.size()) return std::nullopt;
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

// Whether the path names the program's file, from the attributes its file system has cached.
bool isFile(const fs::path& path, const ProgramFile& program) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &st) != 0) return false;
    return makedev(st.stx_dev_major, st.stx_dev_minor) == program.device && st.stx_ino == program.inode;
}

bool namedAs(const ProgramFile& program, std::string_view path) {
    return path == program.path || std::find(program.links.begin(), program.links.end(), path) != program.links.end();
}

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Glibc before 2.36 has no wrappers; the system calls are there since Linux 5.3 and 5.1.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace

std::optional<ProgramFile> ProgramFile::at(const std::string& path, std::vector<std::string> links) {
    struct stat st {};
    // stat() follows symlinks, so the device and inode are the target's while `path` stays as
    // given. The kernel reports a process's image by its resolved path, so `path` has to be
    // resolved for an image to match.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return ProgramFile{path, st.st_dev, st.st_ino, std::move(links)};
}

ProcessTable::ProcessTable(fs::path procRoot, uid_t user, pid_t self)
    : procRoot_(std::move(procRoot)), user_(user), self_(self) {}

ProcessTable::ProcessTable() : ProcessTable("/proc", ::getuid(), ::getpid()) {}

std::vector<pid_t> ProcessTable::processes() const {
    std::vector<pid_t> pids;
    struct Closer {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, Closer> dir(::opendir(procRoot_.c_str()));
    if (!dir) return pids;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Entries such as "sys" or "self" are no PIDs and drop out here.
        if (const auto pid = pidOf(entry->d_name)) pids.push_back(*pid);
    }
    return pids;
}

std::optional<pid_t> ProcessTable::lastPid() const {
    const std::string text = readSmall(procRoot_ / "sys/kernel/ns_last_pid");
    const auto end = text.find_first_not_of("0123456789");
    return pidOf(std::string_view(text).substr(0, end));
}

std::optional<ProcessTable::Identity> ProcessTable::identity(pid_t pid) const {
    // The second field, the name, may hold spaces and parentheses: fields are counted after it.
    const std::string stat = readSmall(of(pid) / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    std::string field;
    Identity identity;
    if (!(fields >> state >> identity.parent)) return std::nullopt;
    // Fields 5 to 21 come before the start time, field 22; field 9 holds the kernel's flags.
    unsigned long flags = 0;
    for (int i = 5; i < 22 && fields >> field; ++i) {
        if (i == 9) std::from_chars(field.data(), field.data() + field.size(), flags);
    }
    if (!(fields >> identity.startTime)) return std::nullopt;
    constexpr unsigned long exiting = 0x4;  // PF_EXITING, set as the process starts to exit
    identity.ending = state == "Z" || state == "X" || (flags & exiting) != 0;
    return identity;
}

bool ProcessTable::ownedByUser(pid_t pid) const {
    std::istringstream status(readSmall(of(pid) / "status"));
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream ids(line.substr(4));
        uid_t real = 0, effective = 0, saved = 0;
        if (!(ids >> real >> effective >> saved)) return false;
        return real == user_ && effective == user_ && saved == user_;
    }
    return false;
}

ProcessTable::Match ProcessTable::matches(pid_t pid, const ProgramFile& program) const {
    if (pid == self_) return Match::none;
    const auto process = of(pid);
    // The path first: only a process whose image is named like the program has its file looked at.
    const auto image = readLink(process / "exe");
    if (!image) return Match::none;
    if (*image == program.path) return isFile(process / "exe", program) ? Match::image : Match::none;
    const auto interpreter = baseName(*image);
    if (!runsScripts(interpreter)) return Match::none;
    const auto args = commandLine(pid);
    if (args.size() < 2) return Match::none;
    const auto operand = scriptOperand(interpreter, std::vector<std::string>(args.begin() + 1, args.end()));
    if (!operand) return Match::none;
    const std::string& script = args[*operand + 1];
    fs::path file(script);
    if (file.is_relative()) {
        // Relative to its working folder, by name alone: never looked up in it.
        const auto cwd = readLink(process / "cwd");
        if (!cwd) return Match::none;
        file = fs::path(*cwd) / file;
    }
    const auto normal = file.lexically_normal().string();
    return namedAs(program, normal) && isFile(normal, program) ? Match::script : Match::none;
}

ProcessFacts ProcessTable::facts(pid_t pid, Match match, unsigned long long armedAt) const {
    ProcessFacts facts;
    facts.usersOwn = ownedByUser(pid);
    facts.kestrune = pid == self_ || descendsFrom(pid, self_);
    facts.runsProgram = match != Match::none;
    const auto found = identity(pid);
    // A process whose start cannot be read counts as already running. With armedAt 5000, a start
    // at 4999 gives true and one at 5000 false.
    facts.runningAtArm = !found || found->startTime < armedAt;
    return facts;
}

std::vector<pid_t> ProcessTable::running(const ProgramFile& program) const {
    std::vector<pid_t> pids;
    for (const pid_t pid : processes()) {
        if (matches(pid, program) != Match::none && ownedByUser(pid)) pids.push_back(pid);
    }
    return pids;
}

bool ProcessTable::descendsFrom(pid_t pid, pid_t ancestor) const {
    // Ancestor 0 stands for no process, and 1 would claim nearly everything.
    if (ancestor <= 1) return false;
    // The limit ends the walk even if PIDs reused between two readings form a loop. The process
    // itself is not compared, which is why facts() tests for self separately.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        const auto found = identity(pid);
        if (!found) return false;
        if (found->parent == ancestor) return true;
        pid = found->parent;
    }
    return false;
}

std::vector<std::string> ProcessTable::commandLine(pid_t pid) const {
    const std::string text = readSmall(of(pid) / "cmdline");
    std::vector<std::string> args;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::optional<std::string> ProcessTable::unitOf(pid_t pid) const {
    // The unified hierarchy's line, "0::/user.slice/…/app-gnome-com.apple.Music-4242.scope".
    std::istringstream in(readSmall(of(pid) / "cgroup"));
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("0::/")) continue;
        const auto unit = line.substr(line.rfind('/') + 1);
        if (unit.empty()) return std::nullopt;
        return unit;
    }
    return std::nullopt;
}

unsigned long long ProcessTable::ticksNow() {
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto hz = static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK));
    // Multiplying before dividing keeps the fraction: at 100 ticks a second, 12.345 s is 1200 + 34
    // = 1234.
    return static_cast<unsigned long long>(now.tv_sec) * hz + static_cast<unsigned long long>(now.tv_nsec) * hz / 1000000000ULL;
}

int ProcessTable::pin(pid_t pid) { return pidfdOpen(pid); }

bool ProcessTable::end(int pidfd, pid_t pid, bool descendants) const {
    if (!descendants) return pidfdSendSignal(pidfd, SIGKILL) == 0;
    if (pidfdSendSignal(pidfd, SIGSTOP) != 0) return false;
    // A stopped parent starts nothing and keeps its children. Who is whose child comes from
    // one reading of every process; each child is then pinned by a pidfd and checked to be
    // still the parent's before anything is killed.
    std::multimap<pid_t, pid_t> children;
    for (const pid_t other : processes()) {
        // Leaving this process out of the map keeps it from being killed, even when the script
        // started it.
        if (other == self_) continue;
        if (const auto found = identity(other)) children.emplace(found->parent, other);
    }
    std::vector<int> pinned;
    std::vector<pid_t> parents{pid};
    // The limit on held descriptors is tested between parents, so one parent's children may go
    // beyond it.
    while (!parents.empty() && pinned.size() < 4096) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            const pid_t child = it->second;
            const int fd = pidfdOpen(child);
            if (fd < 0) continue;
            const auto now = identity(child);
            // Read after pinning: if the PID changed hands since the listing, the parent no longer
            // agrees. A child left out here is not searched for children of its own.
            if (!now || now->parent != parent || !ownedByUser(child)) {
                ::close(fd);
                continue;
            }
            pinned.push_back(fd);
            parents.push_back(child);
        }
    }
    // The result tells of the pinned process alone; the descendants get their signal whatever it
    // is.
    const bool sent = pidfdSendSignal(pidfd, SIGKILL) == 0;
    for (const int fd : pinned) {
        pidfdSendSignal(fd, SIGKILL);
        ::close(fd);
    }
    return sent;
}

bool ProcessTable::kill(pid_t pid, const ProgramFile& program) const {
    const int pidfd = pin(pid);
    if (pidfd < 0) return false;
    // Checked only after the pin: should the process exit meanwhile, the signal fails instead of
    // reaching a successor with the same PID. Only a script match takes the descendants along.
    const Match match = ownedByUser(pid) ? matches(pid, program) : Match::none;
    const bool sent = match != Match::none && end(pidfd, pid, match == Match::script);
    ::close(pidfd);
    return sent;
}

}  // namespace kestrune
