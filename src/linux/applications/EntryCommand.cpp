#include "EntryCommand.h"

#include "core/SharedPrograms.h"

#include <glib.h>

#include <cstddef>

namespace kestrune {
namespace {

std::string_view programName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::vector<std::string>> execArgv(std::string_view exec, std::string* error) {
    std::string expanded;
    expanded.reserve(exec.size());
    for (std::size_t i = 0; i < exec.size(); ++i) {
        // As GIO reads it: a '%' at the very end is kept, and a code is a code inside quotes too.
        if (exec[i] != '%' || i + 1 == exec.size()) {
            expanded.push_back(exec[i]);
        } else if (exec[++i] == '%') {
            expanded.push_back('%');
        }
    }
    gchar** argv = nullptr;
    GError* failure = nullptr;
    if (!g_shell_parse_argv(expanded.c_str(), nullptr, &argv, &failure)) {
        if (error) *error = failure ? failure->message : "not a command line";
        g_clear_error(&failure);
        return std::nullopt;
    }
    std::vector<std::string> words;
    for (gchar** word = argv; *word; ++word) words.emplace_back(*word);
    g_strfreev(argv);
    return words;
}

ShellInvocation shellInvocation(std::span<const std::string> afterShell) {
    ShellInvocation shell;
    std::size_t i = 0;
    for (; i < afterShell.size(); ++i) {
        const std::string_view arg = afterShell[i];
        if (arg == "--" || arg == "-") {
            ++i;  // the end of the options, and no operand itself
            break;
        }
        if (arg == "-o" || arg == "+o" || arg == "-O" || arg == "+O" || arg == "--rcfile" || arg == "--init-file") {
            ++i;
            continue;
        }
        if (arg.starts_with("--")) continue;  // --login, --noprofile, --norc …
        if ((arg.front() == '-' || arg.front() == '+') && arg.size() > 1) {
            if (arg.front() == '-' && arg.find('c') != std::string_view::npos) shell.command = true;
            continue;
        }
        break;
    }
    if (shell.command && i < afterShell.size()) shell.script = afterShell[i];
    return shell;
}

std::optional<std::string> shellCommandOf(const std::vector<std::string>& argv) {
    if (argv.empty() || !isShellName(programName(argv.front()))) return std::nullopt;
    auto shell = shellInvocation(std::span(argv).subspan(1));
    return shell.command ? shell.script : std::nullopt;
}

std::optional<std::vector<std::string>> commandWords(const std::vector<std::string>& argv) {
    const auto script = shellCommandOf(argv);
    if (!script) return argv;
    auto words = splitSimpleCommand(*script);
    if (!words) return std::nullopt;
    // `exec` replaces the shell; assignments only set the environment of what it runs.
    std::size_t first = 0;
    while (first < words->size()) {
        const std::string& word = (*words)[first];
        const auto eq = word.find('=');
        if (word == "exec" || (eq != std::string::npos && eq > 0 && word.find('/') > eq)) ++first;
        else break;
    }
    words->erase(words->begin(), words->begin() + static_cast<std::ptrdiff_t>(first));
    return words;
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
