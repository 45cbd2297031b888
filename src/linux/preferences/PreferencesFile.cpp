#include "PreferencesFile.h"

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace kestrune {

namespace {

constexpr const char* settingsGroup = "General";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto end = text.find('\n');
        result.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return result;
}

std::string takeError(GError* error) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

// A value as earlier versions wrote it: true/false, a decimal integer, or a quoted text with
// \" \\ \n escapes. An unquoted word that is neither reads as that text.
std::optional<DefaultsValue> decodeEarlierValue(std::string_view text) {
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

// Earlier versions took any text before "=" as the key; the key-file format does not.
bool isPlainKey(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                           c == '-';
        if (!plain) return false;
    }
    return true;
}

// The first line that is neither blank nor a comment tells the format apart: earlier
// versions wrote no group, so a file that opens with one is a key file, whichever group it is.
bool startsWithAGroup(std::string_view text) {
    for (const auto line : lines(text)) {
        const auto content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        return content.front() == '[';
    }
    return false;
}

bool keyFileReads(const std::string& text) {
    const GLibPtr<GKeyFile> probe(g_key_file_new());
    return g_key_file_load_from_data(probe.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
}

// A key file that the key-file reader refuses as a whole, with each line it refuses on its
// own made a comment, so that one stray line costs only itself. Keys above every group
// belong to ours.
std::string withUnreadableLinesAsComments(std::string_view bytes, std::size_t& unreadable) {
    std::string text;
    bool inGroup = false;
    for (const auto line : lines(bytes)) {
        const auto content = trimmed(line);
        const std::string whole = std::string(line) + "\n";
        if (content.empty() || content.front() == '#') {
            text.append(whole);
        } else if (content.front() == '[' && keyFileReads(whole)) {
            inGroup = true;
            text.append(whole);
        } else if (content.front() != '[' && keyFileReads(std::string("[") + settingsGroup + "]\n" + whole)) {
            if (!inGroup) text.append("[").append(settingsGroup).append("]\n");
            inGroup = true;
            text.append(whole);
        } else {
            text.append("#").append(whole);
            ++unreadable;
        }
    }
    // Our group, even when no line could be read, so that the written file is a key file.
    if (!inGroup) text.append("[").append(settingsGroup).append("]\n");
    return text;
}

}  // namespace

PreferencesFileRead readPreferencesFile(const std::string& path) {
    PreferencesFileRead result;
    auto refuse = [&](std::string problem) {
        result.status = PreferencesFileRead::Status::refused;
        result.bytes.clear();
        result.problem = std::move(problem);
        return result;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        return refuse(std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return refuse(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
    const auto tooLarge = "larger than " + std::to_string(maximumPreferencesFileSize / 1024) + " KiB";
    if (static_cast<std::size_t>(info.st_size) > maximumPreferencesFileSize) return refuse(tooLarge);

    // The size can change while we read: never hold more than the bound plus one chunk. A
    // page, not more: the optimised build probes every page of a frame (stack-clash
    // protection), and stack pages once touched stay resident for the process's life.
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refuse(std::strerror(errno));
        if (got == 0) break;
        result.bytes.append(chunk, static_cast<std::size_t>(got));
        if (result.bytes.size() > maximumPreferencesFileSize) return refuse(tooLarge);
    }
    result.status = PreferencesFileRead::Status::ok;
    return result;
}

std::optional<std::string> writePreferencesFile(const std::string& path, std::string_view bytes) {
    if (bytes.size() > maximumPreferencesFileSize) return "the preferences would exceed the size they are read back at";
    // Replacing a symlink would cut a file kept elsewhere (a dotfiles folder) loose from its link.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat info {};
    const int mode = ::stat(target.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : 0666;
    GError* error = nullptr;
    if (!g_file_set_contents_full(target.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, mode, &error))
        return takeError(error);
    return std::nullopt;
}


PreferencesDocument::PreferencesDocument() : file_(g_key_file_new()) {}
PreferencesDocument::~PreferencesDocument() = default;
PreferencesDocument::PreferencesDocument(PreferencesDocument&&) noexcept = default;
PreferencesDocument& PreferencesDocument::operator=(PreferencesDocument&&) noexcept = default;

PreferencesDocument::Parsed PreferencesDocument::parse(std::string_view bytes) {
    Parsed parsed;
    if (bytes.find('\0') != std::string_view::npos) {
        parsed.error = "not a text file";
        return parsed;
    }

    std::string text;
    if (startsWithAGroup(bytes)) {
        text = bytes;
        if (!keyFileReads(text)) text = withUnreadableLinesAsComments(bytes, parsed.unreadableLines);
    } else {
        // The earlier format: every setting line becomes a key of our group, in the key-file
        // spelling; nothing else is dropped, it turns into a comment.
        parsed.converted = true;
        const auto all = lines(bytes);
        std::map<std::string_view, std::size_t, std::less<>> lastLine;  // later duplicates win, as before
        std::vector<std::optional<DefaultsValue>> values(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto content = trimmed(all[i]);
            if (content.empty() || content.front() == '#' || content.front() == ';' || content.front() == '[') continue;
            const auto equals = content.find('=');
            const auto key = equals == std::string_view::npos ? std::string_view() : trimmed(content.substr(0, equals));
            if (isPlainKey(key)) values[i] = decodeEarlierValue(content.substr(equals + 1));
            if (values[i]) lastLine.insert_or_assign(key, i);
            else ++parsed.unreadableLines;
        }
        parsed.hadSettings = !lastLine.empty();

        PreferencesDocument scratch;  // spells strings with the key-file escapes
        text = "[General]\n";
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto content = trimmed(all[i]);
            const auto key = trimmed(content.substr(0, content.find('=')));
            if (content.empty() || content.front() == '#') {
                text.append(content).append("\n");
            } else if (values[i] && lastLine.at(key) == i) {
                scratch.set("value", *values[i]);
                const GLibPtr<char> raw(g_key_file_get_value(scratch.file_.get(), settingsGroup, "value", nullptr));
                text.append(key).append("=").append(raw ? raw.get() : "").append("\n");
            } else {
                text.append("#").append(content).append("\n");
            }
        }
    }

    PreferencesDocument document;
    GError* error = nullptr;
    if (!g_key_file_load_from_data(document.file_.get(), text.data(), text.size(),
                                   static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), &error)) {
        parsed.error = takeError(error);
        return parsed;
    }
    parsed.document = std::move(document);
    return parsed;
}

std::optional<DefaultsValue> PreferencesDocument::get(std::string_view key, DefaultsType type) const {
    const std::string name(key);
    GKeyFile* file = file_.get();
    if (!g_key_file_has_key(file, settingsGroup, name.c_str(), nullptr)) return std::nullopt;
    GError* error = nullptr;
    switch (type) {
    case DefaultsType::boolean: {
        const bool value = g_key_file_get_boolean(file, settingsGroup, name.c_str(), &error);
        if (error) {
            g_clear_error(&error);
            return std::nullopt;
        }
        return value;
    }
    case DefaultsType::integer: {
        const GLibPtr<char> raw(g_key_file_get_value(file, settingsGroup, name.c_str(), nullptr));
        gint64 number = 0;
        if (!raw || !g_ascii_string_to_signed(raw.get(), 10, G_MININT64, G_MAXINT64, &number, nullptr)) return std::nullopt;
        return std::int64_t{number};
    }
    case DefaultsType::string: {
        const GLibPtr<char> text(g_key_file_get_string(file, settingsGroup, name.c_str(), &error));
        if (!text) {
            g_clear_error(&error);
            return std::nullopt;
        }
        return std::string(text.get());
    }
    }
    return std::nullopt;
}

void PreferencesDocument::set(std::string_view key, const DefaultsValue& value) {
    const std::string name(key);
    GKeyFile* file = file_.get();
    if (const bool* flag = std::get_if<bool>(&value)) {
        g_key_file_set_boolean(file, settingsGroup, name.c_str(), *flag);
    } else if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
        g_key_file_set_int64(file, settingsGroup, name.c_str(), *number);
    } else {
        g_key_file_set_string(file, settingsGroup, name.c_str(), std::get<std::string>(value).c_str());
    }
}

std::string PreferencesDocument::data() const {
    gsize length = 0;
    const GLibPtr<char> text(g_key_file_to_data(file_.get(), &length, nullptr));
    return std::string(text.get(), length);
}

}  // namespace kestrune
