#include "linux/launches/FinalProgram.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Argv = std::vector<std::string>;
using Found = std::optional<std::string>;

constexpr const char* music = "/opt/Music/music";
constexpr const char* nixWrapped = "/nix/store/0c4n8dqzgxw5l1rrwdm1ka8l1q2m0gx2-cider-2.5.0/bin/.cider-wrapped";
constexpr const char* flatpakMusic = "/var/lib/flatpak/app/com.apple.Music/x86_64/stable/1a2b/files/bin/music";

// A small installation: what PATH and symlinks make of each name.
ProgramLookup fakeLookup() {
    static const std::map<std::string, std::string, std::less<>> executables{
        {"music", music},
        {"/usr/bin/music", music},  // a symlink into /opt
        {"/opt/Music/music", music},
        {"env", "/usr/bin/env"},
        {"/usr/bin/env", "/usr/bin/env"},
        {"sh", "/usr/bin/dash"},
        {"/bin/sh", "/usr/bin/dash"},
        {"bash", "/usr/bin/bash"},
        {"/usr/libexec/bb/sh", "/usr/bin/busybox"},
        {"python3", "/usr/bin/python3.11"},
        {"flatpak", "/usr/bin/flatpak"},
        {"/snap/bin/music", "/usr/bin/snap"},
        {"nice", "/usr/bin/nice"},
        {"nohup", "/usr/bin/nohup"},
        {"sudo", "/usr/bin/sudo"},
        {"xdg-open", "/usr/bin/xdg-open"},
        {"/opt/Music/launch.sh", "/opt/Music/launch.sh"},
        {nixWrapped, nixWrapped},
    };
    static const std::map<std::string, std::string, std::less<>> files{
        {"/opt/Music/launch.sh", "/opt/Music/launch.sh"},
        {"/opt/Music/main.py", "/opt/Music/main.py"},
        {"/usr/bin/env", "/usr/bin/env"},
    };
    const auto in = [](const auto& table) {
        return [&table](std::string_view name) -> Found {
            const auto it = table.find(name);
            return it == table.end() ? std::nullopt : Found(it->second);
        };
    };
    // Another PATH finds only what its folders hold.
    const auto executable = [in = in(executables)](std::string_view name, const std::optional<std::string>& path) -> Found {
        if (!path) return in(name);
        if (*path == "/opt/Music/bin" && name == "firefox") return std::string("/opt/Music/bin/firefox");
        if (*path == "/bin:/usr/bin" && name == "music") return in("/usr/bin/music");  // the default PATH
        return std::nullopt;
    };
    return {executable, in(files), [](std::string_view appID, std::string_view command) -> Found {
                if (appID != "com.apple.Music") return std::nullopt;
                if (command.empty()) return flatpakMusic;
                return "/var/lib/flatpak/app/com.apple.Music/x86_64/stable/1a2b/files/bin/" + std::string(command);
            }};
}

struct Case {
    Argv argv;
    Found expected;
};

TEST(FinalProgramTest, FindsTheProgramFinallyRunAndNeverALauncher) {
    const Case cases[] = {
        {{"music", "--minimized"}, music},
        {{"/usr/bin/music"}, music},
        {{"missing"}, std::nullopt},
        {{}, std::nullopt},
        {{""}, std::nullopt},
        // env: assignments and options skipped; what env itself would run differently is unknown.
        {{"env", "FOO=1", "-u", "BAR", "--chdir=/tmp", "music"}, music},
        {{"/usr/bin/env", "-i", "--", "music"}, music},
        {{"env"}, std::nullopt},
        {{"env", "FOO=1"}, std::nullopt},
        {{"env", "-S", "music --x"}, std::nullopt},
        // Shells: the command of -c when it is one simple command, or the script given.
        {{"sh", "-c", "exec /usr/bin/music \"$@\"", "sh", "--x"}, music},
        {{"bash", "-lc", "FOO=1 exec -a Music music"}, music},
        {{"/bin/sh", "-e", "-c", "env music"}, music},
        {{"/usr/libexec/bb/sh", "-c", "music"}, music},
        {{"sh", "-c", "cd /opt; music"}, std::nullopt},
        {{"sh", "-c", "music && true"}, std::nullopt},
        {{"sh", "-c", "$MUSIC --x"}, std::nullopt},
        {{"sh", "-c", "music | tee log"}, std::nullopt},
        {{"sh", "-c", "'unclosed"}, std::nullopt},
        {{"sh", "-c"}, std::nullopt},
        {{"sh", "-c", "exec"}, std::nullopt},
        {{"sh", "-c", "sh"}, std::nullopt},
        {{"sh", "/opt/Music/launch.sh"}, "/opt/Music/launch.sh"},
        {{"sh", "launch.sh"}, std::nullopt},  // relative to a working directory nobody knows
        {{"sh"}, std::nullopt},
        {{"/opt/Music/launch.sh"}, "/opt/Music/launch.sh"},
        // Interpreters run the script they are given, after options, some of which take a word.
        {{"python3", "/opt/Music/main.py"}, "/opt/Music/main.py"},
        {{"python3", "-W", "ignore", "-X", "dev", "-u", "/opt/Music/main.py"}, "/opt/Music/main.py"},
        {{"python3", "-Wignore", "/opt/Music/main.py"}, "/opt/Music/main.py"},
        {{"python3", "--", "/opt/Music/main.py"}, "/opt/Music/main.py"},
        {{"python3", "-m", "music"}, std::nullopt},
        {{"python3", "-c", "import music", "/opt/Music/main.py"}, std::nullopt},
        {{"python3", "-", "/opt/Music/main.py"}, std::nullopt},
        {{"sh", "-e", "-o", "errexit", "/opt/Music/launch.sh"}, "/opt/Music/launch.sh"},
        // PATH set on the way is the one searched.
        {{"env", "PATH=/opt/Music/bin", "firefox"}, "/opt/Music/bin/firefox"},
        {{"sh", "-c", "PATH=/opt/Music/bin exec firefox"}, "/opt/Music/bin/firefox"},
        {{"env", "PATH=/nowhere", "music"}, std::nullopt},
        {{"env", "-uPATH", "music"}, std::nullopt},
        {{"python3", "/usr/bin/env"}, std::nullopt},
        // flatpak run: the application's command inside its deployment.
        {{"flatpak", "run", "com.apple.Music"}, flatpakMusic},
        {{"flatpak", "run", "--branch", "stable", "--arch=x86_64", "com.apple.Music", "--x"}, flatpakMusic},
        {{"flatpak", "run", "--command=helper", "com.apple.Music"},
         "/var/lib/flatpak/app/com.apple.Music/x86_64/stable/1a2b/files/bin/helper"},
        {{"flatpak", "run", "org.other.App"}, std::nullopt},
        {{"flatpak", "run", "-x", "com.apple.Music"}, std::nullopt},
        {{"flatpak", "install", "com.apple.Music"}, std::nullopt},
        // Wrappers run the rest; launchers that choose the program themselves tell nothing.
        {{"nice", "-n", "5", "nohup", "music"}, music},
        {{"nohup", "--x", "music"}, std::nullopt},
        {{"/snap/bin/music"}, std::nullopt},
        {{"sudo", "music"}, std::nullopt},
        {{"xdg-open", "music"}, std::nullopt},
        {{"env", "env", "env", "env", "env", "env", "env", "env", "env", "env", "music"}, std::nullopt},
    };
    const auto lookup = fakeLookup();
    for (const auto& [argv, expected] : cases) {
        std::string shown;
        for (const auto& arg : argv) shown += "[" + arg + "]";
        EXPECT_EQ(finalProgram(argv, lookup), expected) << shown;
    }
}

// What a launcher script's process becomes: only a last command that execs a known program.
TEST(FinalProgramTest, FindsTheProgramALauncherScriptExecs) {
    const struct {
        const char* script;
        Found expected;
    } cases[] = {
        {"#!/bin/sh\nexec /opt/Music/music \"$@\"\n", music},
        {"#! /usr/bin/env bash\n# start it\ncd /opt/Music || exit 1\n\n  exec -a Music music --x  \n# done\n", music},
        {"#!/bin/sh\nexec env PATH=/bin:/usr/bin music\n", music},
        {"#!/bin/sh\nexec nice -n 5 /usr/bin/music\n", music},
        // nix's makeWrapper: its own bash, the environment set, then the wrapped program.
        {"#! /nix/store/9k8r0l5ad2v0qk0zgg3g1b3m9pr3bzw0-bash-5.2-p15/bin/bash -e\n"
         "export PATH='/nix/store/x-coreutils/bin'${PATH:+':'}$PATH\n"
         "exec -a \"$0\" \"/nix/store/0c4n8dqzgxw5l1rrwdm1ka8l1q2m0gx2-cider-2.5.0/bin/.cider-wrapped\"  \"$@\" \n",
         nixWrapped},
        // The shell stays, and is the process found: nothing more to watch.
        {"#!/bin/sh\n/opt/Music/music \"$@\"\n", std::nullopt},
        {"#!/bin/sh\nexec \"$HERE/music\" \"$@\"\n", std::nullopt},
        {"#!/bin/sh\nif true; then\n  exec /opt/Music/music\nfi\n", std::nullopt},
        {"#!/bin/sh\necho a \\\nexec /opt/Music/music\n", std::nullopt},
        {"#!/bin/sh\nexec /opt/Music/music; rm -rf ~\n", std::nullopt},
        {"#!/bin/sh\nexec sudo music\n", std::nullopt},
        {"#!/bin/sh\nexec\n", std::nullopt},
        {"#!/usr/bin/python3\nexec /opt/Music/music\n", std::nullopt},
        {"exec /opt/Music/music\n", std::nullopt},
        {"\x7f" "ELF\x02\x01\x01", std::nullopt},
    };
    const auto lookup = fakeLookup();
    for (const auto& [script, expected] : cases) EXPECT_EQ(programExecdBy(script, lookup), expected) << script;
}

// Where the program an interpreter runs is in its command line; the dynamic loader run as a
// program is an interpreter of its first operand, unless an option has it only look at it.
TEST(FinalProgramTest, FindsWhatAnInterpreterOrTheLoaderRuns) {
    const struct {
        const char* interpreter;
        Argv args;
        std::optional<std::size_t> operand;
    } cases[] = {
        {"python3.11", {"-W", "ignore", "-X", "dev", "main.py"}, 4},
        {"python3", {"-c", "print()"}, std::nullopt},
        {"ld-linux-x86-64.so.2", {"/opt/Cider/cider", "--no-sandbox"}, 0},
        {"ld-linux-x86-64.so.2", {"--library-path", "/opt/Cider/lib", "--argv0", "cider", "/opt/Cider/cider"}, 4},
        {"ld-linux-aarch64.so.1", {"--inhibit-cache", "--preload=/x.so", "/opt/Cider/cider"}, 2},
        {"ld64.so.2", {"/opt/Cider/cider"}, 0},
        {"ld-musl-x86_64.so.1", {"/opt/Cider/cider"}, 0},
        {"ld-linux-x86-64.so.2", {"--list", "/opt/Cider/cider"}, std::nullopt},  // only lists its libraries
        {"ld-linux-x86-64.so.2", {"--verify", "/opt/Cider/cider"}, std::nullopt},
        {"ld-linux-x86-64.so.2", {"--unknown", "/opt/Cider/cider"}, std::nullopt},  // fails to load "--unknown"
        {"ld-linux-x86-64.so.2", {"-x", "/opt/Cider/cider"}, std::nullopt},
        {"ld-linux-x86-64.so.2", {"--", "/opt/Cider/cider"}, std::nullopt},
        {"ld-linux-x86-64.so.2", {"cider"}, std::nullopt},  // searched for as a library
    };
    for (const auto& [interpreter, args, operand] : cases) {
        EXPECT_TRUE(runsScripts(interpreter)) << interpreter;
        EXPECT_EQ(scriptOperand(interpreter, args), operand) << interpreter << " " << args.front();
    }
    EXPECT_FALSE(runsScripts("ldconfig"));
    EXPECT_FALSE(runsScripts("ld.gold"));
}

}  // namespace
}  // namespace kestrune
