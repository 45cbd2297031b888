#include "ClientProcesses.h"

#include "core/AppleMusicClients.h"
#include "linux/launches/FinalProgram.h"
#include "linux/launches/LaunchesLog.h"
#include "linux/launches/ProcFields.h"
#include "linux/systemd/UnitName.h"

#include <algorithm>
#include <array>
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

}  // namespace

std::optional<std::string> clientInstallFolder(std::string_view program, const std::set<std::string, std::less<>>& otherPrograms) {
    // The roots below which each folder is one package's: /opt/<package> by the file system
    // hierarchy standard, <lib>/<package> for a package's private files.
    constexpr std::array<std::string_view, 7> roots{"/opt", "/usr/lib", "/usr/lib64", "/usr/lib32", "/usr/libexec",
                                                    "/usr/local/lib", "/usr/local/opt"};
    // Folders below those roots that many packages share.
    constexpr std::array<std::string_view, 9> shared{"bin", "sbin", "lib", "lib64", "libexec", "jvm", "node_modules",
                                                     "systemd", "wine"};
    if (isAppImageFile(program)) return std::nullopt;
    for (const auto root : roots) {
        if (!inside(program, root)) continue;
        const auto rest = program.substr(root.size() + 1);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos || slash == 0) return std::nullopt;  // directly in the root
        const auto package = rest.substr(0, slash);
        if (package.starts_with('.') || std::ranges::find(shared, package) != shared.end() ||
            package.find("-linux-") != std::string_view::npos || package.starts_with("python") ||
            package.starts_with("electron") || package.starts_with("chromium")) {
            return std::nullopt;
        }
        std::string folder(program.substr(0, root.size() + 1 + slash));
        for (const auto& other : otherPrograms) {
            if (inside(other, folder)) return std::nullopt;
        }
        return folder;
    }
    return std::nullopt;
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
    if (isAppImageFile(program.path) || (image && image->find("/.mount_") != std::string::npos)) {
        bounds.mounts = [file = table.openMountTable(pid), path = program.path, image] {
            return appImageMounts(file.read(), path, image);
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
        if (client.installFolder && inside(*image, *client.installFolder)) return true;
        if (!*mounts) *mounts = client.mounts ? client.mounts() : std::vector<std::string>{};
        return std::ranges::any_of(**mounts, [&](const std::string& mount) { return inside(*image, mount); });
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
