#include "ProcessTable.h"

#include "FinalProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

bool sameFile(const struct stat& st, const ProgramFile& program) {
    return st.st_dev == program.device && st.st_ino == program.inode;
}

std::optional<pid_t> pidOf(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// The parent PID from /proc/PID/stat, whose second field may hold spaces and parentheses.
std::optional<pid_t> parentOf(const fs::path& process) {
    std::ifstream in(process / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(fields >> state >> parent)) return std::nullopt;
    return parent;
}

std::vector<std::string> commandLine(const fs::path& process) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
}

// Glibc before 2.36 has no wrappers; the system calls are there since Linux 5.3 and 5.1.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace

std::optional<ProgramFile> ProgramFile::at(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    ProgramFile program{path, st.st_dev, st.st_ino, false};
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    program.script = in.read(magic, 2) && magic[0] == '#' && magic[1] == '!';
    return program;
}

ProcessTable::ProcessTable(fs::path procRoot, uid_t user, pid_t self)
    : procRoot_(std::move(procRoot)), user_(user), self_(self) {}

ProcessTable::ProcessTable() : ProcessTable("/proc", ::getuid(), ::getpid()) {}

bool ProcessTable::ownedByUser(const fs::path& process) const {
    // Real, effective and saved user must all be ours: a set-user-ID program the user started
    // belongs to its owner, not to the user.
    std::ifstream in(process / "status");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream ids(line.substr(4));
        uid_t real = 0, effective = 0, saved = 0;
        if (!(ids >> real >> effective >> saved)) return false;
        return real == user_ && effective == user_ && saved == user_;
    }
    return false;
}

bool ProcessTable::runsScript(const fs::path& process, const ProgramFile& program) const {
    std::error_code error;
    const auto image = fs::read_symlink(process / "exe", error);
    if (error || !isInterpreterName(image.filename().string())) return false;
    const auto args = commandLine(process);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || (arg.front() == '-' && arg != "-")) continue;
        // The first operand: the script the interpreter runs, relative to its working directory.
        const fs::path file = arg.front() == '/' ? fs::path(arg) : process / "cwd" / arg;
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 && sameFile(st, program);
    }
    return false;
}

bool ProcessTable::runs(pid_t pid, const ProgramFile& program) const {
    if (pid == self_) return false;
    const auto process = procRoot_ / std::to_string(pid);
    if (!ownedByUser(process)) return false;
    struct stat st {};
    if (::stat((process / "exe").c_str(), &st) == 0 && sameFile(st, program)) return true;
    return program.script && runsScript(process, program);
}

std::vector<pid_t> ProcessTable::running(const ProgramFile& program) const {
    std::vector<pid_t> pids;
    std::error_code error;
    for (fs::directory_iterator it(procRoot_, error), end; !error && it != end; it.increment(error)) {
        const auto pid = pidOf(it->path().filename().native());
        if (pid && runs(*pid, program)) pids.push_back(*pid);
    }
    return pids;
}

bool ProcessTable::kill(pid_t pid, const ProgramFile& program) const {
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) return false;
    const bool sent = runs(pid, program) && pidfdSendSignal(pidfd, SIGKILL) == 0;
    ::close(pidfd);
    return sent;
}

std::optional<std::string> ProcessTable::unitOf(pid_t pid) const {
    // The unified hierarchy's line, "0::/user.slice/…/app-gnome-com.apple.Music-4242.scope".
    std::ifstream in(procRoot_ / std::to_string(pid) / "cgroup");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("0::/")) continue;
        const auto unit = line.substr(line.rfind('/') + 1);
        if (unit.empty()) return std::nullopt;
        return unit;
    }
    return std::nullopt;
}

std::vector<pid_t> ProcessTable::children(pid_t parent) const {
    std::vector<pid_t> pids;
    std::error_code error;
    for (fs::directory_iterator it(procRoot_, error), end; !error && it != end; it.increment(error)) {
        const auto pid = pidOf(it->path().filename().native());
        if (pid && *pid != self_ && parentOf(it->path()) == parent && ownedByUser(it->path())) pids.push_back(*pid);
    }
    return pids;
}

bool ProcessTable::killWithDescendants(pid_t pid, const ProgramFile& program) const {
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) return false;
    if (!runs(pid, program) || pidfdSendSignal(pidfd, SIGSTOP) != 0) {
        ::close(pidfd);
        return false;
    }
    // A stopped parent starts nothing and keeps its children: they are found, each pinned by
    // a pidfd and checked to be still the parent's, before anything is killed.
    std::vector<int> descendants;
    std::vector<pid_t> parents{pid};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const pid_t child : children(parent)) {
            const int fd = pidfdOpen(child);
            if (fd < 0) continue;
            if (parentOf(procRoot_ / std::to_string(child)) != parent) {
                ::close(fd);
                continue;
            }
            descendants.push_back(fd);
            parents.push_back(child);
        }
    }
    const bool sent = pidfdSendSignal(pidfd, SIGKILL) == 0;
    ::close(pidfd);
    for (const int fd : descendants) {
        pidfdSendSignal(fd, SIGKILL);
        ::close(fd);
    }
    return sent;
}

}  // namespace kestrune
