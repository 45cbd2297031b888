#include "ProcessRef.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace kestrune {
namespace {

// Glibc before 2.36 has no wrappers; the system calls are there since Linux 5.3 and 5.1.
int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

ProcessRef::ProcessRef(ProcessRef&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), fd_(std::exchange(other.fd_, -1)),
      startTime_(std::exchange(other.startTime_, 0)) {}

ProcessRef& ProcessRef::operator=(ProcessRef&& other) noexcept {
    if (this != &other) {
        reset();
        pid_ = std::exchange(other.pid_, 0);
        fd_ = std::exchange(other.fd_, -1);
        startTime_ = std::exchange(other.startTime_, 0);
    }
    return *this;
}

ProcessRef::~ProcessRef() { reset(); }

std::optional<ProcessRef> ProcessRef::open(pid_t pid, unsigned long long startTime) {
    if (pid <= 0) return std::nullopt;
    const int fd = openPidfd(pid);
    if (fd < 0) return std::nullopt;
    return ProcessRef(pid, fd, startTime);
}

bool ProcessRef::signal(int number) const {
    return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, number, nullptr, 0) == 0;
}

void ProcessRef::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pid_ = 0;
    startTime_ = 0;
}

}  // namespace kestrune
