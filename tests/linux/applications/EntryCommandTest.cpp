#include "linux/applications/EntryCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

using Words = std::optional<std::vector<std::string>>;

// Each value as the key file hands it over: its own escapes (\s, \\) already undone.
TEST(EntryCommandTest, ReadsAnExecValueAsGioStartsItWithNoFiles) {
    const std::pair<std::string, Words> cases[] = {
        {"chromium --profile-directory=Default --app-id=abc %U", Words({"chromium", "--profile-directory=Default", "--app-id=abc"})},
        {R"(music --open "a b" 100%% --file=%f 'it''s')", Words({"music", "--open", "a b", "100%", "--file=", "its"})},
        // A quoted program path with blanks is one word.
        {R"("/opt/Apple Music/apple-music-electron" %U)", Words({"/opt/Apple Music/apple-music-electron"})},
        // The escapes the desktop-entry rules allow inside double quotes.
        {R"(sh -c "echo \$HOME \"a\" \` \\")", Words({"sh", "-c", "echo $HOME \"a\" ` \\"})},
        // No shell runs it: a $ outside quotes is the program's to read.
        {"music $HOME ~ *", Words({"music", "$HOME", "~", "*"})},
        // A field code inside quotes, which the rules forbid, is expanded there as GIO does.
        {R"(music "%u" "/opt/m%fusic")", Words({"music", "", "/opt/music"})},
        // Codes that name the entry's icon, name or file, and the deprecated ones: nothing.
        {"music %i %c %k %d %D %n %N %v %m", Words({"music"})},
        {"music 100%", Words({"music", "100%"})},
        {"sh -c 'firefox --class A \"https://music.apple.com/\"'", Words({"sh", "-c", "firefox --class A \"https://music.apple.com/\""})},
        {"music  # a comment", Words({"music"})},
        // No command line at all: nothing can be known of it.
        {"music 'unclosed", std::nullopt},
        {R"(music "unclosed)", std::nullopt},
        {"music \\", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [exec, expected] : cases) EXPECT_EQ(execArgv(exec), expected) << exec;
}

TEST(EntryCommandTest, SaysWhyAnExecValueDoesNotSplit) {
    std::string error;
    EXPECT_EQ(execArgv("music 'unclosed", &error), std::nullopt);
    EXPECT_FALSE(error.empty());
}

TEST(EntryCommandTest, UnwrapsTheScriptOfAShellCommandOnly) {
    using Argv = std::vector<std::string>;
    using Script = std::optional<std::string>;
    const std::pair<Argv, Script> cases[] = {
        {{"sh", "-c", "exec music"}, "exec music"},
        {{"/bin/bash", "-lc", "music", "name", "arg"}, "music"},
        {{"dash", "-o", "errexit", "-e", "-c", "music"}, "music"},
        {{"bash", "--norc", "--rcfile", "-c", "-c", "music"}, "music"},
        {{"sh", "-c", "--", "music"}, "music"},
        {{"sh", "-c"}, std::nullopt},
        {{"sh", "script.sh", "-c"}, std::nullopt},
        {{"sh", "--", "-c", "music"}, std::nullopt},
        {{"music", "-c", "x"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [argv, expected] : cases) EXPECT_EQ(shellCommandOf(argv), expected) << ::testing::PrintToString(argv);
}

TEST(EntryCommandTest, GivesTheWordsOfWhatAShellCommandRuns) {
    using Argv = std::vector<std::string>;
    const std::pair<Argv, Words> cases[] = {
        {{"chromium", "--app=https://music.apple.com/"}, Words({"chromium", "--app=https://music.apple.com/"})},
        {{"sh", "-c", "exec chromium '--app=https://music.apple.com/'"}, Words({"chromium", "--app=https://music.apple.com/"})},
        {{"sh", "-c", "PATH=/opt/bin A=1 exec music \"$@\"", "sh"}, Words({"music", ""})},
        {{"sh", "-c", "music; rm -rf ~"}, std::nullopt},
        {{"sh", "-c", "music 'unclosed"}, std::nullopt},
    };
    for (const auto& [argv, expected] : cases) EXPECT_EQ(commandWords(argv), expected) << ::testing::PrintToString(argv);
}

TEST(EntryCommandTest, SplitsOneSimpleCommandAndBlanksWhatTheShellWouldExpand) {
    const std::pair<std::string, Words> cases[] = {
        {R"(a 'b c' "d \"e\"" f\ g)", Words({"a", "b c", "d \"e\"", "f g"})},
        {R"(a "$HOME" ~/x * `b`)", Words({"a", "", "", "", ""})},
        {"a  # a comment; b", Words({"a"})},
        {"a#b", Words({"a#b"})},
        {"", Words(std::vector<std::string>{})},
        {"a 'unclosed", std::nullopt},
        {"a \"unclosed", std::nullopt},
        {"a \\", std::nullopt},
        {"a; b", std::nullopt},
        {"a & b", std::nullopt},
        {"a > f", std::nullopt},
        {"(a)", std::nullopt},
        {"a\nb", std::nullopt},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(splitSimpleCommand(command), expected) << command;
}

}  // namespace
}  // namespace kestrune
