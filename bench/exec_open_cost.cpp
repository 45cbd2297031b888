// What the program watch costs while nothing launches: the main thread's CPU time for each
// open of the watched file (a read by a backup tool, a checksum) while other programs run,
// and the share of one core at a steady rate of reads.
//
//   exec_open_cost [OTHER_PROGRAMS=400] [READS=300] [READS_PER_SECOND=100]
// Goals: at most 1 ms per open with 400 other processes; at most 2 % of a core at 100 reads/s.
#include "linux/launches/ExecLaunchMonitor.h"

#include <QCoreApplication>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int argument(int argc, char** argv, int index, int fallback) { return argc > index ? std::atoi(argv[index]) : fallback; }

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrune;
    const int others = argument(argc, argv, 1, 400);
    const int reads = argument(argc, argv, 2, 300);
    const int rate = argument(argc, argv, 3, 100);
    QCoreApplication app(argc, argv);

    std::string name = (fs::temp_directory_path() / "kestrune-open-cost-XXXXXX").string();
    const fs::path dir = ::mkdtemp(name.data());
    const fs::path program = dir / "apple-music";
    fs::copy_file("/bin/sleep", program);

    std::vector<pid_t> running;
    for (int i = 0; i < others; ++i) {
        char sleep[] = "sleep", seconds[] = "600";
        char* args[] = {sleep, seconds, nullptr};
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, args, environ) == 0) running.push_back(pid);
    }

    ExecLaunchMonitor monitor("com.apple.Music", [&] { return std::vector<ExecutableWatch::Target>{{program.string(), {}}}; },
                              {}, ProcessTable());
    int launches = 0;
    monitor.observeLaunches([&](const RunningApplication&) { ++launches; });
    // The first look, over everything that runs, is not what is measured.
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);  // and the others are no longer young
    QCoreApplication::exec();

    std::atomic<bool> done = false;
    const double before = threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::thread reader([&] {
        char buffer[4096];
        for (int i = 0; i < reads; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / rate));
            std::ifstream(program, std::ios::binary).read(buffer, sizeof buffer);
        }
        done = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // Until the last read's follow-up looks are over too.
        static auto finished = std::chrono::steady_clock::time_point::max();
        if (done && finished == std::chrono::steady_clock::time_point::max()) finished = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - finished > std::chrono::milliseconds(300)) QCoreApplication::quit();
    });
    poll.start(50);
    QCoreApplication::exec();
    reader.join();
    const double cpu = threadSeconds() - before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (const pid_t pid : running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    fs::remove_all(dir);
    std::printf("other processes   %d (of this user: %zu started here)\n", others, running.size());
    std::printf("reads             %d at %d a second, launches reported %d (goal 0)\n", reads, rate, launches);
    std::printf("CPU per open      %.3f ms   (goal <= 1 ms)\n", cpu * 1000.0 / reads);
    std::printf("share of a core   %.2f %%    (goal <= 2 %% at 100 reads a second)\n", 100.0 * cpu / wall);
    return 0;
}
