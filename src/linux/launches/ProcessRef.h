#pragma once

#include <sys/types.h>

#include <optional>

namespace kestrune {

// One process, held: its PID, a pidfd, which can never signal another process, and its
// start time (clock ticks after boot), which tells it from another that got the same PID.
// It alone owns the pidfd: moved, never copied, and closed when it goes.
//
// A PID names a file of /proc, and it may be handed on once its process is reaped, even
// while a read of that file is under way. What is read there is this process's only if it
// is still there after the read: ask verify() after each one, as its pidfd tells without a
// race.
class ProcessRef {
public:
    ProcessRef() = default;
    ProcessRef(ProcessRef&& other) noexcept;
    ProcessRef& operator=(ProcessRef&& other) noexcept;
    ProcessRef(const ProcessRef&) = delete;
    ProcessRef& operator=(const ProcessRef&) = delete;
    ~ProcessRef();

    // The process that has `pid` now, with the start time read of it before: none when it is
    // gone, or the ID is another thread's (no pidfd pins a thread). Whether it is still the
    // process of that start time is for the caller to read, then verify().
    static std::optional<ProcessRef> open(pid_t pid, unsigned long long startTime);

    explicit operator bool() const { return fd_ >= 0; }
    pid_t pid() const { return pid_; }
    unsigned long long startTime() const { return startTime_; }
    // For waiting on its end (it turns readable once the process has exited); still owned here.
    int fd() const { return fd_; }

    // Sends the signal through the pidfd; false once the process has been reaped.
    bool signal(int number) const;
    // The process has not been reaped: what was read of /proc under its PID up to now was its own.
    bool verify() const { return signal(0); }
    // Lets go of the process: the pidfd is closed.
    void reset();

private:
    ProcessRef(pid_t pid, int fd, unsigned long long startTime) : pid_(pid), fd_(fd), startTime_(startTime) {}

    pid_t pid_ = 0;
    int fd_ = -1;
    unsigned long long startTime_ = 0;
};

}  // namespace kestrune
