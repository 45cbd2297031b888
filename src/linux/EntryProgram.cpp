#include "EntryProgram.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

std::optional<std::string> canonicalFile(const fs::path& path, bool executable) {
    std::error_code error;
    const auto resolved = fs::canonical(path, error);
    if (error || !fs::is_regular_file(resolved, error)) return std::nullopt;
    if (executable && ::access(resolved.c_str(), X_OK) != 0) return std::nullopt;
    return resolved.string();
}

std::optional<std::string> findExecutable(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        // A relative path in an Exec line depends on a working directory nobody knows here.
        if (name.front() != '/') return std::nullopt;
        return canonicalFile(fs::path(name), true);
    }
    const char* env = std::getenv("PATH");
    const std::string_view path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find(':', start);
        if (end == std::string_view::npos) end = path.size();
        const auto dir = path.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/') {
            if (auto found = canonicalFile(fs::path(dir) / name, true)) return found;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The user's installation comes before the system one, so flatpakProgram prefers the user's copy
// of an application present in both.
std::vector<fs::path> flatpakInstallations() {
    std::vector<fs::path> dirs;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        dirs.emplace_back(fs::path(data) / "flatpak");
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        dirs.emplace_back(fs::path(home) / ".local/share/flatpak");
    }
    dirs.emplace_back("/var/lib/flatpak");
    return dirs;
}

std::optional<std::string> flatpakProgram(std::string_view appID, std::string_view command) {
    if (appID.empty() || appID.find('/') != std::string_view::npos || appID.front() == '.') return std::nullopt;
    for (const auto& installation : flatpakInstallations()) {
        const auto deploy = installation / "app" / std::string(appID) / "current" / "active";
        std::string program(command);
        if (program.empty()) {
            GKeyFile* metadata = g_key_file_new();
            if (g_key_file_load_from_file(metadata, (deploy / "metadata").c_str(), G_KEY_FILE_NONE, nullptr)) {
                GString_ value(g_key_file_get_string(metadata, "Application", "command", nullptr));
                if (value) program = value.get();
            }
            g_key_file_free(metadata);
            if (program.empty()) continue;
        }
        // Inside the sandbox the application's files are /app, and its PATH starts with /app/bin.
        fs::path file;
        if (program.starts_with("/app/")) file = deploy / "files" / program.substr(5);
        else if (program.find('/') == std::string::npos) file = deploy / "files" / "bin" / program;
        else continue;
        if (auto found = canonicalFile(file, true)) return found;
    }
    return std::nullopt;
}

}  // namespace

ProgramLookup systemProgramLookup() {
    return {
        findExecutable,
        [](std::string_view path) -> std::optional<std::string> {
            if (path.empty() || path.front() != '/') return std::nullopt;
            return canonicalFile(fs::path(path), false);
        },
        flatpakProgram,
    };
}

std::optional<std::vector<std::string>> execArguments(std::string_view execLine) {
    const std::string line(execLine);
    int argc = 0;
    char** argv = nullptr;
    if (!g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) return std::nullopt;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::string arg;
        const std::string_view raw = argv[i];
        bool fieldOnly = false;
        for (std::size_t j = 0; j < raw.size(); ++j) {
            if (raw[j] != '%' || j + 1 == raw.size()) {
                arg.push_back(raw[j]);
                continue;
            }
            const char code = raw[++j];
            if (code == '%') arg.push_back('%');
            else fieldOnly = fieldOnly || raw.size() == 2;  // other codes expand to files, URLs, the name…
        }
        if (!fieldOnly) args.push_back(std::move(arg));
    }
    g_strfreev(argv);
    return args;
}

std::optional<std::string> entryProgram(std::string_view desktopFile, const ProgramLookup& lookup) {
    const std::string path(desktopFile);
    // GIO refuses an entry whose TryExec is missing, as launchers do: nothing to watch then.
    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(g_desktop_app_info_new_from_filename(path.c_str()),
                                                                      g_object_unref);
    if (!info) return std::nullopt;
    GString_ exec(g_desktop_app_info_get_string(info.get(), "Exec"));
    if (exec) {
        if (const auto args = execArguments(exec.get())) {
            if (auto program = finalProgram(*args, lookup)) return program;
        }
    }
    GString_ tryExec(g_desktop_app_info_get_string(info.get(), "TryExec"));
    if (tryExec) return finalProgram({tryExec.get()}, lookup);
    return std::nullopt;
}

}  // namespace kestrune
