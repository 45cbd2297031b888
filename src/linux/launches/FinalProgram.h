#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// How names in a command line become files. Every answer is an absolute path with every
// symlink resolved, or none when there is no such file.
struct ProgramLookup {
    // A program as execvp finds it: through `searchPath` (a PATH value; none for this
    // process's own) when the name holds no '/'.
    std::function<std::optional<std::string>(std::string_view name, const std::optional<std::string>& searchPath)>
        executable;
    // A script an interpreter is given; only names holding a '/' are asked for.
    std::function<std::optional<std::string>(std::string_view path)> file;
    // The program a flatpak application runs: `command` when not empty, else its default.
    std::function<std::optional<std::string>(std::string_view appID, std::string_view command)> flatpakCommand;
};

// The file that ends up running when `argv` (a desktop entry's Exec, field codes removed)
// is started: through env, nohup and similar wrappers, `sh -c` and other shells, script
// interpreters and `flatpak run`, it is the program or script finally run, never the
// launcher. None whenever that cannot be known for sure, so nothing is watched for it.
std::optional<std::string> finalProgram(const std::vector<std::string>& argv, const ProgramLookup& lookup);

// The program a shell script becomes: its last command is `exec PROGRAM …`, read as that
// command in `sh -c` would be. `script` is the script's text, its first line naming a
// shell. None when it is no shell script, its last command is anything else, or PROGRAM
// cannot be known for sure.
std::optional<std::string> programExecdBy(std::string_view script, const ProgramLookup& lookup);

// A path's file name: what follows its last '/'.
std::string_view baseName(std::string_view path);

// Whether a program of this name only starts something else (env, a shell, an interpreter,
// flatpak, snap, sudo, …): such a file is never watched, whatever named it.
bool isLauncherName(std::string_view fileName);

// Whether a program of this name runs scripts it is given: a shell, an interpreter, or the
// dynamic loader, which runs the program it is given as if it had been exec'd.
bool runsScripts(std::string_view fileName);

// Where the script is in the command line of a shell or interpreter called `interpreter`
// (`args` without the interpreter itself): options that take an argument are skipped, and
// none when it runs code given another way (-c, -e, -m …) or reads standard input.
std::optional<std::size_t> scriptOperand(std::string_view interpreter, const std::vector<std::string>& args);

}  // namespace kestrune
