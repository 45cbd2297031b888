#include "FileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace kestrune {

QString FileUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kestrune/kestrune.conf");
}

FileUserDefaults::FileUserDefaults(QString path) : path_(std::move(path)), pathBytes_(QFile::encodeName(path_).toStdString()) {
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { reloadIfChanged(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] { reloadIfChanged(); });
    watch();
    read(true);
}

void FileUserDefaults::watch() {
    // The directory sees the file replaced by a rename; the file itself sees writes in place.
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    if (!watcher_.directories().contains(info.absolutePath())) watcher_.addPath(info.absolutePath());
    if (info.exists() && !watcher_.files().contains(path_)) watcher_.addPath(path_);
}

bool FileUserDefaults::read(bool first) {
    PreferencesFileRead file = readPreferencesFile(pathBytes_);
    if (file.status == last_.status && file.bytes == last_.bytes && file.problem == last_.problem) return false;
    last_ = std::move(file);
    problem_ = last_.problem;

    PreferencesDocument::Parsed parsed;
    if (last_.status != PreferencesFileRead::Status::refused) {
        parsed = PreferencesDocument::parse(last_.bytes);
        if (!parsed.document) problem_ = parsed.error;
    }
    if (!problem_.empty()) {
        std::fprintf(stderr, "kestrune: cannot read preferences from %s: %s; using the defaults and leaving the file as it is\n",
                     pathBytes_.c_str(), problem_.c_str());
        document_ = PreferencesDocument();
    } else {
        document_ = std::move(*parsed.document);
        if (parsed.unreadableLines > 0)
            std::fprintf(stderr, "kestrune: %s: %zu unreadable lines ignored (kept in the file as comments)\n", pathBytes_.c_str(),
                         parsed.unreadableLines);
    }
    for (const auto& [key, value] : unsaved_) document_.set(key, value);
    // A file from an earlier version is converted once, when this run first reads it.
    if (first && parsed.converted && parsed.hadSettings && problem_.empty()) save();
    return true;
}

void FileUserDefaults::reloadIfChanged() {
    watch();  // an atomic replace drops the watch on the old file
    if (read(false)) notifyChanged();
}

std::optional<DefaultsValue> FileUserDefaults::load(std::string_view key, DefaultsType type) const {
    return document_.get(key, type);
}

bool FileUserDefaults::store(std::string_view key, DefaultsValue value) {
    document_.set(key, value);
    unsaved_.insert_or_assign(std::string(key), std::move(value));
    return save();
}

bool FileUserDefaults::save() {
    std::optional<std::string> failure;
    if (!problem_.empty()) {
        failure = "the file there could not be read, so it is left as it is";
    } else {
        watch();
        std::string data = document_.data();
        failure = writePreferencesFile(pathBytes_, data);
        if (!failure) {
            last_ = {PreferencesFileRead::Status::ok, std::move(data), {}};
            unsaved_.clear();
            saveFailureSaid_ = false;
        }
        watch();
    }
    if (failure && !saveFailureSaid_) {
        saveFailureSaid_ = true;
        std::fprintf(stderr, "kestrune: cannot save preferences to %s: %s; changes hold until Kestrune quits\n",
                     pathBytes_.c_str(), failure->c_str());
    }
    return !failure;
}

}  // namespace kestrune
