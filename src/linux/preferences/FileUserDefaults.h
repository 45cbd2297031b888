#pragma once

#include "linux/preferences/PreferencesFile.h"
#include "platform/UserDefaults.h"

#include <QFileSystemWatcher>
#include <QString>

#include <map>
#include <string>

namespace kestrune {

// The preferences in one key file, by default $XDG_CONFIG_HOME/kestrune/kestrune.conf (see
// PreferencesDocument for the format). Every write replaces the file atomically and keeps
// every other line. A change made by another process is picked up and announced like a
// write of our own; that needs a running Qt event loop.
//
// A file that cannot be read (not a regular file, too large, not a key file) is reported on
// stderr and never replaced: Kestrune runs on the registered defaults, and values set
// meanwhile hold for this run only. A failed write leaves the file as it was, keeps the value
// for this run and says so once on stderr and through lastWriteFailed().
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(QString path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return path_; }

protected:
    std::optional<DefaultsValue> load(std::string_view key, DefaultsType type) const override;
    bool store(std::string_view key, DefaultsValue value) override;

private:
    // Reads the file into memory; true if it changed since it was last read or written.
    bool read(bool first);
    bool save();
    void watch();
    void reloadIfChanged();

    QString path_;
    std::string pathBytes_;
    PreferencesFileRead last_;  // the file as last read or written
    std::string problem_;       // why the file is not ours to replace; empty when it is
    bool saveFailureSaid_ = false;
    PreferencesDocument document_;
    // Values that did not reach the file; they outlive a reload for the rest of the run.
    std::map<std::string, DefaultsValue, std::less<>> unsaved_;
    QFileSystemWatcher watcher_;
};

}  // namespace kestrune
