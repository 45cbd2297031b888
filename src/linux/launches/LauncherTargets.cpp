#include "LauncherTargets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace kestrune {
namespace {

// A launcher script is a few lines; anything longer is an application of its own.
constexpr std::size_t maxScript = 64 * 1024;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

LauncherTargets::LauncherTargets(std::vector<std::string> flatpakRoots) : flatpakRoots_(std::move(flatpakRoots)) {}

const std::string* LauncherTargets::scriptText(const std::string& program) {
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxScript) {
        texts_.erase(program);
        return nullptr;
    }
    if (const auto known = texts_.find(program); known != texts_.end()) {
        const Text& text = known->second;
        if (text.device == st.st_dev && text.inode == st.st_ino && text.size == st.st_size &&
            sameTime(text.modified, st.st_mtim)) {
            return &text.text;
        }
    }
    Text read{st.st_dev, st.st_ino, st.st_size, st.st_mtim, {}};
    const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    std::array<char, 4096> buffer{};
    for (ssize_t n; read.text.size() <= maxScript && (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        read.text.append(buffer.data(), static_cast<std::size_t>(n));
        // Only a script's text is kept: a compiled program is remembered as empty.
        if (!read.text.starts_with("#!")) {
            read.text.clear();
            break;
        }
    }
    ::close(fd);
    return &(texts_[program] = std::move(read)).text;
}

std::vector<std::string> LauncherTargets::of(const std::string& program, const ProgramLookup& lookup) {
    std::vector<std::string> targets;
    for (const auto& root : flatpakRoots_) {
        if (program.starts_with(root + "/")) return targets;
    }
    if (const std::string* text = scriptText(program)) {
        if (auto execd = programExecdBy(*text, lookup); execd && *execd != program) targets.push_back(std::move(*execd));
    }
    // Beside the launcher itself, and a file of its own: a symlink there could lead anywhere.
    // "<name>-bin" by many packagers' habit, ".<name>-wrapped" by nix's compiled wrapper.
    const auto slash = program.rfind('/');
    for (auto beside : {program + "-bin", program.substr(0, slash + 1) + "." + program.substr(slash + 1) + "-wrapped"}) {
        struct stat st {};
        if (std::find(targets.begin(), targets.end(), beside) == targets.end() && ::lstat(beside.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && ::access(beside.c_str(), X_OK) == 0) {
            targets.push_back(std::move(beside));
        }
    }
    return targets;
}

}  // namespace kestrune
