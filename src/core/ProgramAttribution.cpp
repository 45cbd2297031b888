#include "ProgramAttribution.h"

#include "SharedPrograms.h"

#include <algorithm>
#include <cctype>

namespace kestrune {
namespace {

std::string_view fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Words split at what cannot be inside a file name in a command: blanks, quotes, operators,
// assignments and PATH-like lists. Parentheses only around a word (a subshell, $(…)).
constexpr std::string_view separators = " \t\n'\";&|<>=:";

bool isNameChar(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); }

// Whether the word's last component is computed by the shell: a variable, a command's output
// or a glob. Positional parameters ($@, $1 …) expand to words of the command line itself.
bool computesName(std::string_view word) {
    const auto last = word.substr(word.rfind('/') == std::string_view::npos ? 0 : word.rfind('/') + 1);
    if (last == "[" || last == "[[" || last == "]" || last == "]]") return false;  // the test command
    for (std::size_t i = 0; i < last.size(); ++i) {
        const char c = last[i];
        if (c == '`' || c == '*' || c == '?' || c == '[') return true;
        if (c != '$' || i + 1 == last.size()) continue;
        char next = last[i + 1];
        if (next == '{' && i + 2 < last.size()) next = last[i + 2];
        if (next == '(' || (isNameChar(next) && !std::isdigit(static_cast<unsigned char>(next)))) return true;
    }
    return false;
}

}  // namespace

OpaqueCommand opaqueCommand(std::string_view text, std::string_view home) {
    OpaqueCommand command;
    std::string expanded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || separators.find(text[i - 1]) != std::string_view::npos || text[i - 1] == '(';
        const auto rest = text.substr(i);
        if (!home.empty() && wordStart && rest.starts_with('~') && (rest.size() == 1 || rest[1] == '/' ||
                                                                      separators.find(rest[1]) != std::string_view::npos)) {
            expanded += home;
        } else if (const bool braced = rest.starts_with("${HOME}");
                   !home.empty() && (braced || (rest.starts_with("$HOME") && (rest.size() == 5 || !isNameChar(rest[5]))))) {
            expanded += home;
            i += braced ? 6 : 4;
        } else {
            expanded += text[i];
        }
    }
    const auto add = [&](std::string word, bool token) {
        while (!word.empty() && word.front() == '(') word.erase(word.begin());
        while (!word.empty() && word.back() == ')') word.pop_back();
        if (word.empty()) return;
        if (token && computesName(word)) command.anyFile = true;
        if (std::find(command.words.begin(), command.words.end(), word) == command.words.end()) command.words.push_back(std::move(word));
    };
    // A quoted part is also a word as a whole: a path with a blank in it.
    for (const char quote : {'\'', '"'}) {
        for (std::size_t open = expanded.find(quote); open != std::string::npos;) {
            const auto close = expanded.find(quote, open + 1);
            if (close == std::string::npos) break;
            add(expanded.substr(open + 1, close - open - 1), false);
            open = expanded.find(quote, close + 1);
        }
    }
    std::string word;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (c == '\\' && i + 1 < expanded.size()) {
            word += expanded[++i];
        } else if (separators.find(c) != std::string_view::npos) {
            add(std::move(word), true);
            word.clear();
        } else {
            word += c;
        }
    }
    add(std::move(word), true);
    return command;
}

bool mayRun(const OpaqueCommand& command, const NamedProgram& program, const IdentifyFile& identify) {
    if (command.anyFile) return true;
    std::vector<std::string_view> names{program.path};
    names.insert(names.end(), program.links.begin(), program.links.end());
    // The program's own folder, not a link's (/usr/bin): what else is run there is unknown.
    const auto folder = identify(std::string(folderOf(program.path)));
    const auto isProgramOrFolder = [&](const std::string& path) {
        const auto found = identify(path);
        return found && (*found == program.file || found == folder);
    };
    std::vector<std::string> bases = command.folders;
    for (const auto& word : command.words) {
        if (word.front() == '/') bases.push_back(word);
    }
    for (std::string word : command.words) {
        while (word.size() > 1 && word.back() == '/') word.pop_back();
        const auto name = fileName(word);
        if (std::any_of(names.begin(), names.end(), [&](std::string_view n) { return fileName(n) == name; })) return true;
        if (word.front() == '/') {
            if (isProgramOrFolder(word)) return true;
            continue;
        }
        for (const auto& base : bases) {
            if (isProgramOrFolder(base + "/" + word)) return true;
        }
    }
    return false;
}

bool isAppleMusic(Attribution attribution) {
    return attribution == Attribution::inAppleMusicUnit || attribution == Attribution::ownProgram ||
           attribution == Attribution::ownProgramInOtherUnit;
}

Attribution attribute(const ProcessFacts& process) {
    if (!process.usersOwn) return Attribution::otherUser;
    if (process.kestrune) return Attribution::kestrune;
    if (process.inAppleMusicUnit) return Attribution::inAppleMusicUnit;
    if (!process.runsProgram) return Attribution::otherProgram;
    // What the process runs decides, not where: a terminal, a dock or a launcher keeps its
    // own unit, and only this process (with what it starts) is Apple Music's.
    return process.inOtherApplicationUnit ? Attribution::ownProgramInOtherUnit : Attribution::ownProgram;
}

Ownership programOwnership(const NamedProgram& program, const ProgramUses& uses, const IdentifyFile& identify) {
    std::vector<std::string_view> all{program.path};
    all.insert(all.end(), program.links.begin(), program.links.end());
    for (const std::string_view name : all) {
        if (isKernelPath(name)) return Ownership::kernelFile;
    }
    if (program.file == uses.kestrune) return Ownership::kestrune;
    if (uses.otherEntries.contains(program.file)) return Ownership::otherEntry;
    for (const std::string_view name : all) {
        if (sharedKindOf(fileName(name))) return Ownership::sharedKind;
    }
    for (const auto& command : uses.unresolved) {
        if (mayRun(command, program, identify)) return Ownership::unresolvedEntry;
    }
    return Ownership::alone;
}

}  // namespace kestrune
