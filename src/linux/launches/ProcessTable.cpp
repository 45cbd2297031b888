#include "ProcessTable.h"

#include "linux/launches/FinalProgram.h"
#include "linux/launches/ProcFields.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <map>
#include <set>
#include <memory>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

std::optional<pid_t> pidOf(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// A small /proc file at once: open, read, close. These files come whole in one read that
// leaves room to spare.
std::string readSmall(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    std::array<char, 4096> buffer;  // filled by read()
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < buffer.size()) break;
    }
    ::close(fd);
    return text;
}

// What is left of an open /proc file, which may be longer than one read gives (mountinfo
// comes a few lines at a time).
std::string readAll(int fd) {
    std::string text;
    std::array<char, 4096> buffer;  // filled by read()
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0 && text.size() < (1u << 22);) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

// The target of a /proc link as text: the kernel knows it without asking the file's file system.
// `deleted`, when given, tells whether the kernel marked the file as removed from its path.
std::optional<std::string> readLink(const std::string& path, bool* deleted = nullptr) {
    std::array<char, 4096> buffer;  // filled by readlink()
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) == buffer.size()) return std::nullopt;
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    constexpr std::string_view marked = " (deleted)";
    const bool removed = target.ends_with(marked);
    if (removed) target.resize(target.size() - marked.size());
    if (deleted) *deleted = removed;
    return target;
}

bool sameTime(const statx_timestamp& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether the path names the program's file, from the attributes its file system has cached.
bool isFile(const std::string& path, const ProgramFile& program) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &st) != 0) return false;
    return makedev(st.stx_dev_major, st.stx_dev_minor) == program.device && st.stx_ino == program.inode;
}

bool namedAs(const ProgramFile& program, std::string_view path) {
    return path == program.path || std::find(program.links.begin(), program.links.end(), path) != program.links.end();
}

}  // namespace

std::string ProcessTable::of(pid_t pid, std::string_view file) const {
    std::array<char, 16> number;  // filled by to_chars
    const auto end = std::to_chars(number.data(), number.data() + number.size(), pid).ptr;
    std::string path = procRoot_.native();
    path += '/';
    path.append(number.data(), end);
    path += '/';
    path += file;
    return path;
}

std::optional<ProgramFile> ProgramFile::at(const std::string& path, std::vector<std::string> links) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return ProgramFile{path, st.st_dev, st.st_ino, std::move(links), st.st_size, st.st_mtim};
}

ProcessTable::ProcessTable(fs::path procRoot, uid_t user, pid_t self)
    : procRoot_(std::move(procRoot)), user_(user), self_(self) {
    if (const auto own = self_ > 0 ? identity(self_) : std::nullopt) selfStart_ = own->startTime;
}

ProcessTable::ProcessTable() : ProcessTable("/proc", ::getuid(), ::getpid()) {}

std::vector<pid_t> ProcessTable::processes() const {
    std::vector<pid_t> pids;
    struct Closer {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, Closer> dir(::opendir(procRoot_.c_str()));
    if (!dir) return pids;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const auto pid = pidOf(entry->d_name)) pids.push_back(*pid);
    }
    return pids;
}

std::optional<pid_t> ProcessTable::lastPid() const {
    if (!lastPidFile_) {
        const int fd = ::open((procRoot_ / "sys/kernel/ns_last_pid").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        lastPidFile_ = std::shared_ptr<const int>(new int(fd), [](const int* file) {
            ::close(*file);
            delete file;
        });
    }
    std::array<char, 32> buffer{};
    const ssize_t n = ::pread(*lastPidFile_, buffer.data(), buffer.size(), 0);
    if (n <= 0) return std::nullopt;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(n));
    return pidOf(text.substr(0, text.find_first_not_of("0123456789")));
}

bool ProcessTable::leadsProcess(pid_t pid) {
    // Only a process's own ID gets a pidfd; another thread's is refused as invalid.
    if (ProcessRef::open(pid, 0)) return true;
    return errno != EINVAL && errno != ENOENT;  // ENOENT since Linux 6.9
}

std::optional<ProcessTable::Identity> ProcessTable::identity(pid_t pid) const {
    // The second field, the name, may hold spaces and parentheses: fields are counted after it.
    // Read at every look for every new process: split by hand.
    const std::string stat = readSmall(of(pid, "stat"));
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Fields 3 (the state) to 22 (the start time), after the name.
    std::array<std::string_view, 20> fields;
    std::string_view rest = std::string_view(stat).substr(close + 1);
    for (auto& field : fields) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(start);
        const auto end = std::min(rest.find(' '), rest.size());
        field = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    const auto number = [](std::string_view text, auto& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    Identity identity;
    unsigned long flags = 0;  // field 9
    if (!number(fields[1], identity.parent) || !number(fields[6], flags) || !number(fields[17], identity.threads) ||
        !number(fields[19], identity.startTime)) {
        return std::nullopt;
    }
    constexpr unsigned long exiting = 0x4;  // PF_EXITING, set as the process starts to exit
    identity.ending = fields[0] == "Z" || fields[0] == "X" || (flags & exiting) != 0;
    identity.stopped = fields[0] == "T" || fields[0] == "t";
    return identity;
}

bool ProcessTable::ownedByUser(pid_t pid) const {
    const std::string status = readSmall(of(pid, "status"));
    for (std::string_view rest = status; !rest.empty();) {
        auto line = nextLine(rest);
        if (!line.starts_with("Uid:")) continue;
        line.remove_prefix(4);
        uid_t real = 0, effective = 0, saved = 0;
        return parseNumber(nextField(line), real) && parseNumber(nextField(line), effective) &&
               parseNumber(nextField(line), saved) && real == user_ && effective == user_ && saved == user_;
    }
    return false;
}

ProcessTable::Match ProcessTable::matches(pid_t pid, const ProgramFile& program) const {
    const auto run = whichRuns(pid, std::span(&program, 1));
    return run ? run->second : Match::none;
}

std::optional<std::pair<std::size_t, ProcessTable::Match>> ProcessTable::whichRuns(pid_t pid,
                                                                                 std::span<const ProgramFile> programs) const {
    if (pid == self_ || programs.empty()) return std::nullopt;
    // The image by identity: the kernel follows the link to the file it runs, and only the
    // attributes its file system has cached are read.
    const auto exe = of(pid, "exe");
    struct statx st {};
    const bool attributes =
        ::statx(AT_FDCWD, exe.c_str(), AT_STATX_DONT_SYNC, STATX_INO | STATX_NLINK | STATX_SIZE | STATX_MTIME, &st) == 0;
    const auto device = makedev(st.stx_dev_major, st.stx_dev_minor);
    if (attributes) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const auto& program = programs[i];
            if (program.device != device || program.inode != st.stx_ino) continue;
            if (!program.former ||
                (static_cast<off_t>(st.stx_size) == program.size && sameTime(st.stx_mtime, program.modified))) {
                return std::pair(i, Match::image);
            }
        }
    }
    bool deleted = false;
    const auto image = readLink(exe, &deleted);
    if (!image) {
        if (attributes) return std::nullopt;
        const auto sandboxProgram = sandboxed(pid, programs);
        return sandboxProgram ? std::optional(std::pair(*sandboxProgram, Match::image)) : std::nullopt;
    }
    if (deleted && attributes && st.stx_nlink == 0) {
        if (const auto replaced = replacedUnseen(pid, device, *image, programs)) return std::pair(*replaced, Match::image);
    }
    const auto interpreter = baseName(*image);
    if (!runsScripts(interpreter)) return std::nullopt;
    const auto args = commandLine(pid);
    if (args.size() < 2) return std::nullopt;
    const auto operand = scriptOperand(interpreter, std::vector<std::string>(args.begin() + 1, args.end()));
    if (!operand) return std::nullopt;
    // A script by name first: only a path the program goes by is looked up, never one that
    // may lead into a stalled file system.
    const std::string& script = args[*operand + 1];
    fs::path file(script);
    if (file.is_relative()) {
        // Relative to its working folder, by name alone: never looked up in it.
        const auto cwd = readLink(of(pid, "cwd"));
        if (!cwd) return std::nullopt;
        file = fs::path(*cwd) / file;
    }
    const auto normal = file.lexically_normal().string();
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (namedAs(programs[i], normal) && isFile(normal, programs[i])) return std::pair(i, Match::script);
    }
    return std::nullopt;
}

std::optional<std::size_t> ProcessTable::replacedUnseen(pid_t pid, dev_t device, std::string_view path,
                                                       std::span<const ProgramFile> programs) const {
    std::optional<unsigned long long> started;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const auto& program = programs[i];
        if (program.former || program.knownSince == 0 || program.device != device || !namedAs(program, path)) continue;
        // Started after the watch knew the path: whatever it runs was seen there, and is a
        // former file if it was the program's.
        if (!started) {
            const auto found = identity(pid);
            if (!found) return std::nullopt;
            started = found->startTime;
        }
        if (*started >= program.knownSince) continue;
        // The same path in another mount namespace (a container, a sandbox) is another file.
        return sharesMountNamespace(pid) ? std::optional(i) : std::nullopt;
    }
    return std::nullopt;
}

bool ProcessTable::sharesMountNamespace(pid_t pid) const {
    const auto own = readLink((procRoot_ / "self/ns/mnt").string());
    return own && own == readLink(of(pid, "ns/mnt"));
}

std::optional<std::string> ProcessTable::nameOf(pid_t pid) const {
    const std::string stat = readSmall(of(pid, "stat"));
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    return stat.substr(open + 1, close - open - 1);
}

std::optional<std::size_t> ProcessTable::sandboxed(pid_t pid, std::span<const ProgramFile> programs) const {
    // firejail PROGRAM runs as the user's set-user-ID-root `firejail`, whose child leads the
    // sandbox (PID 1 of a PID namespace of its own) and starts PROGRAM there with the words
    // it was given; from outside the sandbox the user reads neither's image. Only a first
    // program started that way is taken, and only when firejail's own command line names it
    // by a path that is the program's file here, with no option that shows the sandbox other
    // files at that path.
    const auto me = identity(pid);
    if (!me || nameOf(me->parent) != "firejail") return std::nullopt;
    const auto sandbox = identity(me->parent);
    if (!sandbox || nameOf(sandbox->parent) != "firejail" || !ownedByUser(me->parent)) return std::nullopt;
    const auto uids = [&](pid_t of) -> std::optional<std::array<uid_t, 3>> {
        const std::string status = readSmall(this->of(of, "status"));
        for (std::string_view rest = status; !rest.empty();) {
            auto line = nextLine(rest);
            if (!line.starts_with("Uid:")) continue;
            line.remove_prefix(4);
            std::array<uid_t, 3> ids{};
            for (auto& id : ids) {
                if (!parseNumber(nextField(line), id)) return std::nullopt;
            }
            return ids;
        }
        return std::nullopt;
    };
    // Only the set-user-ID program itself runs with a saved user of root for the user.
    const auto launcher = uids(sandbox->parent);
    if (!launcher || (*launcher)[0] != user_ || (*launcher)[2] != 0) return std::nullopt;
    // How many PID namespaces the process is in, and its PID in the innermost one.
    const auto namespaced = [&](pid_t of) -> std::optional<std::pair<std::size_t, std::string>> {
        const std::string status = readSmall(this->of(of, "status"));
        const auto at = status.find("\nNSpid:");
        if (at == std::string::npos) return std::nullopt;
        std::string_view line = std::string_view(status).substr(at + 8);
        line = line.substr(0, line.find('\n'));
        std::size_t levels = 0;
        std::string_view last;
        for (auto field = nextField(line); !field.empty(); field = nextField(line), ++levels) last = field;
        return std::pair(levels, std::string(last));
    };
    const auto leader = namespaced(me->parent);
    const auto inside = namespaced(pid);
    if (!leader || !inside || leader->first < 2 || leader->second != "1" || inside->first != leader->first) {
        return std::nullopt;
    }
    const auto asked = commandLine(sandbox->parent);
    const auto started = commandLine(pid);
    if (asked.empty() || baseName(asked.front()) != "firejail" || started.empty()) return std::nullopt;
    std::size_t operand = 1;
    for (; operand < asked.size() && asked[operand].starts_with("-"); ++operand) {
        const std::string_view option = asked[operand];
        if (option == "--") {
            ++operand;
            break;
        }
        // Another root, an overlay, another home folder, an AppImage's mount, or no sandbox of its own.
        constexpr std::array<std::string_view, 5> refused{"--chroot", "--overlay", "--private=", "--appimage", "--join"};
        if (std::ranges::any_of(refused, [&](std::string_view word) { return option.starts_with(word); }) ||
            !option.starts_with("--")) {
            return std::nullopt;
        }
    }
    if (operand >= asked.size() || !asked[operand].starts_with('/')) return std::nullopt;
    const std::string& path = asked[operand];
    // The program as started: the same words, and the kernel's name for what it exec'd.
    if (!std::equal(asked.begin() + static_cast<std::ptrdiff_t>(operand), asked.end(), started.begin(), started.end()) ||
        nameOf(pid) != std::string(baseName(path).substr(0, 15))) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (!programs[i].former && namedAs(programs[i], path) && isFile(path, programs[i])) return i;
    }
    return std::nullopt;
}

ProcessFacts ProcessTable::facts(pid_t pid, const Identity& identity, Match match) const {
    ProcessFacts facts;
    facts.usersOwn = ownedByUser(pid);
    facts.kestrune = pid == self_ || identity.parent == self_ || descendsFrom(identity.parent, self_);
    facts.runsProgram = match != Match::none;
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
    if (ancestor <= 1) return false;
    // No process that started before the ancestor is below it, nor is any process above that
    // one: the walk ends there rather than at the first process.
    auto rootStart = ancestor == self_ ? selfStart_ : std::nullopt;
    if (!rootStart) {
        if (const auto root = identity(ancestor)) rootStart = root->startTime;
    }
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        const auto found = identity(pid);
        if (!found) return false;
        if (found->parent == ancestor) return true;
        if (rootStart && found->startTime < *rootStart) return false;
        pid = found->parent;
    }
    return false;
}

std::vector<std::string> ProcessTable::commandLine(pid_t pid) const {
    const std::string text = readSmall(of(pid, "cmdline"));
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
    const std::string cgroups = readSmall(of(pid, "cgroup"));
    for (std::string_view rest = cgroups; !rest.empty();) {
        const auto line = nextLine(rest);
        if (!line.starts_with("0::/")) continue;
        const auto unit = line.substr(line.rfind('/') + 1);
        if (unit.empty()) return std::nullopt;
        return std::string(unit);
    }
    return std::nullopt;
}

unsigned long long ProcessTable::ticksNow() {
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto hz = static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK));
    return static_cast<unsigned long long>(now.tv_sec) * hz + static_cast<unsigned long long>(now.tv_nsec) * hz / 1000000000ULL;
}

std::optional<ProcessRef> ProcessTable::pin(pid_t pid, unsigned long long startTime) const {
    auto process = ProcessRef::open(pid, startTime);
    if (!process) return std::nullopt;
    const auto now = identity(pid);
    if (!now || now->ending || now->startTime != startTime || !process->verify()) return std::nullopt;
    return process;
}

bool ProcessTable::stop(const ProcessRef& process) { return process.signal(SIGSTOP); }

std::vector<ProcessTable::Member> ProcessTable::belongingTo(pid_t root, const Belonging& belonging) const {
    struct Read {
        pid_t parent = 0;
        unsigned long long startTime = 0;
    };
    std::map<pid_t, Read> read;
    std::multimap<pid_t, pid_t> children;
    for (const pid_t other : processes()) {
        if (const auto found = identity(other)) {
            read.emplace(other, Read{found->parent, found->startTime});
            children.emplace(found->parent, other);
        }
    }
    // Kestrune and what it started (the player it opened), from the same reading.
    const auto ours = [&](pid_t pid) {
        for (int depth = 0; depth < 64 && pid > 1; ++depth) {
            if (pid == self_) return true;
            const auto it = read.find(pid);
            if (it == read.end()) return false;
            pid = it->second.parent;
        }
        return false;
    };
    std::vector<Member> members;
    std::set<pid_t> taken{root};
    const auto take = [&](pid_t pid) {
        if (pid <= 1 || taken.contains(pid) || ours(pid) || !ownedByUser(pid)) return false;
        if (belonging.spared && belonging.spared(pid)) return false;
        taken.insert(pid);
        members.push_back({pid, read[pid].startTime});
        return true;
    };
    std::vector<pid_t> parents;
    if (root > 0) parents.push_back(root);
    if (belonging.tied) {
        for (const auto& [pid, what] : read) {
            if (pid != root && !taken.contains(pid) && belonging.tied(pid) && take(pid)) parents.push_back(pid);
        }
    }
    while (!parents.empty() && members.size() < 4096) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (take(it->second)) parents.push_back(it->second);
        }
    }
    return members;
}

// A SIGSTOP that comes while a process forks takes effect once the fork is done: until the
// process shows as stopped, a child it is starting may not show yet. Waited for a little
// while at most, so that a process that cannot stop (stuck on a stalled mount) holds nothing.
ProcessTable::StopWait ProcessTable::StopWait::fromNow() {
    // 1 ms of yielding, and 10 to 20 ms in all.
    return {std::chrono::steady_clock::now() + std::chrono::milliseconds(1), ticksNow() + 2};
}

std::optional<ProcessTable::Identity> ProcessTable::untilStopped(pid_t pid, const StopWait& wait) const {
    // A stop takes a few microseconds to land on another core: waited for by yielding at
    // first, since a sleep lasts at least the timer's slack (50 microseconds), which would be
    // most of a launch's end. One that takes longer (a process in a stalled read) is slept for.
    for (;;) {
        auto now = identity(pid);
        if (!now || now->stopped || now->ending || ticksNow() > wait.deadline) return now;
        if (std::chrono::steady_clock::now() < wait.spinUntil) ::sched_yield();
        else ::usleep(20);
    }
}

void ProcessTable::untilStopped(const std::vector<pid_t>& pids) const {
    const auto wait = StopWait::fromNow();
    for (const pid_t pid : pids) untilStopped(pid, wait);
}

std::optional<std::vector<pid_t>> ProcessTable::childrenOf(pid_t pid, const std::optional<Identity>& stopped) const {
    const auto listOf = [&](std::string_view task) -> std::optional<std::vector<pid_t>> {
        const std::string path = of(pid, std::string("task/").append(task).append("/children"));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;  // a kernel without the lists, or the task is gone
        const std::string text = readAll(fd);
        ::close(fd);
        std::vector<pid_t> children;
        std::string_view rest = text;
        for (pid_t child = 0; parseNumber(nextField(rest), child);) children.push_back(child);
        return children;
    };
    // A stopped process of one thread starts no other: its own list is all.
    if (stopped && stopped->stopped && stopped->threads == 1) return listOf(std::to_string(pid));
    struct Closer {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, Closer> tasks(::opendir(of(pid, "task").c_str()));
    if (!tasks) return std::nullopt;
    std::vector<pid_t> children;
    bool listed = false;
    while (const dirent* entry = ::readdir(tasks.get())) {
        if (!pidOf(entry->d_name)) continue;
        auto own = listOf(entry->d_name);
        if (!own) return std::nullopt;
        listed = true;
        children.insert(children.end(), own->begin(), own->end());
    }
    if (!listed) return std::nullopt;
    return children;
}

bool ProcessTable::pinMember(pid_t pid, std::optional<pid_t> parent, std::optional<unsigned long long> startTime,
                             const Belonging& belonging, std::vector<ProcessRef>& pinned) const {
    auto process = ProcessRef::open(pid, startTime.value_or(0));
    if (!process) return false;
    const auto now = identity(pid);
    const auto spared = [&] { return belonging.spared && belonging.spared(pid); };
    // The stop reaches it only while it is the process pinned: what was read under its PID
    // until then was its own.
    if (!now || (parent && now->parent != *parent) || (startTime && now->startTime != *startTime) ||
        !ownedByUser(pid) || spared() || !process->signal(SIGSTOP)) {
        return false;
    }
    // It may have exec'd another application's program since it was looked at: looked at once
    // more when it can no longer change, and let go on if so, or once it is gone.
    if (spared() || !process->verify()) {
        process->signal(SIGCONT);
        return false;
    }
    pinned.push_back(std::move(*process));
    return true;
}

bool ProcessTable::end(const ProcessRef& process, const Belonging& belonging) const {
    const pid_t pid = process.pid();
    // A stopped process starts nothing and keeps its children: each is stopped before its
    // children are listed, and what the kernel lists under a stopped parent is its own.
    const bool alive = process.signal(SIGSTOP);
    std::vector<ProcessRef> pinned;
    std::set<pid_t> done{pid};
    bool listed = alive;
    bool sent = false;
    // First what the process started, from the kernel's list of each one's children: a few
    // small reads, so that the launch ends as soon as it would alone. Each is listed once it
    // has stopped (a signal no longer undoes a fork under way: the child comes, then the stop),
    // and the process itself is killed as soon as its children are pinned and stopped, which
    // keeps theirs in their own lists.
    for (std::vector<pid_t> parents{pid}; alive && listed && !parents.empty() && done.size() < 4096;) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto children = childrenOf(parent, untilStopped(parent, StopWait::fromNow()));
        if (!children) {
            listed = false;
            break;
        }
        for (const pid_t child : *children) {
            if (done.contains(child) || child == self_) continue;
            if (pinMember(child, parent, std::nullopt, belonging, pinned)) {
                done.insert(child);
                parents.push_back(child);
            }
        }
        if (parent == pid) sent = process.signal(SIGKILL);
    }
    // Without the kernel's lists (or a /proc of the tests' own), from readings of every process.
    std::vector<pid_t> stopping;
    if (alive && !listed) stopping.push_back(pid);
    for (int pass = 0; alive && !listed && pass < 8; ++pass) {
        untilStopped(stopping);
        stopping.clear();
        // A signal 0 that still reaches the process after the reading shows that its PID was
        // its own throughout, so the children listed under that PID are its own.
        auto members = belongingTo(pid, Belonging{{}, belonging.spared});
        if (!process.verify()) break;
        for (const auto& member : members) {
            if (done.contains(member.pid)) continue;
            if (pinMember(member.pid, std::nullopt, member.startTime, belonging, pinned)) {
                done.insert(member.pid);
                stopping.push_back(member.pid);
            }
        }
        if (stopping.empty()) break;
    }
    if (alive && !listed && !sent) sent = process.signal(SIGKILL);
    for (const auto& member : pinned) member.signal(SIGKILL);
    // Then what is the client's without having it for a parent (double-forked away, adopted
    // after a launcher quit, left on an AppImage's mount), and what those started: read again
    // while a reading finds more.
    for (int pass = 0; belonging.tied && pass < 8; ++pass) {
        untilStopped(stopping);
        stopping.clear();
        for (const auto& member : belongingTo(0, belonging)) {
            if (done.contains(member.pid)) continue;
            if (pinMember(member.pid, std::nullopt, member.startTime, belonging, pinned)) {
                done.insert(member.pid);
                stopping.push_back(member.pid);
                pinned.back().signal(SIGKILL);
            }
        }
        if (stopping.empty()) break;
    }
    return sent || !pinned.empty();
}

std::optional<std::string> ProcessTable::image(pid_t pid) const { return readLink(of(pid, "exe")); }

ProcessTable::MountTableFile ProcessTable::openMountTable(pid_t pid) const {
    int fd = ::open(of(pid, "mountinfo").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fd = ::open((procRoot_ / "self/mountinfo").c_str(), O_RDONLY | O_CLOEXEC);
    MountTableFile file;
    if (fd >= 0) {
        file.fd_ = std::shared_ptr<const int>(new int(fd), [](const int* open) {
            ::close(*open);
            delete open;
        });
    }
    return file;
}

std::string ProcessTable::MountTableFile::read() const {
    if (!fd_ || ::lseek(*fd_, 0, SEEK_SET) != 0) return {};
    return readAll(*fd_);
}

}  // namespace kestrune
