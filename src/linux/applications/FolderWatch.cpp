#include "FolderWatch.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace kestrune {
namespace {

// Entries created, removed, renamed or written (an entry rewritten in place keeps its name).
constexpr std::uint32_t everyChange =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// Names coming and going only: no wakeup when a file in, say, ~/.local/share is written.
constexpr std::uint32_t namesOnly = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FolderWatch::FolderWatch(std::function<void()> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)) {}

FolderWatch::~FolderWatch() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::watch(const Folders& folders) {
    if (fd_ < 0) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return false;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    }
    std::map<std::string, Watched> kept;
    for (auto& [folder, watched] : watched_) {
        const auto wanted = folders.find(folder);
        if (wanted != folders.end() && wanted->second == watched.onlyNames) kept.emplace(folder, std::move(watched));
    }
    std::set<int> used;
    for (const auto& [folder, watched] : kept) used.insert(watched.descriptor);
    for (const auto& [folder, watched] : watched_) {
        if (!used.contains(watched.descriptor)) {
            used.insert(watched.descriptor);  // once per descriptor
            ::inotify_rm_watch(fd_, watched.descriptor);
        }
    }
    watched_ = std::move(kept);

    bool added = false;
    for (const auto& [folder, onlyNames] : folders) {
        if (watched_.contains(folder)) continue;
        // IN_MASK_ADD: a descriptor shared with another folder keeps what that one asked for.
        const int descriptor =
            ::inotify_add_watch(fd_, folder.c_str(), (onlyNames ? namesOnly : everyChange) | IN_ONLYDIR | IN_MASK_ADD);
        if (descriptor < 0) continue;
        watched_.emplace(folder, Watched{descriptor, onlyNames});
        added = true;
    }
    return added;
}

void FolderWatch::forget(int descriptor, bool removeWatch) {
    if (removeWatch) ::inotify_rm_watch(fd_, descriptor);
    std::erase_if(watched_, [descriptor](const auto& item) { return item.second.descriptor == descriptor; });
}

void FolderWatch::readEvents() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
        if (length <= 0) break;  // EAGAIN: all read
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const std::string name = event.len > 0 ? std::string(buffer.data() + offset + sizeof event) : std::string();
            offset += static_cast<ssize_t>(sizeof event + event.len);
            const int descriptor = event.wd;  // a struct with a flexible array cannot be captured
            if (event.mask & IN_Q_OVERFLOW) {
                changed = true;
                continue;
            }
            // The folder itself went or moved away: its watch is dropped and the caller, told
            // of the change, watches whatever is at its path now.
            // A watch removed by watch() still reports IN_IGNORED, for no folder any longer.
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                changed = changed || std::ranges::any_of(watched_, [&](const auto& item) {
                    return item.second.descriptor == descriptor;
                });
                forget(descriptor, (event.mask & IN_MOVE_SELF) != 0);
                continue;
            }
            changed = changed || std::ranges::any_of(watched_, [&](const auto& item) {
                const Watched& watched = item.second;
                return watched.descriptor == descriptor && (!watched.onlyNames || watched.onlyNames->contains(name));
            });
        }
    }
    if (changed) onChange_();
}

}  // namespace kestrune
