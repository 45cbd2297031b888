#include "ExecutableWatch.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <limits>
#include <set>

namespace kestrune {
namespace {

// Former files kept at most: a few upgrades of each of a few programs.
constexpr std::size_t maxFormers = 16;

// IN_ATTRIB also reports a link count dropping, which is what replacing a file by rename does
// to the old one while it still runs.
constexpr std::uint32_t fileMask = IN_OPEN | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t folderMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_ONLYDIR;
constexpr std::uint32_t rearmOn = IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_CREATE | IN_MOVED_TO |
                                  IN_MOVED_FROM | IN_DELETE;

}  // namespace

ExecutableWatch::ExecutableWatch(Resolver resolver, OpenHandler onOpen, QObject* parent)
    : QObject(parent), resolver_(std::move(resolver)), onOpen_(std::move(onOpen)),
      fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ExecutableWatch::readEvents);
    rearm();
}

ExecutableWatch::~ExecutableWatch() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void ExecutableWatch::rearm() {
    if (fd_ < 0) return;
    std::vector<ProgramFile> programs;
    std::map<int, std::size_t> fileWatches;
    std::map<int, std::vector<std::string>> folders;
    const auto watchFolderOf = [&](const std::filesystem::path& path) {
        const int folder = ::inotify_add_watch(fd_, path.parent_path().c_str(), folderMask);
        if (folder >= 0) folders[folder].push_back(path.filename().string());
    };
    for (const auto& target : resolver_()) {
        watchFolderOf(target.path);
        for (const auto& link : target.links) watchFolderOf(link);
        // A file replaced between watching and looking shows as another inode under the path.
        std::optional<ProgramFile> program;
        int wd = -1;
        for (int attempt = 0; attempt < 3 && !program; ++attempt) {
            wd = ::inotify_add_watch(fd_, target.path.c_str(), fileMask | IN_DONT_FOLLOW);
            if (wd < 0) break;
            program = ProgramFile::at(target.path, target.links);
            struct stat st {};
            if (program && (::stat(target.path.c_str(), &st) != 0 || st.st_dev != program->device ||
                            st.st_ino != program->inode)) {
                program.reset();
            }
        }
        if (!program) continue;  // its folder tells when it appears
        program->knownSince = knownSince_.try_emplace(program->path, ProcessTable::ticksNow()).first->second;
        fileWatches[wd] = programs.size();
        programs.push_back(*program);
    }
    // A file watched until now that its path no longer holds (replaced or removed) may still
    // run: it stays known as a former file. One that is only no longer watched (another entry
    // runs it now, or none does) is not.
    const auto same = [](const ProgramFile& a, const ProgramFile& b) { return a.device == b.device && a.inode == b.inode; };
    for (const auto& old : programs_) {
        struct stat st {};
        const bool moved = ::stat(old.path.c_str(), &st) != 0 || st.st_dev != old.device || st.st_ino != old.inode;
        if (!moved || std::ranges::any_of(formers_, [&](const ProgramFile& f) { return same(f, old); })) continue;
        formers_.push_back(old);
        formers_.back().former = true;
    }
    std::erase_if(formers_, [&](const ProgramFile& former) {
        return std::ranges::any_of(programs, [&](const ProgramFile& now) { return same(now, former); });
    });
    if (formers_.size() > maxFormers) formers_.erase(formers_.begin(), formers_.end() - maxFormers);
    // A program removed from its path (its entry cannot be resolved meanwhile) may come back
    // there, as a new copy: its folder tells.
    for (const auto& former : formers_) {
        if (std::ranges::none_of(programs, [&](const ProgramFile& now) { return now.path == former.path; })) {
            watchFolderOf(former.path);
        }
    }
    // A descriptor still in use came back from inotify_add_watch above; the rest go.
    for (const auto& [wd, index] : fileWatches_) {
        if (!fileWatches.contains(wd) && !folders.contains(wd)) ::inotify_rm_watch(fd_, wd);
    }
    for (const auto& [wd, names] : folders_) {
        if (!fileWatches.contains(wd) && !folders.contains(wd)) ::inotify_rm_watch(fd_, wd);
    }
    programs_ = std::move(programs);
    // Asked at every look at a process: kept as one list rather than put together each time.
    known_ = programs_;
    known_.insert(known_.end(), formers_.begin(), formers_.end());
    fileWatches_ = std::move(fileWatches);
    folders_ = std::move(folders);
}

void ExecutableWatch::readEvents() {
    constexpr std::size_t every = std::numeric_limits<std::size_t>::max();  // every program, as re-armed
    std::set<std::size_t> opened;
    bool changed = false;
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;  // filled by read()
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n <= 0) break;
        // Room was left for another event: none was waiting. One that comes meanwhile wakes
        // the notifier again.
        const bool drained = static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= buffer.size();
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;
                opened.insert(every);  // lost events: look for every program
                continue;
            }
            if (const auto file = fileWatches_.find(event->wd); file != fileWatches_.end()) {
                if (event->mask & IN_OPEN) opened.insert(file->second);
                if (event->mask & rearmOn) changed = true;
            }
            if (const auto folder = folders_.find(event->wd); folder != folders_.end() && event->len > 0) {
                const auto& names = folder->second;
                if (!(event->mask & rearmOn) || std::find(names.begin(), names.end(), event->name) == names.end()) continue;
                changed = true;
                // A new file under the name (an updater renames it over the old one and may run
                // it at once): its exec may come before its watch, so look once it is watched.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) opened.insert(every);
            }
        }
        if (drained) break;
    }
    // The old file's identity is what a process that opened it runs: report before re-arming.
    const auto programs = programs_;
    if (changed) rearm();
    for (const std::size_t index : opened) {
        if (index < programs.size()) {
            onOpen_(programs[index]);
        } else {
            for (const auto& program : programs_) onOpen_(program);
        }
    }
}

}  // namespace kestrune
