#include "linux/launches/ClientProcesses.h"
#include "linux/launches/EntryProgram.h"
#include "linux/launches/ExecLaunchMonitor.h"
#include "linux/launches/ExecutableWatch.h"
#include "linux/launches/ProcessTable.h"
#include "core/ProgramAttribution.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTest>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace kestrune {
namespace {

class TempDir {
public:
    TempDir() {
        std::string name = (fs::temp_directory_path() / "kestrune-exec-XXXXXX").string();
        path_ = ::mkdtemp(name.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A program of our own to watch: a copy of sleep, so no other process runs the same file.
fs::path installProgram(const fs::path& path) {
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

pid_t spawn(const fs::path& program, const std::vector<std::string>& args = {"30"}) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Ends and reaps a child; its exit status.
int reap(pid_t pid, bool kill = true) {
    if (kill) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}


std::vector<ExecutableWatch::Target> targets(const fs::path& path) { return {{path.string(), {}}}; }

bool contains(const std::vector<pid_t>& pids, pid_t pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); }

// Entries -----------------------------------------------------------------------------

TEST(EntryProgramTest, ResolvesExecThroughLaunchersAndLinksElseTryExec) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    fs::create_symlink(music, dir.path() / "music-link");
    const auto entry = [&](const std::string& name, const std::string& body) {
        const auto path = dir.path() / (name + ".desktop");
        writeFile(path, "[Desktop Entry]\nType=Application\nName=Music\n" + body);
        return path.string();
    };
    const auto lookup = systemProgramLookup();
    const auto link = (dir.path() / "music-link").string();
    EXPECT_EQ(entryProgram(entry("plain", "Exec=env FOO=1 " + link + " %U\n"), lookup), music.string());
    EXPECT_EQ(entryProgram(entry("shell", "Exec=sh -c 'exec " + link + " \"$@\"' sh %U\n"), lookup), music.string());
    // Exec through a launcher whose program cannot be known: TryExec names it.
    EXPECT_EQ(entryProgram(entry("tryexec", "Exec=env -S 'x y'\nTryExec=" + link + "\n"), lookup), music.string());
    // Nothing to watch: a launcher with no usable TryExec, a missing TryExec, no entry.
    EXPECT_EQ(entryProgram(entry("opaque", "Exec=env -S 'x y'\nTryExec=env\n"), lookup), std::nullopt);
    EXPECT_EQ(entryProgram(entry("missing", "Exec=" + link + "\nTryExec=" + link + "-gone\n"), lookup), std::nullopt);
    EXPECT_EQ(entryProgram((dir.path() / "none.desktop").string(), lookup), std::nullopt);
    // A quoted path with a blank is one program, in Exec as in TryExec; an unterminated quote
    // is no command line, and nothing is watched for it.
    fs::create_directories(dir.path() / "Apple Music");
    const auto spaced = installProgram(dir.path() / "Apple Music" / "music");
    EXPECT_EQ(entryProgram(entry("spaced", "Exec=\"" + spaced.string() + "\" %U\n"), lookup), spaced.string());
    EXPECT_EQ(entryProgram(entry("spaced-try", "Exec=env -S 'x y'\nTryExec=" + spaced.string() + "\n"), lookup),
              spaced.string());
    EXPECT_EQ(entryProgram(entry("unterminated", "Exec=" + link + " 'unclosed\n"), lookup), std::nullopt);
}

TEST(EntryProgramTest, FollowsLinksButNeverIntoKernelFilesNorOutOfADeployment) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    fs::create_symlink("music", dir.path() / "b");
    fs::create_symlink(dir.path() / "b", dir.path() / "a");
    const auto found = resolveFile((dir.path() / "a").string());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, music.string());
    EXPECT_EQ(found->links, (std::vector<std::string>{(dir.path() / "a").string(), (dir.path() / "b").string()}));
    fs::create_symlink("/proc/self/exe", dir.path() / "self");
    EXPECT_FALSE(resolveFile("/proc/self/exe"));
    EXPECT_FALSE(resolveFile((dir.path() / "self").string()));

    // A flatpak deployment: /app is its files folder, and nothing leads out of it.
    const auto deploy = dir.path() / "data/flatpak/app/com.apple.Music/x86_64/stable/1a2b";
    fs::create_directories(deploy / "files/bin");
    fs::create_directories(deploy / "files/lib");
    fs::create_symlink("x86_64/stable/1a2b", dir.path() / "data/flatpak/app/com.apple.Music/current");
    fs::create_symlink(".", deploy / "active");
    writeFile(deploy / "metadata", "[Application]\ncommand=music\n");
    installProgram(deploy / "files/lib/music");
    fs::create_symlink("/app/lib/music", deploy / "files/bin/music");
    fs::create_symlink(music, deploy / "files/bin/escape");
    fs::create_symlink("../../../../../../../../music", deploy / "files/bin/up");
    ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    const auto lookup = systemProgramLookup();
    const auto inside = fs::canonical(deploy / "files/lib/music").string();
    EXPECT_EQ(lookup.flatpakCommand("com.apple.Music", ""), inside);
    EXPECT_EQ(lookup.flatpakCommand("com.apple.Music", "/app/bin/music"), inside);
    EXPECT_EQ(lookup.flatpakCommand("com.apple.Music", "escape"), std::nullopt);
    EXPECT_EQ(lookup.flatpakCommand("com.apple.Music", "up"), std::nullopt);
    EXPECT_EQ(lookup.flatpakCommand("com.apple.Music", "/app/bin/../../../../music"), std::nullopt);
    EXPECT_EQ(lookup.flatpakCommand("com.apple.Music", "/app/lib/../lib/music"), std::nullopt);
    ::unsetenv("XDG_DATA_HOME");
}

// Processes ---------------------------------------------------------------------------

// A /proc of our own: each process a folder with status, cmdline, exe and cwd.
struct FakeProc {
    fs::path root;
    void add(pid_t pid, const std::string& uids, const fs::path& exe, const std::vector<std::string>& cmdline,
             const fs::path& cwd = "/", pid_t parent = 1, unsigned long long started = 500) {
        const auto dir = root / std::to_string(pid);
        fs::create_directories(dir);
        writeFile(dir / "status", "Name:\tx\nUid:\t" + uids + "\nGid:\t0\t0\t0\t0\n");
        // The name in parentheses may hold both; fields 3 to 21, then the start time.
        writeFile(dir / "stat", std::to_string(pid) + " (a) b (c) S " + std::to_string(parent) +
                                    " 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " + std::to_string(started) + " 0 0\n");
        std::string args;
        for (const auto& arg : cmdline) args += arg + '\0';
        writeFile(dir / "cmdline", args);
        fs::create_symlink(exe, dir / "exe");
        fs::create_symlink(cwd, dir / "cwd");
        // All in the mount namespace of the table's own process.
        fs::create_directories(dir / "ns");
        fs::create_symlink("mnt:[4026531832]", dir / "ns/mnt");
        if (!fs::is_symlink(root / "self/ns/mnt")) {
            fs::create_directories(root / "self/ns");
            fs::create_symlink("mnt:[4026531832]", root / "self/ns/mnt");
        }
        writeFile(dir / "cgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-" +
                                      std::to_string(pid) + ".scope\n");
    }
    // A zombie, as a process killed by its unit is for a moment: its image still shows, its unit no more.
    void dying(pid_t pid) {
        const auto dir = root / std::to_string(pid);
        writeFile(dir / "stat", std::to_string(pid) + " (a) Z 1 1 1 0 -1 4194308 0 0 0 0 0 0 0 0 20 0 1 0 500 0 0\n");
        writeFile(dir / "cgroup", "0::/\n");
    }
};

TEST(ProcessTableTest, ListsOnlyTheUsersOwnProcessesRunningTheFile) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto other = installProgram(dir.path() / "other");
    const auto bash = installProgram(dir.path() / "bash");  // an interpreter, by its name
    const auto vim = installProgram(dir.path() / "vim");
    const auto script = dir.path() / "launch";
    writeFile(script, "#!/bin/sh\nexec true\n");
    FakeProc proc{dir.path() / "proc"};
    const std::string mine = "1000\t1000\t1000\t1000";
    proc.add(100, mine, music, {"music"});
    proc.add(101, "1001\t1001\t1001\t1001", music, {"music"});  // another user's
    proc.add(102, "1000\t0\t0\t0", music, {"music"});           // set-user-ID: not the user's alone
    proc.add(103, mine, music, {"music"});                      // Kestrune itself
    proc.add(104, mine, other, {"other"});
    proc.add(110, mine, bash, {"bash", script.string(), "--x"});
    proc.add(111, mine, bash, {"bash", "-e", "launch"}, dir.path());  // relative to its working folder
    proc.add(112, mine, vim, {"vim", script.string()});               // an editor holding the script
    proc.add(113, mine, bash, {"bash", "/etc/profile", script.string()});
    fs::create_directories(proc.root / "self");
    fs::create_directories(proc.root / "12x");

    const ProcessTable table(proc.root, 1000, 103);
    const auto program = ProgramFile::at(music.string());
    ASSERT_TRUE(program);
    EXPECT_EQ(table.running(*program), std::vector<pid_t>{100});
    const auto launcher = ProgramFile::at(script.string());
    ASSERT_TRUE(launcher);
    auto pids = table.running(*launcher);
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<pid_t>{110, 111}));
    EXPECT_EQ(table.unitOf(100), "app-100.scope");
    EXPECT_EQ(table.unitOf(999), std::nullopt);
    EXPECT_FALSE(ProgramFile::at((dir.path() / "gone").string()));
    EXPECT_FALSE(ProgramFile::at(dir.path().string()));
}

// What the user reads of `firejail /opt/Cider/cider 30` (firejail 0.9.72): neither the
// sandbox's images nor their maps, but their names, owners, command lines and PID namespaces.
struct Sandboxed {
    fs::path root;
    void add(pid_t pid, const std::string& name, pid_t parent, const std::string& uids, const std::string& nspid,
             const std::vector<std::string>& cmdline) const {
        const auto dir = root / std::to_string(pid);
        fs::create_directories(dir);
        writeFile(dir / "stat", std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) +
                                    " 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 900 0 0\n");
        writeFile(dir / "status", "Name:\t" + name + "\nUid:\t" + uids + "\nNStgid:\t" + nspid + "\nNSpid:\t" + nspid + "\n");
        std::string args;
        for (const auto& arg : cmdline) args += arg + '\0';
        writeFile(dir / "cmdline", args);
        writeFile(dir / "cgroup", "0::/\n");
    }
};

TEST(ProcessTableTest, TakesTheProgramFirejailRunsOnlyBeyondDoubt) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "cider");
    const auto other = installProgram(dir.path() / "other");
    const auto program = ProgramFile::at(music.string());
    ASSERT_TRUE(program);
    const std::string user = "1000\t1000\t1000\t1000", setuid = "1000\t1000\t0\t1000";
    const struct {
        const char* what;
        std::vector<std::string> asked;  // firejail's command line
        std::vector<std::string> started;
        std::string name = "cider";
        std::string launcherUids = "1000\t1000\t0\t1000";
        std::string nspid = "7";  // of the program; the sandbox's leader is "1"
        bool taken = false;
    } cases[] = {
        {"firejail PROGRAM", {"firejail", "--quiet", music, "30"}, {music, "30"}, "cider", setuid, "7", true},
        {"after --", {"firejail", "--", music}, {music}, "cider", setuid, "7", true},
        {"another program", {"firejail", other}, {other}, "other", setuid},
        {"names it but runs something else", {"firejail", music, "30"}, {"/bin/sh", "-c", "x"}, "sh", setuid},
        {"other words", {"firejail", music, "30"}, {music, "31"}, "cider", setuid},
        {"by name only", {"firejail", "cider"}, {"cider"}, "cider", setuid},
        {"another root", {"firejail", "--chroot=/srv/root", music}, {music}, "cider", setuid},
        {"another home", {"firejail", "--private=/tmp/h", music}, {music}, "cider", setuid},
        {"an overlay", {"firejail", "--overlay-tmpfs", music}, {music}, "cider", setuid},
        {"a launcher not set-user-ID", {"firejail", music}, {music}, "cider", user},
        {"not in the sandbox's namespace", {"firejail", music}, {music}, "cider", setuid, ""},
    };
    for (const auto& row : cases) {
        TempDir procDir;
        const Sandboxed proc{procDir.path()};
        proc.add(3637, "firejail", 3636, row.launcherUids, "3637", row.asked);
        proc.add(3639, "firejail", 3637, user, "3639\t1", row.asked);
        proc.add(3646, row.name, 3639, user, row.nspid.empty() ? "3646" : "3646\t" + row.nspid, row.started);
        const ProcessTable table(procDir.path(), 1000, 0);
        EXPECT_EQ(table.matches(3646, *program) != ProcessTable::Match::none, row.taken) << row.what;
        EXPECT_EQ(table.matches(3639, *program), ProcessTable::Match::none) << row.what;  // the sandbox itself
    }
}

TEST(ProcessTableTest, EndsARealProcessThroughItsPidfdAndNothingElse) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto other = installProgram(dir.path() / "other");
    const pid_t target = spawn(music);
    const pid_t bystander = spawn(other);
    ASSERT_GT(target, 0);
    ASSERT_GT(bystander, 0);
    const ProcessTable table;
    const auto program = ProgramFile::at(music.string());
    ASSERT_TRUE(program);
    // Right after posix_spawn the child may not have switched to its image yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contains(table.running(*program), target); }));
    EXPECT_FALSE(contains(table.running(*program), bystander));

    const auto started = table.identity(target);
    ASSERT_TRUE(started);
    const auto pinned = table.pin(target, started->startTime);
    ASSERT_TRUE(pinned);
    EXPECT_TRUE(table.end(*pinned));
    const int status = reap(target, false);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(::kill(bystander, 0), 0) << "the bystander was hit";
    EXPECT_FALSE(table.end(*pinned)) << "a reaped process";
    reap(bystander);

    // This very process runs its own file and is never listed.
    const auto self = ProgramFile::at(fs::canonical("/proc/self/exe").string());
    ASSERT_TRUE(self);
    EXPECT_FALSE(contains(table.running(*self), ::getpid()));
}

// A look probes PIDs in the order they are handed out, threads' IDs among them.
TEST(ProcessTableTest, TellsTheLastPidHandedOutAndAThreadFromAProcess) {
    const ProcessTable table;
    const auto before = table.lastPid();
    ASSERT_TRUE(before);
    TempDir dir;
    const pid_t child = spawn(installProgram(dir.path() / "music"));
    const auto after = table.lastPid();  // the same file, read again
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *before) << "a spawn handed out no PID";
    EXPECT_TRUE(ProcessTable::leadsProcess(child));
    std::atomic<pid_t> thread = 0;
    std::atomic<bool> done = false;
    std::thread other([&] {
        thread = ::gettid();
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (thread == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(ProcessTable::leadsProcess(thread));
    EXPECT_TRUE(table.identity(thread)) << "/proc answers to a thread's ID";
    done = true;
    other.join();
    reap(child);
}

// The one rule, from what /proc says: each row a process, with what the rule makes of it.
TEST(ProcessTableTest, AttributesEveryProcessByTheOneRule) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto other = installProgram(dir.path() / "other");
    const auto bash = installProgram(dir.path() / "bash");
    const auto python = installProgram(dir.path() / "python3.11");
    const auto vim = installProgram(dir.path() / "vim");
    const auto script = dir.path() / "main.py";
    writeFile(script, "print('no first line')\n");  // a script without #!
    fs::create_directories(dir.path() / "elsewhere");
    const auto hardLink = dir.path() / "elsewhere/player";
    fs::create_hard_link(music, hardLink);
    const std::string mine = "1000\t1000\t1000\t1000";
    const pid_t self = 103;
    using enum Attribution;
    const struct Row {
        pid_t pid;
        std::string uids;
        fs::path exe;
        std::vector<std::string> cmdline;
        pid_t parent;
        unsigned long long started;
        Attribution expected;
    } rows[] = {
        {100, mine, music, {"music"}, 1, 2000, ownProgram},
        {101, "1001\t1001\t1001\t1001", music, {"music"}, 1, 2000, otherUser},
        {102, "1000\t0\t0\t0", music, {"music"}, 1, 2000, otherUser},  // set-user-ID
        {self, mine, music, {"music"}, 1, 2000, kestrune},
        {104, mine, music, {"music"}, self, 2000, kestrune},            // the player Kestrune opened
        {105, mine, music, {"music"}, 104, 2000, kestrune},             // and what that started
        {106, mine, other, {"other"}, 1, 2000, otherProgram},
        {110, mine, bash, {"bash", script.string()}, 1, 2000, ownProgram},
        {111, mine, bash, {"bash", "-e", "main.py"}, 1, 2000, ownProgram},  // relative to its working folder
        {112, mine, python, {"python3", "-W", "ignore", "-X", "dev", script.string()}, 1, 2000, ownProgram},
        {113, mine, python, {"python3", "-c", "import x", script.string()}, 1, 2000, otherProgram},
        {114, mine, python, {"python3", "-W", script.string(), "other.py"}, 1, 2000, otherProgram},
        {115, mine, vim, {"vim", script.string()}, 1, 2000, otherProgram},  // an editor holding it
        {116, mine, hardLink, {"player"}, 1, 2000, ownProgram},            // the same file by another name
    };
    FakeProc proc{dir.path() / "proc"};
    for (const auto& row : rows) proc.add(row.pid, row.uids, row.exe, row.cmdline, dir.path(), row.parent, row.started);
    const ProcessTable table(proc.root, 1000, self);
    const auto program = ProgramFile::at(music.string());
    const auto launcher = ProgramFile::at(script.string());
    ASSERT_TRUE(program && launcher);
    for (const auto& row : rows) {
        auto match = table.matches(row.pid, *program);
        if (match == ProcessTable::Match::none) match = table.matches(row.pid, *launcher);
        const auto identity = table.identity(row.pid);
        ASSERT_TRUE(identity) << "PID " << row.pid;
        EXPECT_EQ(attribute(table.facts(row.pid, *identity, match)), row.expected) << "PID " << row.pid;
    }
}

// What ends with a client, from what /proc says: each row a process, whether it ends.
TEST(ProcessTableTest, EndsWhatBelongsToTheClientAndNothingOfAnotherApplication) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const std::string mine = "1000\t1000\t1000\t1000";
    const std::string terminal = "app-gnome-xterm-4.scope";  // the client was run from a terminal in its unit
    const std::string editor = "app-gnome-org.gnome.TextEditor-9.scope";
    const struct Row {
        pid_t pid;
        pid_t parent;
        fs::path exe;
        std::vector<std::string> cmdline;
        std::string unit;
        bool ends;
        std::string uids = "1000\t1000\t1000\t1000";
    } rows[] = {
        {100, 130, music, {"music"}, terminal, false},  // the client itself, ended through its pidfd
        {101, 100, "/opt/Cider/cider-helper", {"helper"}, terminal, true},
        {102, 101, "/usr/bin/python3", {"python3", "/home/u/plugin.py"}, terminal, true},  // however deep
        {103, 100, "/usr/bin/chromium", {"chromium", "https://cider.sh"}, terminal, false},  // another entry's program
        {104, 103, "/usr/lib/chromium/renderer", {"renderer"}, terminal, false},          // what that started
        {105, 100, "/usr/bin/gnome-text-editor", {"gnome-text-editor"}, editor, false},   // in another application's unit
        {106, 105, "/usr/bin/aspell", {"aspell"}, editor, false},
        {107, 100, "/bin/sh", {"sh", "-e", "/usr/bin/xdg-open", "https://x"}, terminal, false},  // another entry's script
        {108, 100, music, {"music", "--type=gpu"}, "app-gnome-cider-7.scope", true},  // in Apple Music's own unit
        {109, 1, "/opt/Cider/chrome_crashpad_handler", {"handler"}, "session-2.scope", true},  // adopted, its folder
        {110, 1, "/opt/Other/chrome_crashpad_handler", {"handler"}, "session-2.scope", false},
        {111, 1, music, {"music"}, "session-2.scope", true},                   // double-forked: its program
        {112, 111, "/usr/bin/cat", {"cat"}, "session-2.scope", true},          // and what that started
        {113, 1, "/tmp/.mount_CiderAb12/usr/bin/cider", {"cider"}, "session-2.scope", true},  // its AppImage's mount
        {114, 1, "/tmp/.mount_ObsidXy/usr/bin/obsidian", {"obsidian"}, "session-2.scope", false},
        // The client's own beyond doubt, wherever it runs.
        {115, 1, "/opt/Cider/cider-helper", {"helper"}, "app-gnome-org.example.Other-3.scope", true},
        {117, 1, music, {"music", "--type=utility"}, "app-gnome-org.example.Other-3.scope", true},
        {118, 117, "/usr/bin/cat", {"cat"}, "app-gnome-org.example.Other-3.scope", true},
        {116, 100, "/opt/Cider/cider-helper", {"helper"}, terminal, false, "1001\t1001\t1001\t1001"},
        {120, 1, "/usr/bin/kestrune", {"kestrune"}, "session-2.scope", false},  // Kestrune
        {121, 120, music, {"music"}, "session-2.scope", false},                 // and the player it opened
        {122, 1, "/usr/bin/sleep", {"sleep"}, "session-2.scope", false},
        // The terminal the client was typed in, its shell and the shell's other child.
        {130, 131, "/usr/bin/bash", {"bash"}, terminal, false},
        {131, 1, "/usr/bin/xterm", {"xterm"}, terminal, false},
        {132, 130, "/usr/bin/vim", {"vim", "notes.txt"}, terminal, false},
    };
    FakeProc proc{dir.path() / "proc"};
    for (const auto& row : rows) {
        proc.add(row.pid, row.uids, row.exe, row.cmdline, "/", row.parent);
        writeFile(proc.root / std::to_string(row.pid) / "cgroup", "0::/user.slice/user@1000.service/app.slice/" + row.unit + "\n");
    }
    const ProcessTable table(proc.root, 1000, 120);
    const auto program = ProgramFile::at(music.string());
    ASSERT_TRUE(program);
    ClientBounds bounds{*program, "/opt/Cider", [] { return std::vector<std::string>{"/tmp/.mount_CiderAb12"}; }, terminal,
                        {"/usr/bin/chromium", "/usr/bin/xdg-open"}, [](std::string_view id) { return id == "cider"; }};
    std::vector<pid_t> ended;
    for (const auto& member : table.belongingTo(100, clientBelonging(table, bounds))) ended.push_back(member.pid);
    std::sort(ended.begin(), ended.end());
    std::vector<pid_t> expected;
    for (const auto& row : rows) {
        if (row.ends) expected.push_back(row.pid);
    }
    EXPECT_EQ(ended, expected);
    // With the client gone (an AppImage's runtime that quit), the same by what is tied to it.
    fs::remove_all(proc.root / "100");
    ended.clear();
    for (const auto& member : table.belongingTo(0, clientBelonging(table, bounds))) ended.push_back(member.pid);
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, expected);
}

TEST(ProcessTableTest, TakesOnlyAPackagesOwnFolderForTheClients) {
    const std::set<std::string, std::less<>> others{
        "/opt/google/chrome/chrome", "/usr/bin/firefox",
        "/nix/store/5xkq0wf1yd9hgdy5ah0a9nbzkgdrhqq3-runtime-1.0/bin/other-app"};
    const struct {
        std::string program;
        std::optional<std::string> folder;
    } rows[] = {
        {"/opt/Cider/cider", "/opt/Cider"},
        {"/opt/Apple Music/bin/apple-music-electron", "/opt/Apple Music"},
        {"/usr/lib/cider/Cider", "/usr/lib/cider"},
        {"/opt/cider", std::nullopt},                  // directly in /opt
        {"/usr/bin/cider", std::nullopt},              // a folder of everyone's programs
        {"/usr/local/bin/cider", std::nullopt},
        {"/home/u/.local/bin/cider", std::nullopt},
        {"/usr/lib/x86_64-linux-gnu/cider/cider", std::nullopt},  // shared by many packages
        {"/usr/lib/electron/electron", std::nullopt},
        {"/opt/google/cider", std::nullopt},           // holds another entry's program
        {"/opt/appimages/Cider.AppImage", std::nullopt},  // beside other AppImages
        {"/home/u/Applications/Cider.appimage", std::nullopt},
        {"/nix/store/0c4n8dqzgxw5l1rrwdm1ka8l1q2m0gx2-cider-2.5.0/bin/.cider-wrapped",
         "/nix/store/0c4n8dqzgxw5l1rrwdm1ka8l1q2m0gx2-cider-2.5.0"},
        {"/nix/store/0c4n8dqzgxw5l1rrwdm1ka8l1q2m0gx2-cider", std::nullopt},   // directly in the store
        {"/nix/store/.links/0c4n8dqzgxw5l1rrwdm1ka8l1q2m0gx2", std::nullopt},  // the store's own
        {"/nix/store/not-a-store-hash-cider-2.5.0/bin/cider", std::nullopt},
        {"/nix/store/1b8m0rkm2s0h3gv8v9f2yl1lq9a1y3d4-electron-28.3.3/bin/electron", std::nullopt},  // a runtime
        {"/nix/store/5xkq0wf1yd9hgdy5ah0a9nbzkgdrhqq3-runtime-1.0/bin/cider", std::nullopt},  // holds another entry's
    };
    for (const auto& row : rows) EXPECT_EQ(clientInstallFolder(row.program, others), row.folder) << row.program;

    const std::string mounts =
        "24 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "36 24 0:40 / /tmp/.mount_CiderAb12 ro,nosuid,nodev - fuse.Cider-2.5.0.AppImage /home/u/Cider-2.5.0.AppImage ro\n"
        "37 24 0:41 / /tmp/.mount_Cider\\0402 ro shared:5 - fuse.x /home/u/Cider-2.5.0.AppImage ro\n"
        "38 24 0:42 / /tmp/.mount_ObsidXy ro - fuse.Obsidian.AppImage /home/u/Obsidian.AppImage ro\n"
        "39 24 0:43 / /tmp/cider ro - fuse.x /home/u/Cider-2.5.0.AppImage ro\n"   // not a runtime's
        "40 24 0:44 / /tmp/.mount_SonataQq ro - fuse.Sonata Sonata ro\n";
    EXPECT_EQ(appImageMounts(mounts, "/home/u/Cider-2.5.0.AppImage", std::nullopt),
              (std::vector<std::string>{"/tmp/.mount_CiderAb12", "/tmp/.mount_Cider 2"}));
    // A runtime that has exec'd its app from its mount, whatever the mount names as its source.
    EXPECT_EQ(appImageMounts(mounts, "/home/u/Sonata.AppImage", "/tmp/.mount_SonataQq/AppRun"),
              std::vector<std::string>{"/tmp/.mount_SonataQq"});
}

// The mounts are read only once the client is ended: the table opened before still reads.
TEST(ProcessTableTest, ReadsAMountTableOpenedBeforeTheProcessEnded) {
    const pid_t child = spawn("/bin/sleep");
    ASSERT_GT(child, 0);
    const ProcessTable table;
    const auto file = table.openMountTable(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Its first line, the root's, as this process sees it (others may mount meanwhile).
    std::ifstream own("/proc/self/mountinfo");
    std::string root;
    ASSERT_TRUE(std::getline(own, root));
    const auto text = file.read();
    EXPECT_EQ(text.substr(0, text.find('\n')), root);
}

// The watch ---------------------------------------------------------------------------

struct Recorder {
    std::vector<ProgramFile> opened;
    bool saw(const fs::path& path) const {
        return std::any_of(opened.begin(), opened.end(), [&](const ProgramFile& p) { return p.path == path.string(); });
    }
};

TEST(ExecutableWatchTest, ReportsAnExecOfTheWatchedFileOnly) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto other = installProgram(dir.path() / "other");
    Recorder recorder;
    ExecutableWatch watch([&] { return targets(music); },
                          [&](const ProgramFile& p) { recorder.opened.push_back(p); });
    ASSERT_TRUE(watch.available());
    const pid_t bystander = spawn(other);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_TRUE(recorder.opened.empty());

    const pid_t target = spawn(music);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.saw(music); }));
    reap(target);
    reap(bystander);
}

TEST(ExecutableWatchTest, FollowsAReplacedFileAndOneInstalledLater) {
    TempDir dir;
    const auto music = dir.path() / "music";
    Recorder recorder;
    ExecutableWatch watch([&] { return targets(music); },
                          [&](const ProgramFile& p) { recorder.opened.push_back(p); });
    EXPECT_TRUE(watch.programs().empty());

    // Installed after the watch began.
    installProgram(dir.path() / "music.tmp");
    fs::rename(dir.path() / "music.tmp", music);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.programs().size() == 1; }));
    const pid_t first = spawn(music);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.saw(music); }));

    // A package upgrade renames a new file over it while the old one still runs.
    const auto before = watch.programs().front().inode;
    installProgram(dir.path() / "music.new");
    fs::rename(dir.path() / "music.new", music);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.programs().size() == 1 && watch.programs().front().inode != before; }));
    recorder.opened.clear();
    const pid_t second = spawn(music);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.saw(music); }));
    EXPECT_EQ(recorder.opened.back().inode, watch.programs().front().inode);

    // Removed: nothing is watched until it comes back.
    fs::remove(music);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.programs().empty(); }));
    reap(first);
    reap(second);
}

// The launch source ----------------------------------------------------------------

// The process a launch runs as, or 0 for a launch that is none.
pid_t pidOf(const RunningApplication& app) { return app.process() ? static_cast<pid_t>(app.process()->pid) : 0; }

// A launch of Apple Music as the process that has the PID now.
RunningApplication launchOf(pid_t pid) {
    const auto identity = ProcessTable().identity(pid);
    return {"com.apple.Music", LaunchProcess{pid, identity ? identity->startTime : 0}, std::nullopt};
}

// The test's processes are its children: as seen from a Kestrune that did not start them.
ProcessTable notStartedByUs() { return ProcessTable("/proc", ::getuid(), 0); }

struct Launches {
    std::vector<pid_t> pids;
    void add(const RunningApplication& app) {
        EXPECT_EQ(app.id, "com.apple.Music");
        EXPECT_EQ(app.ending(), RunningApplication::Ending::process);
        pids.push_back(pidOf(app));
    }
    std::size_t count(pid_t pid) const { return static_cast<std::size_t>(std::count(pids.begin(), pids.end(), pid)); }
};

TEST(ExecLaunchMonitorTest, ReportsEachLaunchOnceAndEndsOnlyWatchedProcesses) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto other = installProgram(dir.path() / "other");
    const pid_t before = spawn(music);
    ExecLaunchMonitor monitor("com.apple.Music", [&] { return targets(music); }, {}, notStartedByUs());
    ASSERT_TRUE(monitor.available());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.runningApplications("com.apple.Music").empty(); }));
    Launches launches;
    monitor.observeLaunches([&](const RunningApplication& app) { launches.add(app); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return launches.count(before) == 1; })) << "what ran before is reported too";

    const pid_t bystander = spawn(other);
    const pid_t launched = spawn(music);
    EXPECT_TRUE(QTest::qWaitFor([&] { return launches.count(launched) == 1; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(launches.count(before), 1u);
    EXPECT_EQ(launches.count(launched), 1u);
    EXPECT_EQ(launches.count(bystander), 0u);
    EXPECT_TRUE(monitor.runningApplications("com.spotify.client").empty());

    // Only a process found, and only while it has the start time it was found with.
    auto reused = launchOf(launched);
    std::get<LaunchProcess>(reused.where).startTime += 1;
    const RunningApplication wrong[] = {
        launchOf(bystander),
        reused,
        {"com.apple.Music", LaunchUnit{std::to_string(launched)}, std::nullopt},
        {"com.apple.Music", LaunchProcess{-1, 0}, std::nullopt},
    };
    for (const auto& app : wrong) monitor.forceTerminate(app);
    EXPECT_EQ(::kill(bystander, 0), 0);
    EXPECT_EQ(::kill(launched, 0), 0);
    for (const pid_t pid : {before, launched}) {
        monitor.forceTerminate(launchOf(pid));
        const int status = reap(pid, false);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    reap(bystander);
}

// Which unit a process runs in decides which source reports it, and what else ends with it.
// Real processes to pin and end, each shown by a /proc of our own as running Apple Music's
// program in a unit of our choosing.
TEST(ExecLaunchMonitorTest, ReportsALaunchOnceWhicheverSourceSeesItFirst) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto other = installProgram(dir.path() / "other");
    FakeProc proc{dir.path() / "proc"};
    const std::string mine = std::to_string(::getuid()) + "\t" + std::to_string(::getuid()) + "\t" + std::to_string(::getuid());
    // A process not reported here is left to its own unit's source, or to die; one in Apple
    // Music's unit or dying may still end with a reported one, as it runs the client's program.
    // One in another application's unit is Apple Music all the same: it alone ends.
    const struct Row {
        std::string cgroup;
        bool ending;
        bool reported;
    } rows[] = {
        {"app.slice/app-gnome-com.apple.Music-1.scope", false, false},  // the unit source has reported it
        {"app.slice/app-gnome-com.apple.Music-2.scope", false, true},   // not yet: reported here, and claimed
        {"app.slice/app-com.apple.Music@3.service", false, true},       // the same, as a service
        // Apple Music's by the entries, as the unit source asks them (an integrated AppImage),
        // and not by them though the fixed table knows the ID (not installed as Apple Music).
        {"app.slice/app-gnome-appimagekit_5f1c\\x2dCider-8.scope", false, true},
        {"app.slice/app-gnome-cider-9.scope", false, true},
        // Another application's unit: a terminal's, a dock's autostart service.
        {"app.slice/app-gnome-xterm-4.scope", false, true},
        {"app.slice/app-org.kde.konsole-8f14e45fceea167a5a36dedd4bea2543.scope", false, true},
        {"app.slice/app-plank@autostart.service", false, true},
        {"app.slice/music-by-hand.service", false, true},               // a plain service, left failed
        {"", true, false},                                              // killed by its unit: no unit shown
    };
    std::vector<pid_t> pids;
    for (const auto& row : rows) {
        pids.push_back(spawn(other));
        proc.add(pids.back(), mine, music, {music.string()});
        writeFile(proc.root / std::to_string(pids.back()) / "cgroup", "0::/user.slice/user@1000.service/" + row.cgroup + "\n");
        if (row.ending) proc.dying(pids.back());
    }
    std::vector<std::string> claimed, ended, services;
    ExecLaunchMonitor monitor("com.apple.Music", [&] { return targets(music); },
                              {[](const std::string& unit) { return unit == "app-gnome-com.apple.Music-1.scope"; },
                               [&](const std::optional<std::string>& unit) { claimed.push_back(unit.value_or("none")); },
                               [&](const std::string& unit) { ended.push_back(unit); },
                               [](std::string_view id) { return id == "com.apple.Music" || id == "appimagekit_5f1c-Cider"; }},
                              ProcessTable(proc.root, ::getuid(), 0));
    monitor.onEndingService([&](const std::string& unit) { services.push_back(unit); });
    Launches launches;
    monitor.observeLaunches([&](const RunningApplication& app) {
        launches.add(app);
        monitor.forceTerminate(app);
    });
    const auto reported = static_cast<std::size_t>(std::ranges::count(rows, true, &Row::reported));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches.pids.size() == reported; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    // Looked at again after a re-arm and an exec of the program: each reported once all the same.
    monitor.rearm();
    const pid_t again = spawn(music);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    reap(again, true);
    for (std::size_t i = 0; i < pids.size(); ++i) {
        EXPECT_EQ(launches.count(pids[i]), rows[i].reported ? 1u : 0u) << rows[i].cgroup;
        const int status = reap(pids[i], !rows[i].reported);
        EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, true) << rows[i].cgroup;
    }
    // Only Apple Music's own units are claimed and ended whole, and only a plain service's
    // failed state is cleared; another application's unit is never touched.
    std::sort(claimed.begin(), claimed.end());
    std::sort(ended.begin(), ended.end());
    const std::vector<std::string> own{"app-com.apple.Music@3.service", "app-gnome-appimagekit_5f1c\\x2dCider-8.scope",
                                       "app-gnome-com.apple.Music-2.scope"};
    auto expectedClaims = own;
    expectedClaims.insert(expectedClaims.end(), 5, "none");
    EXPECT_EQ(claimed, expectedClaims);
    EXPECT_EQ(ended, own);
    EXPECT_EQ(services, std::vector<std::string>{"music-by-hand.service"});
}

// Cider typed in a terminal whose shells run in the terminal's own unit: Cider is Apple
// Music, and ends with what it started there; the shell, its other child, and a browser
// Cider opened that the desktop moved into a unit of its own, all stay. Each decision is in
// the log, with the process, its unit and why.
TEST(ExecLaunchMonitorTest, EndsItsProgramInAnotherApplicationsUnitAndNothingElseThere) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto other = installProgram(dir.path() / "other");
    FakeProc proc{dir.path() / "proc"};
    const std::string mine = std::to_string(::getuid()) + "\t" + std::to_string(::getuid()) + "\t" + std::to_string(::getuid());
    const std::string konsole = "app-org.kde.konsole-8f14e45fceea167a5a36dedd4bea2543.scope";
    const std::string browserUnit = "app-gnome-org.chromium.Chromium-5.scope";
    struct Row {
        const char* what;
        std::string exe;
        std::size_t parent;  // the row of its parent, or none
        std::string unit;
        bool ends;
    };
    const std::size_t none = 99;
    const Row rows[] = {
        {"the shell", "/usr/bin/bash", none, konsole, false},
        {"Cider", music.string(), 0, konsole, true},
        {"what Cider started", (dir.path() / "cider-helper").string(), 1, konsole, true},
        {"the shell's other child", "/usr/bin/vim", 0, konsole, false},
        {"the browser Cider opened", "/usr/bin/chromium", 1, browserUnit, false},
        {"what the browser started", "/usr/lib/chromium/renderer", 4, browserUnit, false},
    };
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < std::size(rows); ++i) pids.push_back(spawn(other));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        proc.add(pids[i], mine, row.exe, {row.exe}, "/", row.parent == none ? 1 : pids[row.parent]);
        writeFile(proc.root / std::to_string(pids[i]) / "cgroup", "0::/user.slice/user@1000.service/app.slice/" + row.unit + "\n");
    }
    static QStringList logged;
    logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.launches.debug=true"));
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (QLatin1String(context.category) == QLatin1String("kestrune.launches")) logged.push_back(message);
    });
    std::vector<std::string> ended, services;
    ExecLaunchMonitor monitor("com.apple.Music", [&] { return targets(music); },
                              {{}, {}, [&](const std::string& unit) { ended.push_back(unit); },
                               [](std::string_view id) { return id == "com.apple.Music"; }},
                              ProcessTable(proc.root, ::getuid(), 0));
    monitor.onEndingService([&](const std::string& unit) { services.push_back(unit); });
    Launches launches;
    monitor.observeLaunches([&](const RunningApplication& app) {
        launches.add(app);
        monitor.forceTerminate(app);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches.pids.size() == 1; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    EXPECT_EQ(launches.pids, std::vector<pid_t>{pids[1]});
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        int status = 0;
        if (!rows[i].ends) {
            EXPECT_EQ(::waitpid(pids[i], &status, WNOHANG), 0) << rows[i].what << " was ended";
        }
        status = reap(pids[i], !rows[i].ends);
        if (rows[i].ends) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << rows[i].what << " still ran";
        }
    }
    EXPECT_TRUE(ended.empty() && services.empty()) << "another application's unit was ended";
    const auto said = [&](const std::string& text) {
        return std::ranges::any_of(logged, [&](const QString& line) { return line.toStdString().find(text) != std::string::npos; });
    };
    const auto cider = "pid " + std::to_string(pids[1]) + " in " + konsole + " runs Apple Music's program " + music.string();
    EXPECT_TRUE(said(cider + ": Apple Music; the unit is another application's and stays")) << logged.join('\n').toStdString();
    EXPECT_TRUE(said(cider + ": Apple Music, ended with what it started;")) << logged.join('\n').toStdString();
    EXPECT_TRUE(said("pid " + std::to_string(pids[4]) + " in " + browserUnit + " is in another application's unit: spared"))
        << logged.join('\n').toStdString();
}

TEST(ExecLaunchMonitorTest, EndsAScriptAndWhatItStarted) {
    TempDir dir;
    const auto child = installProgram(dir.path() / "music-bin");
    const auto script = dir.path() / "music";
    writeFile(script, "#!/bin/sh\n" + child.string() + " 30\n");
    fs::permissions(script, fs::perms::owner_all);
    ExecLaunchMonitor monitor("com.apple.Music", [&] { return targets(script); }, {}, notStartedByUs());
    Launches launches;
    monitor.observeLaunches([&](const RunningApplication& app) { launches.add(app); });
    const pid_t launcher = spawn(script, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return launches.count(launcher) == 1; }));
    const ProcessTable table;
    const auto started = ProgramFile::at(child.string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table.running(*started).empty(); }));

    monitor.forceTerminate(launchOf(launcher));
    // What waits for its end is told once it has exited; for a process nothing was ended
    // under, at once.
    bool told = false, exitedWhenTold = false, atOnce = false;
    monitor.whenEnded(launchOf(launcher), [&] {
        siginfo_t info{};
        exitedWhenTold = ::waitid(P_PID, static_cast<id_t>(launcher), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                         info.si_pid == launcher;
        told = true;
    });
    monitor.whenEnded(launchOf(1), [&] { atOnce = true; });
    EXPECT_TRUE(atOnce);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }));
    EXPECT_TRUE(exitedWhenTold);
    const int status = reap(launcher, false);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table.running(*started).empty(); })) << "what the script started still runs";
}

// Apple Music's program is watched only when it is Apple Music's alone, decided from the
// installed entries (here a folder of them) and decided again at each re-arm.
TEST(ExecLaunchMonitorTest, WatchesAnEntrysProgramOnlyWhenItIsAppleMusicsAlone) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "apple-music");
    const auto chromium = installProgram(dir.path() / "chromium");
    const auto kitty = installProgram(dir.path() / "kitty");
    fs::create_directories(dir.path() / "elsewhere");
    const auto hardLink = dir.path() / "elsewhere/player";
    fs::create_hard_link(music, hardLink);
    const auto entryFile = dir.path() / "com.apple.Music.desktop";
    std::vector<std::string> others;
    const auto entry = [&](const fs::path& file, const std::string& exec, const std::string& extra = "") {
        writeFile(file, "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec + "\n" + extra);
    };
    const auto other = [&](const std::string& name, const std::string& exec, const std::string& extra = "") {
        const auto file = dir.path() / (name + ".desktop");
        entry(file, exec, extra);
        others.push_back(file.string());
    };
    bool installed = true;
    auto monitor = ExecLaunchMonitor::forEntries(
        "com.apple.Music", [&] { return installed ? std::vector{entryFile.string()} : std::vector<std::string>{}; },
        [&] {
            auto all = others;
            all.push_back(entryFile.string());
            return all;
        },
        {});
    int told = 0;
    const Subscription coverage = monitor->observeCoverage([&] { ++told; });
    using enum ExecLaunchMonitor::Program;
    const struct {
        const char* what;
        std::string exec;
        std::function<void()> alsoInstalled;
        ExecLaunchMonitor::Program expected;
    } cases[] = {
        {"its own program", music.string() + " %U", [] {}, watched},
        {"a browser's web app", chromium.string() + " --app=https://music.apple.com", [] {}, shared},
        {"a terminal", kitty.string() + " music-tui", [] {}, shared},
        {"the system's sleep", "bash -c 'exec sleep 1000'", [] {}, shared},
        {"its program, started by another entry too", music.string(),
         [&] { other("org.example.Player", "env X=1 " + music.string() + " --player"); }, shared},
        {"its program, another entry's TryExec", music.string(),
         [&] { other("org.example.Tool", "true", "TryExec=" + music.string() + "\n"); }, shared},
        {"its program, a hard link of it another entry runs", music.string(),
         [&] { other("org.example.Player", hardLink.string() + " %U"); }, shared},
        // Another entry whose Exec cannot be resolved may run it when it may name it.
        {"its program, run by another entry's shell line", music.string(),
         [&] { other("org.example.Player", "sh -c \"cd " + dir.path().string() + " && exec ./apple-music --player\""); }, shared},
        {"its program, run from another entry's Path", music.string(),
         [&] { other("org.example.Player", "sh -c 'ls && exec ./run'", "Path=" + dir.path().string() + "\n"); }, shared},
        {"another entry's shell line naming other things", music.string(),
         [&] { other("org.example.Game", "sh -c \"cd /srv/game && exec ./game %U\""); }, watched},
        {"Kestrune's own binary, through /proc", "/proc/self/exe", [] {}, unknown},
        {"a launcher with nothing to know", "sudo " + music.string(), [] {}, unknown},
    };
    bool watchedBefore = monitor->watching();
    for (const auto& [what, exec, alsoInstalled, expected] : cases) {
        others.clear();
        entry(entryFile, exec);
        alsoInstalled();
        const int toldBefore = told;
        monitor->rearm();
        EXPECT_EQ(monitor->program(), expected) << what;
        EXPECT_EQ(monitor->watching(), expected == watched) << what;
        EXPECT_EQ(monitor->coverage(), expected == watched ? LaunchCoverage::everywhere : LaunchCoverage::nowhere) << what;
        EXPECT_EQ(told - toldBefore, monitor->watching() != watchedBefore ? 1 : 0) << what << ": told at once, only of a change";
        watchedBefore = monitor->watching();
    }
    installed = false;
    monitor->rearm();
    EXPECT_EQ(monitor->program(), notInstalled);
    EXPECT_TRUE(monitor->watching());
}

// A look may come after a launcher has exec'd, so what it becomes is watched as well when
// that is Apple Music's alone: the program a script ends by exec'ing, re-read when the
// script changes, and the "-bin" beside a compiled launcher; not when it is a symlink, nor
// when another entry, or another entry's launcher, runs it.
TEST(ExecLaunchMonitorTest, WatchesWhatALauncherBecomesWhenItIsAppleMusicsAlone) {
    TempDir dir;
    const auto real = installProgram(dir.path() / "music-real");
    const auto newer = installProgram(dir.path() / "music-newer");
    const auto compiled = installProgram(dir.path() / "player");
    const auto beside = installProgram(dir.path() / "player-bin");
    const auto script = dir.path() / "music";
    const auto entryFile = dir.path() / "com.apple.Music.desktop";
    const auto otherFile = dir.path() / "org.example.Other.desktop";
    const auto entry = [](const fs::path& file, const fs::path& exec) {
        writeFile(file, "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec.string() + "\n");
    };
    const auto launcher = [&](const fs::path& execs) {
        writeFile(script, "#!/bin/sh\n# " + execs.string() + "\nexec " + execs.string() + " \"$@\"\n");
        fs::permissions(script, fs::perms::owner_all);
    };
    std::vector<std::string> others;
    auto monitor = ExecLaunchMonitor::forEntries(
        "com.apple.Music", [&] { return std::vector{entryFile.string()}; }, [&] { return others; }, {},
        notStartedByUs());
    const auto watched = [&](const fs::path& program) {
        const pid_t pid = spawn(program);
        const auto apps = monitor->runningApplications("com.apple.Music");
        reap(pid);
        return std::any_of(apps.begin(), apps.end(), [&](const auto& app) { return pidOf(app) == pid; });
    };

    launcher(real);
    entry(entryFile, script);
    monitor->rearm();
    EXPECT_TRUE(watched(real));
    launcher(newer);
    monitor->rearm();
    EXPECT_TRUE(watched(newer));
    EXPECT_FALSE(watched(real));
    const auto otherScript = dir.path() / "other";
    writeFile(otherScript, "#!/bin/sh\nexec " + newer.string() + " --other\n");
    fs::permissions(otherScript, fs::perms::owner_all);
    entry(otherFile, otherScript);
    others = {otherFile.string()};
    monitor->rearm();
    EXPECT_FALSE(watched(newer)) << "another entry's launcher execs it too";
    EXPECT_EQ(monitor->program(), ExecLaunchMonitor::Program::watched);
    others.clear();

    entry(entryFile, compiled);
    monitor->rearm();
    EXPECT_TRUE(watched(compiled));
    EXPECT_TRUE(watched(beside));
    entry(otherFile, beside);
    others = {otherFile.string()};
    monitor->rearm();
    EXPECT_TRUE(watched(compiled));
    EXPECT_FALSE(watched(beside)) << "another entry runs it";
    others.clear();
    fs::remove(beside);
    fs::create_symlink(real, beside);
    monitor->rearm();
    EXPECT_FALSE(watched(real)) << "a link beside the launcher could lead anywhere";
}

// A launcher found running Apple Music's script is ended even once it has exec'd the real
// program: the pidfd taken when it was found is what is signalled.
TEST(ExecLaunchMonitorTest, EndsALauncherThatHasExecdTheRealProgram) {
    TempDir dir;
    const auto real = installProgram(dir.path() / "music-bin");
    const auto script = dir.path() / "music";
    writeFile(script, "#!/bin/sh\nsleep 0.3\nexec " + real.string() + " 30\n");
    fs::permissions(script, fs::perms::owner_all);
    ExecLaunchMonitor monitor("com.apple.Music", [&] { return targets(script); }, {}, notStartedByUs());
    const ProcessTable table;
    const auto image = ProgramFile::at(real.string());
    pid_t launcher = -1;
    bool execd = false;
    bool handled = false;
    monitor.observeLaunches([&](const RunningApplication& app) {
        if (pidOf(app) != launcher) return;
        handled = true;
        // The launcher execs while the redirect is on its way (no event loop runs meanwhile).
        for (int i = 0; i < 200 && !execd; ++i) {
            execd = table.matches(launcher, *image) == ProcessTable::Match::image;
            if (!execd) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        monitor.forceTerminate(app);
    });
    launcher = spawn(script, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }));
    const int status = reap(launcher, !handled);
    EXPECT_TRUE(execd);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// An updater renames the new program over the old one and runs it at once, before the watch
// has moved to the new file: every run is caught all the same.
TEST(ExecLaunchMonitorTest, CatchesAProgramRunTheMomentItIsRenamedIntoPlace) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    ExecLaunchMonitor monitor("com.apple.Music", [&] { return targets(music); }, {}, notStartedByUs());
    Launches launches;
    monitor.observeLaunches([&](const RunningApplication& app) {
        launches.add(app);
        monitor.forceTerminate(app);
    });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    int caught = 0;
    for (int i = 0; i < 10; ++i) {
        installProgram(dir.path() / "music.new");
        fs::rename(dir.path() / "music.new", music);
        const pid_t pid = spawn(music);  // no event is read in between
        if (QTest::qWaitFor([&] { return launches.count(pid) == 1; }, 2000)) ++caught;
        reap(pid);
    }
    EXPECT_EQ(caught, 10);
}

// An upgrade repoints a symlink on the way to the program: the new target is watched.
TEST(ExecLaunchMonitorTest, FollowsASymlinkRepointedByAnUpgrade) {
    TempDir dir;
    fs::create_directories(dir.path() / "music-1.3");
    fs::create_directories(dir.path() / "music-1.4");
    installProgram(dir.path() / "music-1.3/music");
    const auto newer = installProgram(dir.path() / "music-1.4/music");
    fs::create_symlink("music-1.3", dir.path() / "current");
    const auto link = dir.path() / "music";
    fs::create_symlink(dir.path() / "current/music", link);
    const auto entryFile = dir.path() / "com.apple.Music.desktop";
    writeFile(entryFile, "[Desktop Entry]\nType=Application\nName=x\nExec=" + link.string() + "\n");
    auto monitor = ExecLaunchMonitor::forEntries(
        "com.apple.Music", [&] { return std::vector{entryFile.string()}; }, [] { return std::vector<std::string>{}; },
        {}, notStartedByUs());
    ASSERT_EQ(monitor->program(), ExecLaunchMonitor::Program::watched);
    Launches launches;
    monitor->observeLaunches([&](const RunningApplication& app) { launches.add(app); });

    fs::create_symlink("music-1.4", dir.path() / "current.new");
    fs::rename(dir.path() / "current.new", dir.path() / "current");
    QTest::qWait(300);  // a launch some time after the upgrade
    const pid_t launched = spawn(link);
    EXPECT_TRUE(QTest::qWaitFor([&] { return launches.count(launched) == 1; }));
    reap(launched);
    (void)newer;
}

// A client keeps running the file it started from once an upgrade renames another over it,
// or once it deleted its own program: that file stays the program's, whether the watch knew
// it (a former file) or the upgrade came before the watch began. Another file at the same
// path, in another mount namespace, never is.
TEST(ExecLaunchMonitorTest, KnowsTheProgramsDeletedFiles) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto entryFile = dir.path() / "com.apple.Music.desktop";
    writeFile(entryFile, "[Desktop Entry]\nType=Application\nName=x\nExec=" + music.string() + "\n");
    const auto replace = [&] {
        installProgram(dir.path() / "music.new");
        fs::rename(dir.path() / "music.new", music);
    };
    const pid_t beforeWatch = spawn(music);
    ASSERT_GT(beforeWatch, 0);
    QTest::qWait(50);  // it has exec'd
    replace();
    // Another program's deleted image at the same path, in a mount namespace of its own.
    const auto elsewhere = ::fork();
    if (elsewhere == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("t", dir.path().c_str(), "tmpfs", 0, nullptr) != 0) {
            ::_exit(77);
        }
        installProgram(music);
        const pid_t inside = spawn(music);
        QTest::qWait(50);
        fs::remove(music);
        ::waitpid(inside, nullptr, 0);
        ::_exit(0);
    }
    auto monitor = ExecLaunchMonitor::forEntries(
        "com.apple.Music", [&] { return std::vector{entryFile.string()}; }, [] { return std::vector<std::string>{}; },
        {}, notStartedByUs());
    const auto found = [&](pid_t pid) {
        const auto apps = monitor->runningApplications("com.apple.Music");
        return std::any_of(apps.begin(), apps.end(), [&](const auto& app) { return pidOf(app) == pid; });
    };
    EXPECT_TRUE(found(beforeWatch)) << "replaced before the watch began";
    // The process the other namespace started: a child of the child.
    QTest::qWait(100);
    std::vector<pid_t> others;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto image = fs::read_symlink(entry.path() / "exe", error).string();
        if (!error && image == music.string() + " (deleted)" && std::stoi(name) != beforeWatch) others.push_back(std::stoi(name));
    }
    // Where no mount namespace may be made (not root, or a chroot without the capability),
    // that case cannot be shown; anywhere else its program must have started.
    int status = 0;
    const bool refused = ::waitpid(elsewhere, &status, WNOHANG) == elsewhere && WIFEXITED(status) && WEXITSTATUS(status) == 77;
    if (refused) {
        std::cerr << "note: no mount namespace could be made here: another namespace's file is not tried\n";
    } else if (others.empty()) {
        ADD_FAILURE() << "the other namespace's program did not start";
    }
    for (const pid_t other : others) EXPECT_FALSE(found(other)) << "another namespace's file";

    const pid_t watched = spawn(music);
    QTest::qWait(50);
    replace();
    QTest::qWait(100);  // the watch re-arms
    EXPECT_TRUE(found(watched)) << "replaced while watched";
    const pid_t deleting = spawn(music);
    QTest::qWait(50);
    fs::remove(music);
    QTest::qWait(100);
    EXPECT_TRUE(found(deleting)) << "its program deleted";
    EXPECT_TRUE(found(watched));
    reap(deleting);
    reap(watched);
    reap(beforeWatch);
    for (const pid_t other : others) ::kill(other, SIGKILL);
    if (!refused) reap(elsewhere);  // reaped already when refused
}

// A client that re-execs itself through the dynamic loader runs the loader as its image, and
// its program as the loader's operand; `--list` only reads it.
TEST(ProcessTableTest, TakesTheProgramTheLoaderRuns) {
    TempDir dir;
    const auto music = installProgram(dir.path() / "music");
    const auto program = ProgramFile::at(music.string());
    ASSERT_TRUE(program);
    const fs::path loader = fs::canonical("/lib64/ld-linux-x86-64.so.2");
    const pid_t run = spawn(loader, {music.string(), "30"});
    const pid_t listed = spawn(loader, {"--list", music.string()});
    QTest::qWait(50);
    const ProcessTable table = notStartedByUs();
    EXPECT_EQ(table.matches(run, *program), ProcessTable::Match::script);
    EXPECT_EQ(table.matches(listed, *program), ProcessTable::Match::none);
    reap(run);
    reap(listed);
}

}  // namespace
}  // namespace kestrune
