// The floor for launch-to-kill latency of a program started in no unit: waits for inotify to
// report the file opened, then scans /proc for processes whose image is that file and kills
// them, scanning again until one is found or 200 ms have passed. Nothing else: no desktop
// entries, no checks of the user, no pidfds, no event loop.
//
// With --tree, each one found is ended with what it started, the least that leaves nothing
// running: stopped, its children (from the kernel's list, read once it has stopped) stopped
// the same way, then all killed.
//
//   exec_kill_watcher [--tree] PROGRAM
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool stoppedOrGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    const char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 'X';
    return state == 't' || state == 'T' || state == 'Z' || state == 'X';
}

// The process and everything it started, each stopped before its children are read.
std::vector<pid_t> stopTree(pid_t root) {
    std::vector<pid_t> tree{root}, parents{root};
    ::kill(root, SIGSTOP);
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (!stoppedOrGone(parent) && std::chrono::steady_clock::now() < deadline) {}
        std::error_code error;
        const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
        for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
            std::ifstream children(it->path() / "children");
            for (pid_t child = 0; children >> child;) {
                ::kill(child, SIGSTOP);
                tree.push_back(child);
                parents.push_back(child);
            }
        }
    }
    return tree;
}

int killRunning(const struct stat& program, bool tree) {
    int killed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        if (::stat((it->path() / "exe").c_str(), &st) != 0) continue;
        if (st.st_dev == program.st_dev && st.st_ino == program.st_ino) {
            const pid_t pid = std::atoi(name.c_str());
            for (const pid_t member : tree ? stopTree(pid) : std::vector<pid_t>{pid}) ::kill(member, SIGKILL);
            ++killed;
        }
    }
    return killed;
}

}  // namespace

int main(int argc, char** argv) {
    const bool tree = argc == 3 && std::strcmp(argv[1], "--tree") == 0;
    if (argc != 2 && !tree) {
        std::fprintf(stderr, "usage: %s [--tree] PROGRAM\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    struct stat program {};
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0 || ::stat(path, &program) != 0 || ::inotify_add_watch(fd, path, IN_OPEN) < 0) {
        std::perror(path);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    alignas(inotify_event) char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (killRunning(program, tree) == 0 && std::chrono::steady_clock::now() < deadline) {}
    }
    return 0;
}
