#include "linux/launches/WebAppProcesses.h"

#include <algorithm>
#include <string>

namespace kestrune {
namespace {

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

}  // namespace

bool runsWebApp(const ProcessTable& table, pid_t pid, std::string_view profile) {
    const std::string_view wanted = withoutTrailingSlashes(profile);
    if (wanted.empty()) return false;
    const auto words = table.commandLine(pid);
    if (std::find(words.begin(), words.end(), "--application-mode") == words.end()) return false;
    constexpr std::string_view option = "--profile";
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == option && i + 1 < words.size() && withoutTrailingSlashes(words[i + 1]) == wanted) return true;
        if (word.starts_with(option) && word.size() > option.size() && word[option.size()] == '=' &&
            withoutTrailingSlashes(word.substr(option.size() + 1)) == wanted)
            return true;
    }
    return false;
}

std::vector<pid_t> webAppProcesses(const ProcessTable& table, std::string_view profile) {
    std::vector<pid_t> found;
    for (const pid_t pid : table.processes()) {
        if (pid == table.self() || !table.ownedByUser(pid) || (table.self() != 0 && table.descendsFrom(pid, table.self())))
            continue;
        if (runsWebApp(table, pid, profile)) found.push_back(pid);
    }
    return found;
}

}  // namespace kestrune
