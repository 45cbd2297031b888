#pragma once

#include "linux/launches/ProcessTable.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace kestrune {

// Tells when program files are opened, which is how every exec of them starts, with inotify
// in the Qt event loop: nothing runs while nothing happens. The files come from a resolver
// asked again whenever one of them, its folder or a symlink on the way to it changes (a
// package upgrade replaces the file or repoints a link, an install creates it) and whenever
// rearm() is called. A new file under a watched name is reported as opened once it is
// watched, since it may have been run before. The files are never opened here: an open is
// what an exec looks like.
class ExecutableWatch final : public QObject {
    Q_OBJECT
public:
    // A file to watch, and the symlinks that lead to it: repointing one re-arms the watch.
    struct Target {
        std::string path;
        std::vector<std::string> links;
    };
    using Resolver = std::function<std::vector<Target>()>;
    using OpenHandler = std::function<void(const ProgramFile&)>;

    ExecutableWatch(Resolver resolver, OpenHandler onOpen, QObject* parent = nullptr);
    ~ExecutableWatch() override;

    // False when inotify cannot be used here; nothing is ever reported then.
    bool available() const { return fd_ >= 0; }
    // Asks the resolver again and watches what it names now.
    void rearm();
    // The files watched at this moment.
    std::vector<ProgramFile> programs() const { return programs_; }
    // Those, then the files they replaced since the watch began (former), which processes
    // started before may still run.
    const std::vector<ProgramFile>& knownFiles() const { return known_; }

private:
    void readEvents();

    Resolver resolver_;
    OpenHandler onOpen_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<ProgramFile> programs_;
    std::vector<ProgramFile> formers_;  // newest last
    std::vector<ProgramFile> known_;    // programs_, then formers_
    std::map<std::string, unsigned long long, std::less<>> knownSince_;  // path -> when first armed with a file
    std::map<int, std::size_t> fileWatches_;          // watch descriptor -> index in programs_
    std::map<int, std::vector<std::string>> folders_;  // watch descriptor -> watched names in it
};

}  // namespace kestrune
