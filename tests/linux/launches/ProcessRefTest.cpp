#include "linux/launches/ProcessRef.h"
#include "linux/launches/ProcessTable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

pid_t sleeper() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// The pidfd has exactly one owner: a move hands it on, and only the last owner closes it.
TEST(ProcessRefTest, AMoveHandsThePidfdOnAndTheLastOwnerClosesIt) {
    const pid_t pid = sleeper();
    std::optional<ProcessRef> first = ProcessRef::open(pid, 42);
    ASSERT_TRUE(first && *first);
    const int fd = first->fd();
    ProcessRef moved = std::move(*first);
    EXPECT_FALSE(*first);
    EXPECT_EQ(moved.fd(), fd);
    EXPECT_EQ(moved.pid(), pid);
    EXPECT_EQ(moved.startTime(), 42u);
    std::vector<ProcessRef> held;
    held.push_back(std::move(moved));
    first.reset();
    EXPECT_TRUE(isOpen(fd)) << "an emptied reference closed what it handed on";
    held.clear();
    EXPECT_FALSE(isOpen(fd));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// What was read under a PID is the process's only while it has not been reaped; after that
// the PID may be another's, and the reference says so instead of signalling that one.
TEST(ProcessRefTest, VerifyHoldsUntilTheProcessIsReapedAndThenNothingIsSignalled) {
    const pid_t pid = sleeper();
    const auto ref = ProcessRef::open(pid, 0);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->verify());
    ASSERT_TRUE(ref->signal(SIGKILL));
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(ref->verify()) << "a zombie still holds its PID";
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(ref->verify());
    EXPECT_FALSE(ref->signal(SIGTERM));
}

// No pidfd pins a thread, so another thread's ID is never taken for a process.
TEST(ProcessRefTest, AThreadsIdAndAPidThatIsGoneAreNotPinned) {
    std::atomic<pid_t> thread = 0;
    std::atomic<bool> done = false;
    std::thread other([&] {
        thread = static_cast<pid_t>(::syscall(SYS_gettid));
        while (!done) std::this_thread::yield();
    });
    while (thread == 0) std::this_thread::yield();
    EXPECT_FALSE(ProcessRef::open(thread, 0));
    EXPECT_TRUE(ProcessRef::open(::getpid(), 0));
    done = true;
    other.join();

    const pid_t gone = sleeper();
    ::kill(gone, SIGKILL);
    ::waitpid(gone, nullptr, 0);
    EXPECT_FALSE(ProcessRef::open(gone, 0));
    EXPECT_FALSE(ProcessRef::open(0, 0));
}

// A pin holds the process whose start time was read before, or nothing: not another one
// given its PID since, not one that has begun to exit, not one reaped.
TEST(ProcessRefTest, APinIsTheProcessOfTheStartTimeReadOrNothing) {
    const ProcessTable table;
    const pid_t pid = sleeper();
    const auto read = table.identity(pid);
    ASSERT_TRUE(read);
    EXPECT_FALSE(table.pin(pid, read->startTime + 1)) << "another start time: another process under the PID";
    const auto pinned = table.pin(pid, read->startTime);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->pid(), pid);
    EXPECT_EQ(pinned->startTime(), read->startTime);
    ASSERT_TRUE(pinned->signal(SIGKILL));
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(table.pin(pid, read->startTime)) << "a zombie";
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(table.pin(pid, read->startTime)) << "a reaped PID";
}

}  // namespace
}  // namespace kestrune
