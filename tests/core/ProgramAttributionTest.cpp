#include "core/ProgramAttribution.h"
#include "core/SharedPrograms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kestrune {
namespace {

using enum Attribution;

// A process of the user's that runs Apple Music's own program, in no unit.
ProcessFacts process() {
    ProcessFacts facts;
    facts.usersOwn = true;
    facts.runsProgram = true;
    return facts;
}

template <typename Change>
ProcessFacts with(Change change) {
    auto facts = process();
    change(facts);
    return facts;
}

TEST(ProgramAttributionTest, EndsOnlyWhatIsAppleMusicBeyondDoubt) {
    const struct {
        const char* what;
        ProcessFacts facts;
        Attribution expected;
    } cases[] = {
        {"its own program", process(), ownProgram},
        {"in its unit, whatever it runs", with([](auto& f) { f.inAppleMusicUnit = true; f.runsProgram = false; }),
         inAppleMusicUnit},
        {"another program", with([](auto& f) { f.runsProgram = false; }), otherProgram},
        // Another application's unit: a terminal's, a dock's, a launcher's. What the process
        // runs decides; nothing else there is Apple Music.
        {"its own program, in another application's unit", with([](auto& f) { f.inOtherApplicationUnit = true; }),
         ownProgramInOtherUnit},
        {"another program, in another application's unit",
         with([](auto& f) { f.inOtherApplicationUnit = true; f.runsProgram = false; }), otherProgram},
        // Never, whatever it runs and wherever.
        {"another user's", with([](auto& f) { f.usersOwn = false; }), otherUser},  // set-user-ID too
        {"another user's, in its unit", with([](auto& f) { f.usersOwn = false; f.inAppleMusicUnit = true; }), otherUser},
        {"another user's, in another application's unit",
         with([](auto& f) { f.usersOwn = false; f.inOtherApplicationUnit = true; }), otherUser},
        {"Kestrune or what it started", with([](auto& f) { f.kestrune = true; }), kestrune},
        {"Kestrune's player in a unit", with([](auto& f) { f.kestrune = true; f.inAppleMusicUnit = true; }), kestrune},
        {"Kestrune's child, in another application's unit",
         with([](auto& f) { f.kestrune = true; f.inOtherApplicationUnit = true; }), kestrune},
    };
    for (const auto& [what, facts, expected] : cases) {
        const auto got = attribute(facts);
        EXPECT_EQ(got, expected) << what;
        EXPECT_EQ(isAppleMusic(got), expected == ownProgram || expected == inAppleMusicUnit || expected == ownProgramInOtherUnit)
            << what;
    }
}

// Files by identity, as stat() tells them: symlinks followed, hard links the same file.
struct FakeFiles {
    std::map<std::string, FileId> files;
    IdentifyFile identify() const {
        return [this](const std::string& path) -> std::optional<FileId> {
            const auto found = files.find(std::filesystem::path(path).lexically_normal().string());
            return found == files.end() ? std::nullopt : std::optional(found->second);
        };
    }
};

constexpr FileId musicFile{1, 10};

TEST(ProgramAttributionTest, AProgramIsAppleMusicsAloneOnlyWhenNothingElseRunsIt) {
    const FakeFiles files{{{"/opt/Apple Music/apple-music", musicFile}}};
    ProgramUses uses;
    // The browser, the chosen player, and a hard link of Apple Music's program that another entry runs.
    uses.otherEntries = {{1, 20}, {1, 30}};
    uses.kestrune = FileId{1, 40};
    const struct {
        const char* program;
        FileId file;
        std::vector<std::string> links;
        Ownership expected;
    } cases[] = {
        {"/opt/Apple Music/apple-music", musicFile, {}, Ownership::alone},
        {"/opt/Apple Music/apple-music", musicFile, {"/usr/bin/apple-music"}, Ownership::alone},
        {"/usr/lib/chromium/chromium", {1, 20}, {}, Ownership::otherEntry},  // also the browser's, and the https handler
        {"/opt/spotify/spotify", {1, 30}, {}, Ownership::otherEntry},        // the chosen player's
        {"/opt/music/player", {1, 30}, {}, Ownership::otherEntry},           // a hard link of the player's
        {"/usr/local/bin/renamed", {1, 40}, {}, Ownership::kestrune},
        {"/usr/bin/kestrune", {1, 40}, {"/proc/self/exe"}, Ownership::kernelFile},
        {"/dev/shm/music", musicFile, {}, Ownership::kernelFile},
        {"/sys/kernel/x", musicFile, {}, Ownership::kernelFile},
        {"/opt/firefox/firefox", musicFile, {}, Ownership::sharedKind},
        {"/usr/bin/google-chrome-stable", musicFile, {}, Ownership::sharedKind},
        {"/usr/bin/kitty", musicFile, {}, Ownership::sharedKind},
        {"/usr/bin/sleep", musicFile, {}, Ownership::sharedKind},
        {"/opt/music/run", musicFile, {"/usr/bin/x-www-browser"}, Ownership::sharedKind},  // a link names its kind
        {"/usr/bin/python3.12", musicFile, {}, Ownership::sharedKind},
        {"/usr/lib/ld-linux-x86-64.so.2", musicFile, {}, Ownership::sharedKind},
        {"/procfs/music", musicFile, {}, Ownership::alone},
    };
    for (const auto& [program, file, links, expected] : cases) {
        EXPECT_EQ(programOwnership({program, file, links}, uses, files.identify()), expected) << program;
    }
}

// Another entry whose Exec cannot be resolved may run Apple Music's program when its text
// may name it; one that names other things leaves it Apple Music's alone.
TEST(ProgramAttributionTest, AnUnresolvedEntryMayRunWhatItMayName) {
    const FakeFiles files{{
        {"/opt/Player", {1, 9}},
        {"/opt/Player/player", musicFile},
        {"/srv/other", {1, 50}},
        {"/srv/other/mplayer", musicFile},  // a hard link
        {"/srv/game", {1, 51}},
        {"/srv/game/game", {1, 52}},
        {"/home/u/bin/run", musicFile},     // a symlink to it
        {"/usr/bin/foo", {1, 53}},
    }};
    const NamedProgram program{"/opt/Player/player", musicFile, {"/usr/bin/apple-player"}};
    const struct {
        std::string text;
        bool mayRun;
    } cases[] = {
        {R"(sh -c "cd /opt/Player && exec ./player %U")", true},      // its file name
        {R"(sh -c 'exec apple-player "$@"' sh)", true},                 // a link's name
        {R"(sh -c "cd /opt/Player/ && exec ./launch.sh")", true},      // its folder
        {R"(sh -c 'cd /srv/other && exec ./mplayer')", true},          // its file, from a folder named
        {R"(sh -c 'cd /srv/other; exec "./mplayer" --x=1')", true},
        {R"(bash -c "exec bin/run")", true},                            // from the home folder
        {R"(sh -c 'exec ~/bin/run')", true},
        {R"(sh -c 'exec "${HOME}/bin/run"')", true},
        {R"(sh -c "exec /usr/bin/foo || exec /home/u/bin/run")", true},
        {R"(sh -c 'exec "$APP_DIR/$APP"')", true},                      // names the shell computes
        {R"(sh -c 'exec $(cat /etc/player-path)')", true},
        {R"(sh -c 'exec `cat /etc/player-path`')", true},
        {R"(sh -c "cd /srv && exec ./*.AppImage")", true},
        {R"(sh -c "cd /srv/game && exec ./game %U")", false},
        {R"(sh -c 'if [ -x /usr/bin/foo ]; then exec foo "$@"; fi' sh %F)", false},
        {R"(bash -c 'cd ~/Games && ./start "${1}" "$0"')", false},
        {R"(sh -c "mplayer2 --fs && /opt/Player/other/tool")", false},
        {R"(env -S 'x y')", false},
        {"pkexec /usr/bin/synaptic", false},
    };
    for (const auto& [text, mayRun] : cases) {
        ProgramUses uses;
        uses.unresolved = {opaqueCommand(text, "/home/u")};
        uses.unresolved.front().folders = {"/home/u"};
        EXPECT_EQ(programOwnership(program, uses, files.identify()), mayRun ? Ownership::unresolvedEntry : Ownership::alone)
            << text;
    }
}

TEST(SharedProgramsTest, KnowsKindsByNameFamilyAndChannel) {
    const std::pair<const char*, std::optional<SharedKind>> cases[] = {
        {"firefox", SharedKind::browser},         {"firefox-esr", SharedKind::browser},
        {"chromium-browser", SharedKind::browser}, {"brave-browser-beta", SharedKind::browser},
        {"tmux", SharedKind::multiplexer},        {"nvim", SharedKind::editor},
        {"vlc", SharedKind::mediaPlayer},         {"bash", SharedKind::shell},
        {"python3.12", SharedKind::interpreter},  {"lua5.4", SharedKind::interpreter},
        {"env", SharedKind::launcher},            {"wine64-preloader", SharedKind::compatibilityLayer},
        {"qemu-x86_64", SharedKind::compatibilityLayer}, {"busybox", SharedKind::multiCall},
        {"sleep", SharedKind::systemTool},        {"apple-music", std::nullopt},
        {"music-bin", std::nullopt},              {"3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(sharedKindOf(name), expected) << name;
    EXPECT_TRUE(isKernelPath("/proc"));
    EXPECT_TRUE(isKernelPath("/proc/self/exe"));
    EXPECT_FALSE(isKernelPath("/process/x"));
}

}  // namespace
}  // namespace kestrune
