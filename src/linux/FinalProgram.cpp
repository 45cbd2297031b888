#include "FinalProgram.h"

#include <algorithm>
#include <array>
#include <span>

namespace kestrune {
namespace {

using Args = std::span<const std::string>;

// A wrapper nesting deeper than this is not a real desktop entry.
constexpr int maxDepth = 8;

enum class Kind { program, env, shell, interpreter, flatpak, wrapper, opaque };

constexpr std::array shells{std::string_view("sh"), std::string_view("bash"), std::string_view("dash"),
                            std::string_view("zsh"), std::string_view("ksh"), std::string_view("mksh"),
                            std::string_view("ash"), std::string_view("yash"), std::string_view("posh")};
// Wrappers that run the rest of their command line after a few options of their own.
constexpr std::array wrappers{std::string_view("nohup"), std::string_view("setsid"), std::string_view("nice"),
                              std::string_view("prime-run"), std::string_view("gamemoderun")};
// Programs that start something this code cannot name from their command line.
constexpr std::array opaque{
    std::string_view("snap"),     std::string_view("xdg-open"),   std::string_view("gtk-launch"),
    std::string_view("gio"),      std::string_view("kioclient"),  std::string_view("kioclient5"),
    std::string_view("kstart"),   std::string_view("kstart5"),    std::string_view("exo-open"),
    std::string_view("systemd-run"), std::string_view("dbus-launch"), std::string_view("dbus-run-session"),
    std::string_view("sudo"),     std::string_view("pkexec"),     std::string_view("su"),
    std::string_view("doas"),     std::string_view("runuser"),    std::string_view("firejail"),
    std::string_view("bwrap"),    std::string_view("flatpak-spawn"), std::string_view("busybox"),
    std::string_view("stdbuf"),   std::string_view("timeout"),    std::string_view("taskset"),
    std::string_view("ionice"),   std::string_view("chrt"),       std::string_view("fish"),
    std::string_view("csh"),      std::string_view("tcsh"),       std::string_view("java"),
    std::string_view("mono"),     std::string_view("wine"),       std::string_view("wine64"),
    std::string_view("electron"), std::string_view("steam"),      std::string_view("xterm"),
    std::string_view("x-terminal-emulator"), std::string_view("gnome-terminal"), std::string_view("konsole"),
    std::string_view("torsocks"), std::string_view("proxychains"), std::string_view("proxychains4"),
    std::string_view("appimage-run"), std::string_view("script"),  std::string_view("xargs"),
};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// python3.12, perl5.36, ruby3.1, lua5.4, nodejs, php8.2 …: the name with a version after it.
bool isInterpreter(std::string_view name) {
    for (const std::string_view family : {"python", "pypy", "perl", "ruby", "lua", "luajit", "node", "nodejs", "php",
                                          "tclsh", "wish", "gjs", "osascript"}) {
        if (!startsWith(name, family)) continue;
        const auto rest = name.substr(family.size());
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) return true;
    }
    return false;
}

Kind kindOf(std::string_view name) {
    if (name == "env") return Kind::env;
    if (name == "flatpak") return Kind::flatpak;
    if (contains(shells, name)) return Kind::shell;
    if (isInterpreter(name)) return Kind::interpreter;
    if (contains(wrappers, name)) return Kind::wrapper;
    if (contains(opaque, name)) return Kind::opaque;
    return Kind::program;
}

std::optional<std::string> resolve(Args argv, const ProgramLookup& lookup, int depth);

std::optional<std::string> script(Args rest, const ProgramLookup& lookup) {
    if (rest.empty() || rest.front().find('/') == std::string::npos || !lookup.file) return std::nullopt;
    auto path = lookup.file(rest.front());
    // A script whose file is itself a launcher (a copy of env, say) tells nothing.
    if (path && kindOf(baseName(*path)) != Kind::program) return std::nullopt;
    return path;
}

// env [-i] [-0] [-v] [-u NAME] [-C DIR] [--opt[=value]] [NAME=value]... PROGRAM ARGS
std::optional<std::string> throughEnv(Args rest, const ProgramLookup& lookup, int depth) {
    std::size_t i = 0;
    for (; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "-u" || arg == "-C" || arg == "--unset" || arg == "--chdir") {
            ++i;
            continue;
        }
        // -S splits its argument into more words, -P searches another PATH: both change the program.
        if (startsWith(arg, "-S") || startsWith(arg, "--split-string") || startsWith(arg, "-P")) return std::nullopt;
        if (startsWith(arg, "-") && arg != "-") continue;
        if (arg.find('=') != std::string_view::npos) continue;
        break;
    }
    return resolve(rest.subspan(std::min(i, rest.size())), lookup, depth + 1);
}

// sh [-flags] [-o opt] -c 'command' [name args] | sh [-flags] script [args]
std::optional<std::string> throughShell(Args rest, const ProgramLookup& lookup, int depth) {
    bool command = false;
    std::size_t i = 0;
    for (; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        if (arg == "--" || arg == "-") {
            ++i;
            break;
        }
        if (arg == "-o" || arg == "+o" || arg == "-O" || arg == "+O" || arg == "--rcfile" || arg == "--init-file") {
            ++i;
            continue;
        }
        if (startsWith(arg, "--")) continue;  // --login, --noprofile, --norc …
        if ((arg.front() == '-' || arg.front() == '+') && arg.size() > 1) {
            if (arg.front() == '-' && arg.find('c') != std::string_view::npos) command = true;
            continue;
        }
        break;
    }
    const auto operands = rest.subspan(std::min(i, rest.size()));
    if (!command) return script(operands, lookup);
    if (operands.empty()) return std::nullopt;
    auto words = splitSimpleCommand(operands.front());
    if (!words) return std::nullopt;
    // `exec` replaces the shell, variable assignments only set the environment.
    std::size_t first = 0;
    while (first < words->size()) {
        const std::string& word = (*words)[first];
        if (word == "exec") {
            ++first;
            // exec -a NAME, -c and -l only change what the program sees, not which one it is.
            while (first < words->size() && startsWith((*words)[first], "-")) {
                if ((*words)[first] == "-a") ++first;
                ++first;
            }
        } else if (!word.empty() && word.front() != '=' && word.find('=') != std::string::npos &&
                   word.find('/') > word.find('=')) {
            ++first;
        } else {
            break;
        }
    }
    return resolve(Args(*words).subspan(std::min(first, words->size())), lookup, depth + 1);
}

// python3 script.py …: options could as well run a module or a string, so none are taken.
std::optional<std::string> throughInterpreter(Args rest, const ProgramLookup& lookup) {
    if (!rest.empty() && startsWith(rest.front(), "-")) return std::nullopt;
    return script(rest, lookup);
}

// flatpak run [--opt[=value]]... APP [args]
std::optional<std::string> throughFlatpak(Args rest, const ProgramLookup& lookup) {
    if (rest.empty() || rest.front() != "run" || !lookup.flatpakCommand) return std::nullopt;
    constexpr std::array valued{std::string_view("--command"), std::string_view("--branch"), std::string_view("--arch"),
                                std::string_view("--runtime"), std::string_view("--cwd")};
    std::string command;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        if (!startsWith(arg, "-")) return lookup.flatpakCommand(arg, command);
        const auto eq = arg.find('=');
        const auto name = arg.substr(0, eq);
        std::string_view value;
        if (eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
        } else if (contains(valued, name)) {
            if (++i == rest.size()) return std::nullopt;
            value = rest[i];
        } else if (!startsWith(arg, "--")) {
            return std::nullopt;  // short options of `flatpak run` are only -v and -h; anything else is unknown
        }
        if (name == "--command") command = value;
    }
    return std::nullopt;
}

// nohup CMD, setsid [-c -f -w] CMD, nice [-n N | -N | --adjustment=N] CMD, prime-run CMD …
std::optional<std::string> throughWrapper(std::string_view name, Args rest, const ProgramLookup& lookup, int depth) {
    std::size_t i = 0;
    while (i < rest.size() && startsWith(rest[i], "-") && rest[i] != "--") {
        if (name == "nice" && rest[i] == "-n") ++i;
        else if (name != "nice" && name != "setsid") return std::nullopt;
        ++i;
    }
    if (i < rest.size() && rest[i] == "--") ++i;
    return resolve(rest.subspan(std::min(i, rest.size())), lookup, depth + 1);
}

std::optional<std::string> resolve(Args argv, const ProgramLookup& lookup, int depth) {
    if (argv.empty() || depth > maxDepth || !lookup.executable || argv.front().empty()) return std::nullopt;
    const auto path = lookup.executable(argv.front());
    if (!path) return std::nullopt;
    // /bin/sh is often a link to dash or busybox, /usr/bin/python3 one to python3.12: either
    // name marks a launcher. A file reached only through a link still counts as what it is.
    Kind kind = kindOf(baseName(*path));
    if (kind == Kind::program || kind == Kind::opaque) {
        const Kind named = kindOf(baseName(argv.front()));
        if (named != Kind::program) kind = named;
    }
    const auto rest = argv.subspan(1);
    switch (kind) {
        case Kind::program: return path;
        case Kind::env: return throughEnv(rest, lookup, depth);
        case Kind::shell: return throughShell(rest, lookup, depth);
        case Kind::interpreter: return throughInterpreter(rest, lookup);
        case Kind::flatpak: return throughFlatpak(rest, lookup);
        case Kind::wrapper: {
            const auto name = kindOf(baseName(*path)) == Kind::wrapper ? baseName(*path) : baseName(argv.front());
            return throughWrapper(name, rest, lookup, depth);
        }
        case Kind::opaque: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool isLauncherName(std::string_view fileName) { return kindOf(fileName) != Kind::program; }

bool isInterpreterName(std::string_view fileName) {
    const Kind kind = kindOf(fileName);
    return kind == Kind::shell || kind == Kind::interpreter;
}

std::optional<std::string> finalProgram(const std::vector<std::string>& argv, const ProgramLookup& lookup) {
    auto program = resolve(argv, lookup, 0);
    if (program && isLauncherName(baseName(*program))) return std::nullopt;
    return program;
}

std::optional<std::vector<std::string>> splitSimpleCommand(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, expands = false;
    const auto finish = [&] {
        if (inWord) words.push_back(expands ? std::string() : word);
        word.clear();
        inWord = expands = false;
    };
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ' ' || c == '\t') {
            finish();
        } else if (c == '\'') {
            const auto end = command.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            word.append(command.substr(i + 1, end - i - 1));
            inWord = true;
            i = end;
        } else if (c == '"') {
            inWord = true;
            for (++i;; ++i) {
                if (i >= command.size()) return std::nullopt;
                const char d = command[i];
                if (d == '"') break;
                if (d == '$' || d == '`') expands = true;
                if (d == '\\' && i + 1 < command.size() && std::string_view("$`\"\\\n").find(command[i + 1]) != std::string_view::npos) {
                    word.push_back(command[++i]);
                } else {
                    word.push_back(d);
                }
            }
        } else if (c == '\\') {
            if (++i == command.size()) return std::nullopt;
            word.push_back(command[i]);
            inWord = true;
        } else if (std::string_view(";&|()<>\n").find(c) != std::string_view::npos) {
            return std::nullopt;
        } else if (c == '#' && !inWord) {
            break;
        } else {
            if (std::string_view("$`*?[{~").find(c) != std::string_view::npos) expands = true;
            word.push_back(c);
            inWord = true;
        }
    }
    finish();
    return words;
}

}  // namespace kestrune
