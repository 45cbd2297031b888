#include "ClientProcesses.h"

#include "core/AppleMusicClients.h"
#include "linux/launches/FinalProgram.h"
#include "linux/launches/LaunchesLog.h"
#include "linux/launches/ProcFields.h"
#include "linux/systemd/UnitName.h"

#include <glib.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <set>

namespace kestrune {
namespace {

// Whether `path` lies inside `folder` (an absolute path without a trailing '/').
bool inside(std::string_view path, std::string_view folder) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

// Mountinfo writes a space, tab, newline and backslash in a path as \ and three octal digits.
std::string unescapeMountPath(std::string_view field) {
    const auto octal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

constexpr std::size_t nixHashLength = 32;

// "<hash>-<name>": the hash in nix's base-32 digits (no e, o, u, t).
bool isNixStoreEntry(std::string_view entry) {
    constexpr std::string_view digits = "0123456789abcdfghijklmnpqrsvwxyz";
    return entry.size() > nixHashLength + 1 && entry[nixHashLength] == '-' &&
           entry.substr(0, nixHashLength).find_first_not_of(digits) == std::string_view::npos;
}

// An extract-and-run AppImage's folder as its runtime names it: "appimage_extracted_" and the
// MD5 of the AppImage file, in $TMPDIR or /tmp.
constexpr std::string_view extractedPrefix = "appimage_extracted_";

bool isExtractedFolderName(std::string_view name) {
    return name.size() == extractedPrefix.size() + 32 && name.starts_with(extractedPrefix) &&
           name.substr(extractedPrefix.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The extracted folder the image lies in, or none.
std::optional<std::string> extractedFolderOf(std::string_view image) {
    for (auto at = image.find('/' + std::string(extractedPrefix)); at != std::string_view::npos;
         at = image.find('/' + std::string(extractedPrefix), at + 1)) {
        const auto end = image.find('/', at + 1);
        if (end != std::string_view::npos && isExtractedFolderName(image.substr(at + 1, end - at - 1))) {
            return std::string(image.substr(0, end));
        }
    }
    return std::nullopt;
}

// Whether the folder holds any extracted AppImage: only then is an AppImage's digest worth reading.
bool holdsExtracted(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if ((found = isExtractedFolderName(entry->d_name))) break;
    }
    ::closedir(dir);
    return found;
}

std::optional<std::string> md5Of(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    GChecksum* sum = g_checksum_new(G_CHECKSUM_MD5);
    std::array<unsigned char, 64 * 1024> buffer;  // filled by read()
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) g_checksum_update(sum, buffer.data(), n);
    ::close(fd);
    std::optional<std::string> digest;
    if (n == 0) digest = g_checksum_get_string(sum);
    g_checksum_free(sum);
    return digest;
}

}  // namespace

std::optional<std::string> clientInstallFolder(std::string_view program, const std::set<std::string, std::less<>>& otherPrograms) {
    // The roots below which each folder is one package's: /opt/<package> by the file system
    // hierarchy standard, <lib>/<package> for a package's private files.
    constexpr std::array<std::string_view, 7> roots{"/opt", "/usr/lib", "/usr/lib64", "/usr/lib32", "/usr/libexec",
                                                    "/usr/local/lib", "/usr/local/opt"};
    // Folders below those roots that many packages share.
    constexpr std::array<std::string_view, 9> shared{"bin", "sbin", "lib", "lib64", "libexec", "jvm", "node_modules",
                                                     "systemd", "wine"};
    // nix's store holds each package in a folder of its own, "<hash>-<name>".
    constexpr std::string_view store = "/nix/store";
    if (isAppImageFile(program)) return std::nullopt;
    std::string_view top = inside(program, store) ? store : std::string_view();
    for (const auto root : roots) {
        if (top.empty() && inside(program, root)) top = root;
    }
    if (top.empty()) return std::nullopt;
    const auto rest = program.substr(top.size() + 1);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;  // directly in the root
    auto package = rest.substr(0, slash);
    if (top == store) {
        if (!isNixStoreEntry(package)) return std::nullopt;
        package.remove_prefix(nixHashLength + 1);
    }
    if (package.starts_with('.') || std::ranges::find(shared, package) != shared.end() ||
        package.find("-linux-") != std::string_view::npos || package.starts_with("python") ||
        package.starts_with("electron") || package.starts_with("chromium")) {
        return std::nullopt;
    }
    std::string folder(program.substr(0, top.size() + 1 + slash));
    for (const auto& other : otherPrograms) {
        if (inside(other, folder)) return std::nullopt;
    }
    return folder;
}

std::vector<std::string> appImageMounts(std::string_view mountTable, std::string_view program,
                                        const std::optional<std::string>& image) {
    // "36 35 98:0 / /tmp/.mount_CiderAb12 ro,nosuid … - fuse.Cider.AppImage /home/u/Cider.AppImage ro,…"
    std::vector<std::string> mounts;
    for (std::string_view lines = mountTable; !lines.empty();) {
        auto fields = nextLine(lines);
        for (int skipped = 0; skipped < 4; ++skipped) nextField(fields);  // ID, parent, device, root
        const auto point = nextField(fields);
        if (point.empty()) continue;
        for (auto word = nextField(fields); !word.empty() && word != "-"; word = nextField(fields)) {
        }
        nextField(fields);  // the file system type
        const auto source = nextField(fields);
        if (source.empty()) continue;
        const auto mountPoint = unescapeMountPath(point);
        if (!baseName(mountPoint).starts_with(".mount_")) continue;
        if (unescapeMountPath(source) == program || (image && inside(*image, mountPoint))) mounts.push_back(mountPoint);
    }
    return mounts;
}

ClientBounds clientBounds(const ProcessTable& table, pid_t pid, const ProgramFile& program, std::optional<std::string> unit,
                          std::set<std::string, std::less<>> otherPrograms,
                          std::function<bool(std::string_view applicationID)> ownApplication) {
    ClientBounds bounds;
    bounds.program = program;
    bounds.installFolder = clientInstallFolder(program.path, otherPrograms);
    // Only an AppImage, or a program run from a runtime's mount, has a mount of its own: the
    // mount table is not read for any other.
    const auto image = table.image(pid);
    const auto extracted = image ? extractedFolderOf(*image) : std::nullopt;
    if (isAppImageFile(program.path) || extracted || (image && image->find("/.mount_") != std::string::npos)) {
        bounds.mounts = [file = table.openMountTable(pid), path = program.path, image, extracted] {
            auto mounts = appImageMounts(file.read(), path, image);
            // Run with APPIMAGE_EXTRACT_AND_RUN=1 (or without FUSE), the runtime extracts the
            // AppImage into a folder it names after the file's digest, and runs it from there.
            if (extracted) mounts.push_back(*extracted);
            // The session's temporary folder, as the runtime was given it too.
            const char* temp = std::getenv("TMPDIR");
            const std::string folder = temp && temp[0] == '/' ? temp : "/tmp";
            if (isAppImageFile(path) && holdsExtracted(folder)) {
                if (const auto digest = md5Of(path)) mounts.push_back(folder + "/" + std::string(extractedPrefix) + *digest);
            }
            return mounts;
        };
    }
    bounds.unit = std::move(unit);
    bounds.otherPrograms = std::move(otherPrograms);
    bounds.ownApplication = std::move(ownApplication);
    return bounds;
}

ProcessTable::Belonging clientBelonging(const ProcessTable& table, ClientBounds bounds) {
    const auto shared = std::make_shared<const ClientBounds>(std::move(bounds));
    const auto mounts = std::make_shared<std::optional<std::vector<std::string>>>();
    // Each decision is said once for the client, though the rules are asked again and again.
    const auto told = std::make_shared<std::set<pid_t>>();
    const auto tell = [told](pid_t pid, const std::optional<std::string>& unit, const char* what) {
        if (told->insert(pid).second) qCDebug(launchesLog, "pid %d in %s %s", pid, unit.value_or("no unit").c_str(), what);
    };
    // Its own program, a file of its install folder or of its AppImage's mount: the client's
    // beyond doubt, wherever it runs.
    const auto own = [table, shared, mounts](pid_t pid) {
        const auto& client = *shared;
        if (table.matches(pid, client.program) != ProcessTable::Match::none) return true;
        const auto image = table.image(pid);
        if (!image) return false;
        // A path in another mount namespace (a container's) names another file.
        if (client.installFolder && inside(*image, *client.installFolder)) return table.sharesMountNamespace(pid);
        if (!*mounts) *mounts = client.mounts ? client.mounts() : std::vector<std::string>{};
        return std::ranges::any_of(**mounts, [&](const std::string& mount) { return inside(*image, mount); }) &&
               table.sharesMountNamespace(pid);
    };
    ProcessTable::Belonging belonging;
    belonging.tied = [table, own, tell](pid_t pid) {
        if (!own(pid)) return false;
        tell(pid, table.unitOf(pid), "runs the client's program or one of its files: ends with it");
        return true;
    };
    belonging.spared = [table, shared, own, tell](pid_t pid) {
        const auto& client = *shared;
        // Another entry's program, as its image or as the script its interpreter runs.
        const auto image = table.image(pid);
        if (image && client.otherPrograms.contains(*image)) {
            tell(pid, table.unitOf(pid), "runs another entry's program: spared with what it started");
            return true;
        }
        if (image && runsScripts(baseName(*image))) {
            const auto args = table.commandLine(pid);
            const auto operand = args.size() < 2 ? std::nullopt
                                                 : scriptOperand(baseName(*image), std::vector<std::string>(args.begin() + 1, args.end()));
            if (operand && client.otherPrograms.contains(args[*operand + 1])) {
                tell(pid, table.unitOf(pid), "runs another entry's script: spared with what it started");
                return true;
            }
        }
        // Moved into another application's unit (a browser the desktop opened for it): that
        // unit's, unless it is the client's own beyond doubt. The client's unit, Apple Music's,
        // and that of what started it (the client's helper run in a terminal's) are the client's.
        const auto unit = table.unitOf(pid);
        if (unit && unit != client.unit) {
            const auto parsed = parseApplicationUnit(*unit);
            const auto moved = [&] {
                const auto identity = table.identity(pid);
                return !identity || table.unitOf(identity->parent) != unit;
            };
            if (parsed && !(client.ownApplication && client.ownApplication(parsed->applicationID)) && moved() && !own(pid)) {
                tell(pid, unit, "is in another application's unit: spared with what it started");
                return true;
            }
        }
        return false;
    };
    return belonging;
}

}  // namespace kestrune
