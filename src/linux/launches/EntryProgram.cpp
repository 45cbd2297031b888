/*
 * Turns the programs a desktop entry names into real files on disk, free of symlinks. An entry's
 * command line is split and handed to finalProgram together with a ProgramLookup; the lookup built
 * here answers by searching PATH, a flatpak deployment or a plain path, and each of these ends in
 * resolveFile, which walks the path one component at a time. Symlinks passed on the way can be
 * gathered in a FollowedLinks record, keyed by the file they led to. Nothing is cached: the
 * environment and the file system are read on every call, so an answer holds only for that moment.
 */
#include "EntryProgram.h"

#include "linux/applications/EntryCommand.h"
#include "linux/applications/DesktopEntryFile.h"
#include "linux/common/GLibPtr.h"
#include "core/SharedPrograms.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

namespace kestrune {

namespace {

namespace fs = std::filesystem;

// A chain of symlinks longer than this is a loop, as the kernel counts it.
constexpr int maxLinks = 40;

// Empty parts are dropped, so "//usr/bin/" gives "usr", "bin". "." and ".." are kept, since what
// ".." means depends on the links resolved before it.
std::deque<std::string> components(std::string_view path) {
    std::deque<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<ResolvedFile> executableFile(std::string_view path, FollowedLinks* links) {
    auto found = resolveFile(path);
    if (!found || ::access(found->path.c_str(), X_OK) != 0) return std::nullopt;
    if (links) {
        // Appends instead of replacing: one file may be reached by several names, and the links of
        // the earlier ones must stay known.
        auto& known = (*links)[found->path];
        known.insert(known.end(), found->links.begin(), found->links.end());
    }
    return found;
}

std::optional<std::string> findExecutable(std::string_view name, const std::optional<std::string>& searchPath,
                                          FollowedLinks* links) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        // A relative path in an Exec line depends on a working directory nobody knows here.
        if (name.front() != '/') return std::nullopt;
        const auto found = executableFile(name, links);
        return found ? std::optional(found->path) : std::nullopt;
    }
    const char* env = std::getenv("PATH");
    // A given search path replaces PATH entirely. The built-in default serves only when PATH is
    // unset: an empty one finds nothing.
    const std::string path = searchPath ? *searchPath : env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const auto dir = std::string_view(path).substr(start, end - start);
        // Empty and relative folders in the list are skipped, because they too would depend on a
        // working directory.
        if (!dir.empty() && dir.front() == '/') {
            if (const auto found = executableFile(std::string(dir) + "/" + std::string(name), links)) return found->path;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The user's installation comes before the system's, and flatpakProgram returns the first match,
// so this order decides which one wins.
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

std::optional<std::string> flatpakProgram(std::string_view appID, std::string_view command, FollowedLinks* links) {
    // The ID becomes one folder name below "app": a slash or a leading dot could lead to another
    // folder.
    if (appID.empty() || appID.find('/') != std::string_view::npos || appID.front() == '.') return std::nullopt;
    for (const auto& installation : flatpakInstallations()) {
        const auto deploy = installation / "app" / std::string(appID) / "current" / "active";
        // Started afresh for each installation, because without a given command the name comes
        // from that deployment's own metadata.
        std::string program(command);
        if (program.empty()) {
            const GLibPtr<GKeyFile> metadata(g_key_file_new());
            if (g_key_file_load_from_file(metadata.get(), (deploy / "metadata").c_str(), G_KEY_FILE_NONE, nullptr)) {
                const GLibPtr<char> value(g_key_file_get_string(metadata.get(), "Application", "command", nullptr));
                if (value) program = value.get();
            }
            if (program.empty()) continue;
        }
        // Inside the sandbox the application's files are /app, and its PATH starts with /app/bin.
        // What the application names is resolved there only: never `..`, never out of it.
        if (program.find('/') == std::string::npos) program = "/app/bin/" + program;
        if (!program.starts_with("/app/")) continue;
        const auto parts = components(program);
        if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return std::nullopt;
        std::error_code error;
        // The root must be free of links itself, since resolveFile takes it as already resolved
        // and does not record links within it. With it, "/app/bin/cider" becomes
        // "<root>/bin/cider".
        const auto root = fs::canonical(deploy / "files", error);
        if (error) continue;
        auto found = resolveFile(program, root.string());
        if (!found || ::access(found->path.c_str(), X_OK) != 0) continue;
        if (links) (*links)[found->path] = found->links;
        return found->path;
    }
    return std::nullopt;
}

}  // namespace

// `resolved` is the link-free part walked so far and `rest` what is still to walk. If
// /usr/bin/cider links to ../../opt/Cider/cider, the walk stands at /usr/bin, puts the target's
// five parts into `rest`, goes up twice to "" and ends at /opt/Cider/cider, with /usr/bin/cider
// recorded as a link.
std::optional<ResolvedFile> resolveFile(std::string_view path, const std::optional<std::string>& root) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    ResolvedFile found;
    auto rest = components(path);
    std::string resolved;  // "" is "/"
    if (root) {
        if (rest.empty() || rest.front() != "app") return std::nullopt;
        rest.pop_front();
        resolved = *root;
    }
    int followed = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            // With a root, going above it fails the whole lookup, whether the ".." stood in the
            // path or in a link's target.
            if (root && resolved == *root) return std::nullopt;
            resolved.erase(resolved.rfind('/'));
            continue;
        }
        const std::string candidate = resolved + "/" + part;
        // Tested before the file system is asked about the candidate, and for link targets too, as
        // their parts pass through this same loop.
        if (isKernelPath(candidate)) return std::nullopt;
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0) return std::nullopt;
        if (S_ISLNK(st.st_mode)) {
            if (++followed > maxLinks) return std::nullopt;
            std::error_code error;
            const auto target = fs::read_symlink(candidate, error).string();
            if (error || target.empty()) return std::nullopt;
            found.links.push_back(candidate);
            auto parts = components(target);
            if (target.front() == '/') {
                if (root) {
                    // The sandbox's /app is the deployment; anything else is the host's.
                    if (parts.empty() || parts.front() != "app") return std::nullopt;
                    parts.pop_front();
                    resolved = *root;
                } else {
                    resolved.clear();
                }
            }
            // The target goes before what was left of the path. `resolved` has not moved onto the
            // link, so a relative target starts from the folder holding it.
            rest.insert(rest.begin(), parts.begin(), parts.end());
            continue;
        }
        if (!rest.empty() && !S_ISDIR(st.st_mode)) return std::nullopt;
        resolved = candidate;
    }
    struct stat st {};
    // Only a regular file counts: a folder, a device or "/" itself gives none.
    if (resolved.empty() || ::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    found.path = std::move(resolved);
    return found;
}

std::vector<std::string> flatpakFolders() {
    std::vector<std::string> folders;
    for (const auto& installation : flatpakInstallations()) {
        std::error_code error;
        // The weak form also accepts an installation that does not exist yet, resolving the part
        // that does.
        const auto real = fs::weakly_canonical(installation, error);
        folders.push_back((error ? installation : real).string());
    }
    return folders;
}

// `links` may be null. Otherwise the returned functions keep the bare pointer, so the record must
// outlive them.
ProgramLookup systemProgramLookup(FollowedLinks* links) {
    return {
        [links](std::string_view name, const std::optional<std::string>& searchPath) {
            return findExecutable(name, searchPath, links);
        },
        [links](std::string_view path) -> std::optional<std::string> {
            // Execute permission is not asked for here, unlike in the other two functions.
            auto found = resolveFile(path);
            if (!found) return std::nullopt;
            if (links) (*links)[found->path] = found->links;
            return found->path;
        },
        [links](std::string_view appID, std::string_view command) { return flatpakProgram(appID, command, links); },
    };
}

std::optional<std::string> entryProgram(std::string_view desktopFile, const ProgramLookup& lookup) {
    const std::string path(desktopFile);
    // An entry whose TryExec is missing is refused, as launchers refuse it: nothing to watch then.
    const auto entry = DesktopEntryFile::read(path);
    if (!entry) return std::nullopt;
    if (entry->exec) {
        if (const auto args = execArgv(*entry->exec)) {
            if (auto program = finalProgram(*args, lookup)) return program;
        }
    }
    // Reached when Exec is absent, cannot be split or leads to no program. TryExec is passed as a
    // single argument, so blanks in it do not split it.
    if (entry->tryExec) return finalProgram({*entry->tryExec}, lookup);
    return std::nullopt;
}

// Collects every program found rather than one answer. It reads the keys directly, and a file that
// cannot be loaded names nothing.
NamedPrograms programsNamedBy(std::string_view desktopFile, const ProgramLookup& lookup) {
    NamedPrograms named;
    const GLibPtr<GKeyFile> file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), std::string(desktopFile).c_str(), G_KEY_FILE_NONE, nullptr)) return named;
    const auto value = [&](const char* key) {
        const GLibPtr<char> text(g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
        return text ? std::optional<std::string>(text.get()) : std::nullopt;
    };
    const auto exec = value("Exec");
    const auto tryExec = value("TryExec");
    // Whether what its Exec finally runs is known (an entry without one runs nothing).
    bool resolved = !exec;
    for (const auto* text : {&exec, &tryExec}) {
        if (!*text) continue;
        // TryExec is a program's name or path, never a command line: one with a blank is one file.
        const auto args = text == &exec ? execArgv(**text) : std::optional(std::vector<std::string>{**text});
        if (!args || args->empty()) continue;
        // Both the first word and what it finally runs are named, so a wrapper is listed beside
        // its program. Where the two are the same file, it appears twice.
        if (auto first = lookup.executable(args->front(), std::nullopt)) named.programs.push_back(std::move(*first));
        auto last = finalProgram(*args, lookup);
        // Only Exec decides this; finding TryExec's program does not tell what the entry runs.
        if (text == &exec) resolved = last.has_value();
        if (last) named.programs.push_back(std::move(*last));
    }
    if (!resolved) {
        // It may start anywhere it says: its Path, else the home folder, where launchers start it.
        const auto path = value("Path");
        const char* home = std::getenv("HOME");
        const std::string homeFolder = home != nullptr && home[0] == '/' ? home : "";
        // Exec is surely set here, as an entry without one starts out resolved.
        named.unresolved = opaqueCommand(*exec + " " + tryExec.value_or("") + " " + path.value_or(""), homeFolder);
        // A relative Path is not used as a folder, and without an absolute HOME none is added.
        if (path && path->starts_with('/')) named.unresolved->folders.push_back(*path);
        else if (!homeFolder.empty()) named.unresolved->folders.push_back(homeFolder);
    }
    return named;
}

// Device and inode together, as an inode number is unique only within its device. Since stat
// follows links, a symlink and its target compare equal, as do two hard links; a file replaced by
// renaming another over it gets a new identity.
std::optional<FileId> fileIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.front() != '/' || isKernelPath(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace kestrune
