// The floor for launch-to-kill latency of a program started in no unit: waits for inotify to
// report the file opened, then scans /proc for processes whose image is that file and kills
// them, scanning again until one is found or 200 ms have passed. Nothing else: no desktop
// entries, no checks of the user, no pidfds, no event loop.
//
//   exec_kill_watcher PROGRAM
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int killRunning(const struct stat& program) {
    int killed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        if (::stat((it->path() / "exe").c_str(), &st) != 0) continue;
        if (st.st_dev == program.st_dev && st.st_ino == program.st_ino) {
            ::kill(std::atoi(name.c_str()), SIGKILL);
            ++killed;
        }
    }
    return killed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    struct stat program {};
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0 || ::stat(argv[1], &program) != 0 || ::inotify_add_watch(fd, argv[1], IN_OPEN) < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    alignas(inotify_event) char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (killRunning(program) == 0 && std::chrono::steady_clock::now() < deadline) {}
    }
    return 0;
}
