#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QSocketNotifier;

namespace kestrune {

// Folders watched with inotify in the Qt event loop: each for any change among its entries,
// or only for some names in it to come or go (the next step towards a folder that does not
// exist yet). Nothing runs while nothing changes.
class FolderWatch final : public QObject {
    Q_OBJECT
public:
    // The folders and, for each, the names awaited there, or none for every change.
    using Folders = std::map<std::string, std::optional<std::set<std::string>>>;

    explicit FolderWatch(std::function<void()> onChange, QObject* parent = nullptr);
    ~FolderWatch() override;

    // Watches exactly `folders` from now on, keeping the watches of those already watched
    // alike. True when a folder was newly watched: it may have changed before its watch began.
    // A folder that cannot be watched (gone, unreadable) is left out; a later call tries again.
    bool watch(const Folders& folders);

private:
    struct Watched {
        int descriptor;
        std::optional<std::set<std::string>> onlyNames;
    };

    void readEvents();
    void forget(int descriptor, bool removeWatch);

    std::function<void()> onChange_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Two folders can name one inode (through a symlink) and so share a descriptor.
    std::map<std::string, Watched> watched_;
};

}  // namespace kestrune
