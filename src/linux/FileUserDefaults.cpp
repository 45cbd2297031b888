#include "FileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <charconv>
#include <cstdio>

namespace kestrune {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string encodeDefaultsValue(const DefaultsValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    std::string result = "\"";
    for (const char c : std::get<std::string>(value)) {
        if (c == '"' || c == '\\') result += '\\';
        if (c == '\n') {
            result += "\\n";
            continue;
        }
        result += c;
    }
    return result + '"';
}

std::optional<DefaultsValue> decodeDefaultsValue(std::string_view text) {
    text = trimmed(text);
    if (text == "true") return true;
    if (text == "false") return false;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string result;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            char c = text[i];
            if (c == '\\') {
                if (i + 2 >= text.size()) return std::nullopt;  // a lone backslash before the closing quote
                c = text[++i];
                if (c == 'n') c = '\n';
                else if (c != '"' && c != '\\') return std::nullopt;
            } else if (c == '"') {
                return std::nullopt;
            }
            result += c;
        }
        return result;
    }
    if (text.empty() || text.front() == '"') return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) return number;
    if (error == std::errc::result_out_of_range) return std::nullopt;
    return std::string(text);
}

QString FileUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kestrune/kestrune.conf");
}

FileUserDefaults::FileUserDefaults(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) parse(file.readAll());
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { reloadIfChanged(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] { reloadIfChanged(); });
    watch();
}

void FileUserDefaults::watch() {
    // The directory sees the file replaced by a rename; the file itself sees writes in place.
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    if (!watcher_.directories().contains(info.absolutePath())) watcher_.addPath(info.absolutePath());
    if (info.exists() && !watcher_.files().contains(path_)) watcher_.addPath(path_);
}

void FileUserDefaults::reloadIfChanged() {
    watch();  // an atomic replace drops the watch on the old file
    QFile file(path_);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly)) contents = file.readAll();
    else if (file.exists()) return;  // unreadable for a moment: keep what we have
    if (contents == contents_) return;
    parse(contents);
    notifyObservers();
}

void FileUserDefaults::parse(const QByteArray& contents) {
    contents_ = contents;
    lines_.clear();
    values_.clear();
    int number = 0;
    std::string_view rest(contents.constData(), static_cast<std::size_t>(contents.size()));
    while (!rest.empty()) {
        ++number;
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        lines_.push_back({{}, std::string(line)});
        const auto content = trimmed(line);
        if (content.empty() || content.front() == '#' || content.front() == ';' || content.front() == '[') continue;
        const auto equals = content.find('=');
        const auto key = equals == std::string_view::npos ? std::string_view() : trimmed(content.substr(0, equals));
        const auto value = key.empty() ? std::nullopt : decodeDefaultsValue(content.substr(equals + 1));
        if (!value) {
            std::fprintf(stderr, "kestrune: %s:%d: unreadable line ignored (kept in the file)\n", qPrintable(path_), number);
            continue;
        }
        lines_.back().key = std::string(key);
        values_.insert_or_assign(std::string(key), *value);
    }
}

QByteArray FileUserDefaults::serialize() const {
    QByteArray result;
    for (const auto& line : lines_) {
        result.append(line.text.data(), static_cast<qsizetype>(line.text.size()));
        result.append('\n');
    }
    return result;
}

std::optional<DefaultsValue> FileUserDefaults::load(std::string_view key) const {
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

void FileUserDefaults::store(std::string_view key, DefaultsValue value) {
    const std::string text = std::string(key) + '=' + encodeDefaultsValue(value);
    bool replaced = false;
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (it->key != key) {
            ++it;
        } else if (!replaced) {
            it->text = text;
            replaced = true;
            ++it;
        } else {
            it = lines_.erase(it);  // a duplicate would shadow the new value on the next read
        }
    }
    if (!replaced) lines_.push_back({std::string(key), text});
    values_.insert_or_assign(std::string(key), std::move(value));
    contents_ = serialize();

    watch();
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents_) != contents_.size() || !file.commit()) {
        // The value still holds for this run; the next write tries again.
        std::fprintf(stderr, "kestrune: cannot save preferences to %s: %s\n", qPrintable(path_), qPrintable(file.errorString()));
    }
    watch();
}

}  // namespace kestrune
