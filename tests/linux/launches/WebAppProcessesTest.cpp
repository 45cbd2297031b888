#include "linux/launches/WebAppProcesses.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

// A process whose command line carries `arguments` after a shell's own, as GNOME Web's does
// after its program; ended, with what it started, with the test.
class Stand {
public:
    explicit Stand(std::vector<std::string> arguments) {
        std::vector<std::string> words{"sh", "-c", "sleep 30; :", "epiphany"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);  // ended with its sleep, which holds the test's output
            std::vector<char*> argv;
            for (auto& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv("/bin/sh", argv.data());
            ::_exit(127);
        }
        // Until the exec has landed, its command line is the test's.
        for (int i = 0; i < 500 && !commandLineIs(words.back()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~Stand() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    bool commandLineIs(const std::string& last) const {
        std::ifstream file("/proc/" + std::to_string(pid_) + "/cmdline");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.size() > last.size() && text.ends_with(last + '\0');
    }
    pid_t pid_ = 0;
};

// Only a process whose command line asks for the web app of that very profile folder is
// GNOME Web's web app: never the browser's own, another web app's, nor one whose folder
// merely begins the same.
TEST(WebAppProcesses, OnlyTheProcessOfThatWebAppsOwnProfileIsFound) {
    const std::string profile = "/home/u/.local/share/org.gnome.Epiphany.WebApp_3a9c";
    struct WebAppProcessCase {
        const char* what;
        std::vector<std::string> arguments;
        bool found;
    };
    const WebAppProcessCase cases[] = {
        {"the web app", {"--application-mode", "--profile=" + profile, "https://music.apple.com/"}, true},
        {"its profile as a word of its own, with a slash", {"--application-mode", "--profile", profile + "/"}, true},
        {"the browser", {"https://music.apple.com/"}, false},
        {"the browser on that profile", {"--profile=" + profile}, false},
        {"another web app", {"--application-mode", "--profile=/home/u/.local/share/org.gnome.Epiphany.WebApp_77aa"}, false},
        {"a folder that begins the same", {"--application-mode", "--profile=" + profile + "0"}, false},
        {"its profile as an address", {"--application-mode", "https://example.com/?--profile=" + profile}, false},
    };
    std::vector<std::unique_ptr<Stand>> stands;
    std::vector<pid_t> expected;
    for (const auto& each : cases) {
        stands.push_back(std::make_unique<Stand>(each.arguments));
        if (each.found) expected.push_back(stands.back()->pid());
    }
    // A table that spares no one's children: the test's own are the ones looked at.
    const ProcessTable table("/proc", ::getuid(), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(runsWebApp(table, stands[i]->pid(), profile), cases[i].found) << cases[i].what;
    auto found = webAppProcesses(table, profile);
    std::ranges::sort(found);
    std::ranges::sort(expected);
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(webAppProcesses(table, "").empty()) << "no profile, no process";
}

}  // namespace
}  // namespace kestrune
