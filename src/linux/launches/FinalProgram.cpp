#include "FinalProgram.h"

#include "core/SharedPrograms.h"
#include "linux/applications/EntryCommand.h"

#include <algorithm>
#include <array>
#include <span>

namespace kestrune {
namespace {

using Args = std::span<const std::string>;
using SearchPath = std::optional<std::string>;

// A wrapper nesting deeper than this is not a real desktop entry.
constexpr int maxDepth = 8;
// What execvp searches when PATH is unset (glibc's _CS_PATH).
constexpr std::string_view defaultSearchPath = "/bin:/usr/bin";

enum class Kind { program, env, shell, interpreter, flatpak, wrapper, opaque };

// Wrappers that run the rest of their command line after a few options of their own.
constexpr std::array wrappers{std::string_view("nohup"), std::string_view("setsid"), std::string_view("nice"),
                              std::string_view("prime-run"), std::string_view("gamemoderun")};

Kind kindOf(std::string_view name) {
    if (name == "env") return Kind::env;
    if (name == "flatpak") return Kind::flatpak;
    if (isShellName(name)) return Kind::shell;
    if (isInterpreterName(name)) return Kind::interpreter;
    if (std::find(wrappers.begin(), wrappers.end(), name) != wrappers.end()) return Kind::wrapper;
    // Anything else that only starts, hosts or multiplexes programs chooses them itself.
    const auto shared = sharedKindOf(name);
    if (shared == SharedKind::launcher || shared == SharedKind::compatibilityLayer || shared == SharedKind::multiCall ||
        shared == SharedKind::shell || shared == SharedKind::interpreter) {
        return Kind::opaque;
    }
    return Kind::program;
}

// How an interpreter's command line is read: short options that take the next word (or the
// rest of their cluster), short and long options that run code given another way.
struct Syntax {
    std::string_view family;
    std::string_view withArgument;
    std::string_view runsCode;
    std::array<std::string_view, 7> longWithArgument{};
    std::array<std::string_view, 6> longRunsCode{};
};

constexpr std::array syntaxes{
    Syntax{"python", "WXQ", "cm"},
    Syntax{"pypy", "WXQ", "cm"},
    Syntax{"perl", "I", "eE"},
    Syntax{"ruby", "IrCE", "e"},
    Syntax{"node", "rC", "ep", {"--require", "--import", "--loader", "--experimental-loader", "--conditions", "--title"},
           {"--eval", "--print"}},
    Syntax{"php", "cdz", "rBRFEa"},
    Syntax{"lua", "l", "e"},
    Syntax{"luajit", "lbj", "e"},
};
constexpr Syntax shellSyntax{"sh", "oO", "cs", {"--rcfile", "--init-file"}};
// The dynamic loader run as a program (`ld-linux-x86-64.so.2 [options] PROGRAM`) runs its
// first operand; some of its options only inspect it. It has no short options.
constexpr Syntax loaderSyntax{"ld.so", "", "",
                              {"--library-path", "--inhibit-rpath", "--audit", "--preload", "--argv0",
                               "--glibc-hwcaps-prepend", "--glibc-hwcaps-mask"},
                              {"--list", "--verify", "--help", "--version", "--list-tunables", "--list-diagnostics"}};
// Interpreters whose options are not known here: any option makes the script unknown.
constexpr Syntax unknownSyntax{"", "", ""};

// ld-linux.so.2, ld-linux-x86-64.so.2, ld-linux-aarch64.so.1, ld64.so.2, ld-musl-x86_64.so.1, ld.so.
bool isLoaderName(std::string_view name) {
    return name == "ld.so" || ((name.starts_with("ld-linux") || name.starts_with("ld64.so") || name.starts_with("ld-musl-")) &&
                               name.find(".so") != std::string_view::npos);
}

const Syntax& syntaxOf(std::string_view interpreter) {
    if (isShellName(interpreter)) return shellSyntax;
    if (isLoaderName(interpreter)) return loaderSyntax;
    if (interpreter == "nodejs") return syntaxes[4];
    for (const auto& syntax : syntaxes) {
        if (!interpreter.starts_with(syntax.family)) continue;
        const auto rest = interpreter.substr(syntax.family.size());
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) return syntax;
    }
    return unknownSyntax;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::string> resolve(Args argv, const ProgramLookup& lookup, int depth, const SearchPath& path);

std::optional<std::string> script(std::string_view interpreter, Args rest, const ProgramLookup& lookup) {
    const std::vector<std::string> args(rest.begin(), rest.end());
    const auto operand = scriptOperand(interpreter, args);
    if (!operand || args[*operand].find('/') == std::string::npos || !lookup.file) return std::nullopt;
    auto file = lookup.file(args[*operand]);
    // A script whose file is itself a launcher (a copy of env, say) tells nothing.
    if (file && kindOf(baseName(*file)) != Kind::program) return std::nullopt;
    return file;
}

// env [-i] [-0] [-v] [-u NAME] [-C DIR] [--opt[=value]] [NAME=value]... PROGRAM ARGS
std::optional<std::string> throughEnv(Args rest, const ProgramLookup& lookup, int depth, SearchPath path) {
    std::size_t i = 0;
    for (; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-i" || arg == "--ignore-environment" || arg == "-") {
            path = std::string(defaultSearchPath);
            continue;
        }
        if (arg == "-u" || arg == "--unset") {
            if (++i < rest.size() && rest[i] == "PATH") path = std::string(defaultSearchPath);
            continue;
        }
        if (arg == "-C" || arg == "--chdir") {
            ++i;
            continue;
        }
        // -S splits its argument into more words, -P searches another PATH: both change the program.
        if (arg.starts_with("-S") || arg.starts_with("--split-string") || arg.starts_with("-P") ||
            arg.starts_with("-u") || arg.starts_with("--unset=")) {
            return std::nullopt;
        }
        if (arg.starts_with("-")) continue;
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            if (arg.substr(0, eq) == "PATH") path = std::string(arg.substr(eq + 1));
            continue;
        }
        break;
    }
    return resolve(rest.subspan(std::min(i, rest.size())), lookup, depth + 1, path);
}

std::optional<std::string> throughCommand(std::string_view command, const ProgramLookup& lookup, int depth,
                                          SearchPath path, bool execOnly);

// sh [-flags] [-o opt] -c 'command' [name args] | sh [-flags] script [args]
std::optional<std::string> throughShell(std::string_view shell, Args rest, const ProgramLookup& lookup, int depth,
                                        SearchPath path) {
    const auto invocation = shellInvocation(rest);
    if (!invocation.command) return script(shell, rest, lookup);
    if (!invocation.script) return std::nullopt;
    return throughCommand(*invocation.script, lookup, depth, path, false);
}

// One simple shell command; with `execOnly`, only one that replaces the shell by its program.
std::optional<std::string> throughCommand(std::string_view command, const ProgramLookup& lookup, int depth,
                                          SearchPath path, bool execOnly) {
    auto words = splitSimpleCommand(command);
    if (!words || (execOnly && (words->empty() || words->front() != "exec"))) return std::nullopt;
    // `exec` replaces the shell, variable assignments only set the environment (PATH among it).
    std::size_t first = 0;
    while (first < words->size()) {
        const std::string& word = (*words)[first];
        if (word == "exec") {
            ++first;
            // exec -a NAME, -c and -l only change what the program sees, not which one it is.
            while (first < words->size() && (*words)[first].starts_with("-")) {
                if ((*words)[first] == "-a") ++first;
                ++first;
            }
        } else if (!word.empty() && word.front() != '=' && word.find('=') != std::string::npos &&
                   word.find('/') > word.find('=')) {
            if (word.starts_with("PATH=")) path = word.substr(5);
            ++first;
        } else {
            break;
        }
    }
    return resolve(Args(*words).subspan(std::min(first, words->size())), lookup, depth + 1, path);
}

// flatpak run [--opt[=value]]... APP [args]
std::optional<std::string> throughFlatpak(Args rest, const ProgramLookup& lookup) {
    if (rest.empty() || rest.front() != "run" || !lookup.flatpakCommand) return std::nullopt;
    constexpr std::array valued{std::string_view("--command"), std::string_view("--branch"), std::string_view("--arch"),
                                std::string_view("--runtime"), std::string_view("--cwd")};
    std::string command;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        if (!arg.starts_with("-")) return lookup.flatpakCommand(arg, command);
        const auto eq = arg.find('=');
        const auto name = arg.substr(0, eq);
        std::string_view value;
        if (eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
        } else if (listed(valued, name)) {
            if (++i == rest.size()) return std::nullopt;
            value = rest[i];
        } else if (!arg.starts_with("--")) {
            return std::nullopt;  // short options of `flatpak run` are only -v and -h; anything else is unknown
        }
        if (name == "--command") command = value;
    }
    return std::nullopt;
}

// nohup CMD, setsid [-c -f -w] CMD, nice [-n N | -N | --adjustment=N] CMD, prime-run CMD …
std::optional<std::string> throughWrapper(std::string_view name, Args rest, const ProgramLookup& lookup, int depth,
                                          const SearchPath& path) {
    std::size_t i = 0;
    while (i < rest.size() && rest[i].starts_with("-") && rest[i] != "--") {
        if (name == "nice" && rest[i] == "-n") ++i;
        else if (name != "nice" && name != "setsid") return std::nullopt;
        ++i;
    }
    if (i < rest.size() && rest[i] == "--") ++i;
    return resolve(rest.subspan(std::min(i, rest.size())), lookup, depth + 1, path);
}

std::optional<std::string> resolve(Args argv, const ProgramLookup& lookup, int depth, const SearchPath& path) {
    if (argv.empty() || depth > maxDepth || !lookup.executable || argv.front().empty()) return std::nullopt;
    const auto file = lookup.executable(argv.front(), path);
    if (!file) return std::nullopt;
    // /bin/sh is often a link to dash or busybox, /usr/bin/python3 one to python3.12: either
    // name marks a launcher. A file reached only through a link still counts as what it is.
    std::string_view name = baseName(*file);
    Kind kind = kindOf(name);
    if (kind == Kind::program || kind == Kind::opaque) {
        const std::string_view named = baseName(argv.front());
        if (kindOf(named) != Kind::program) {
            kind = kindOf(named);
            name = named;
        }
    }
    const auto rest = argv.subspan(1);
    switch (kind) {
        case Kind::program: return file;
        case Kind::env: return throughEnv(rest, lookup, depth, path);
        case Kind::shell: return throughShell(name, rest, lookup, depth, path);
        case Kind::interpreter: return script(name, rest, lookup);
        case Kind::flatpak: return throughFlatpak(rest, lookup);
        case Kind::wrapper: return throughWrapper(name, rest, lookup, depth, path);
        case Kind::opaque: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isLauncherName(std::string_view fileName) { return kindOf(fileName) != Kind::program; }

bool runsScripts(std::string_view fileName) {
    return isShellName(fileName) || isInterpreterName(fileName) || isLoaderName(fileName);
}

std::optional<std::size_t> scriptOperand(std::string_view interpreter, const std::vector<std::string>& args) {
    const Syntax& syntax = syntaxOf(interpreter);
    const bool shell = &syntax == &shellSyntax;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-") return std::nullopt;  // standard input
        if (arg == "--" && &syntax != &loaderSyntax) return i + 1 < args.size() ? std::optional(i + 1) : std::nullopt;
        const bool option = arg.size() > 1 && (arg.front() == '-' || (shell && arg.front() == '+'));
        if (!option) {
            // The loader takes a name without a '/' for a library to search for, not a file here.
            if (&syntax == &loaderSyntax && arg.find('/') == std::string_view::npos) return std::nullopt;
            return i;
        }
        if (&syntax == &unknownSyntax || (&syntax == &loaderSyntax && !arg.starts_with("--"))) return std::nullopt;
        if (arg.starts_with("--")) {
            const auto name = arg.substr(0, arg.find('='));
            if (listed(syntax.longRunsCode, name)) return std::nullopt;
            const bool withArgument = listed(syntax.longWithArgument, name);
            // The loader takes any other word for the program's name, which fails to load.
            if (&syntax == &loaderSyntax && !withArgument && name != "--inhibit-cache") return std::nullopt;
            if (withArgument && name.size() == arg.size()) ++i;
            continue;
        }
        for (std::size_t j = 1; j < arg.size(); ++j) {
            if (syntax.runsCode.find(arg[j]) != std::string_view::npos) return std::nullopt;
            if (syntax.withArgument.find(arg[j]) != std::string_view::npos) {
                if (j + 1 == arg.size()) ++i;  // else the value is the rest of the cluster
                break;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> finalProgram(const std::vector<std::string>& argv, const ProgramLookup& lookup) {
    auto program = resolve(argv, lookup, 0, std::nullopt);
    if (program && isLauncherName(baseName(*program))) return std::nullopt;
    return program;
}

std::optional<std::string> programExecdBy(std::string_view script, const ProgramLookup& lookup) {
    constexpr std::string_view blank = " \t\r";
    const auto trimmed = [&](std::string_view line) {
        const auto first = line.find_first_not_of(blank);
        return first == std::string_view::npos ? std::string_view()
                                               : line.substr(first, line.find_last_not_of(blank) - first + 1);
    };
    const auto firstEnd = script.find('\n');
    if (!script.starts_with("#!") || firstEnd == std::string_view::npos) return std::nullopt;
    const auto interpreter = splitSimpleCommand(script.substr(2, firstEnd - 2));
    if (!interpreter || interpreter->empty()) return std::nullopt;
    std::string_view shell = baseName(interpreter->front());
    if (shell == "env" && interpreter->size() == 2) shell = (*interpreter)[1];  // #!/usr/bin/env bash
    if (!isShellName(shell)) return std::nullopt;
    // The last command is the last line that is neither blank nor a comment; one continued
    // from the line before it is only the end of a longer command.
    std::string_view last, before;
    for (std::size_t start = firstEnd + 1; start < script.size();) {
        auto end = script.find('\n', start);
        if (end == std::string_view::npos) end = script.size();
        const auto line = trimmed(script.substr(start, end - start));
        if (!line.empty() && line.front() != '#') {
            before = last;
            last = line;
        }
        start = end + 1;
    }
    if (before.ends_with('\\')) return std::nullopt;
    auto program = throughCommand(last, lookup, 1, std::nullopt, true);
    if (program && isLauncherName(baseName(*program))) return std::nullopt;
    return program;
}

}  // namespace kestrune
