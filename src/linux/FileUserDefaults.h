#pragma once

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace kestrune {

// The preferences in one INI-style file, by default $XDG_CONFIG_HOME/kestrune/kestrune.conf:
//
//   active=true
//   settingsPane=1
//   playerID="com.spotify.client"
//
// Every write replaces the file atomically and keeps every other line, including lines
// this version does not understand. A change made by another process is picked up and
// announced like a write of our own. Needs a running Qt event loop for that.
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(QString path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return path_; }

protected:
    std::optional<DefaultsValue> load(std::string_view key) const override;
    void store(std::string_view key, DefaultsValue value) override;

private:
    struct Line {
        std::string key;  // empty for comments, blank and unreadable lines
        std::string text;
    };

    void watch();
    void reloadIfChanged();
    void parse(const QByteArray& contents);
    QByteArray serialize() const;

    QString path_;
    QByteArray contents_;  // the file as last read or written
    std::vector<Line> lines_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
    QFileSystemWatcher watcher_;
};

// How a value is written, and read back: true/false, a decimal integer, or a quoted
// text with \" \\ \n escapes. An unquoted word that is neither reads as that text.
std::string encodeDefaultsValue(const DefaultsValue& value);
std::optional<DefaultsValue> decodeDefaultsValue(std::string_view text);

}  // namespace kestrune
