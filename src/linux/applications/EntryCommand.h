#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// How an installed entry's command line is read, by every reader of an entry (the index,
// the program watch, web-app and AppImage detection): its Exec value by the desktop-entry
// rules, and the script of a `sh -c` in it by the shell's.

// The argv an Exec value starts when the entry is opened with no file or address, as GIO
// builds it: field codes are expanded first, on the text as it stands (%% is %, every other
// code expands to nothing here: %f %F %u %U to the files and addresses there are none of,
// %i %c %k to the entry's own icon, name and file, which name no program, and the
// deprecated %d %D %n %N %v %m to nothing), then the text is split by shell quoting (GLib's
// g_shell_parse_argv: double and single quotes, a backslash, nothing expanded or run), which
// the reserved characters and the escapes inside double quotes (\" \` \$ \\) of the
// desktop-entry rules are a part of. `exec` is the value as the key file gives it, its own
// escapes (\s \n \t \r \\) undone. None when it does not split (an unterminated quote, a
// trailing backslash, nothing but blanks), with GLib's reason in `error` when given.
std::optional<std::vector<std::string>> execArgv(std::string_view exec, std::string* error = nullptr);

// How a shell is told what to run, from the words after its name: `-c SCRIPT` among its
// options (with -o NAME and --rcfile FILE skipped), else a script file to read, else
// standard input.
struct ShellInvocation {
    bool command = false;                // -c was given
    std::optional<std::string> script;   // its SCRIPT; none when -c has no operand
};
ShellInvocation shellInvocation(std::span<const std::string> afterShell);

// The SCRIPT of an argv that is `<shell> [options] -c SCRIPT [name args]`; none for any other.
std::optional<std::string> shellCommandOf(const std::vector<std::string>& argv);

// Splits a shell command into words the way sh does for one simple command: quotes and
// backslashes are undone, and a word the shell would expand ($, `, globs, ~) becomes an empty
// word, which names no file. None when the text holds several commands, a pipe, a subshell,
// a redirection or an unclosed quote.
std::optional<std::vector<std::string>> splitSimpleCommand(std::string_view command);

// The words of what an entry's argv runs: the argv itself, or for `sh -c SCRIPT` the one
// simple command of SCRIPT, without a leading `exec` and the variables it sets. None when
// SCRIPT is more than one simple command.
std::optional<std::vector<std::string>> commandWords(const std::vector<std::string>& argv);

}  // namespace kestrune
