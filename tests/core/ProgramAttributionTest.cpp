#include "core/ProgramAttribution.h"
#include "core/SharedPrograms.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Args = std::vector<std::string>;
using enum Attribution;

ProcessFacts process(Args arguments = {"music"}) {
    ProcessFacts facts;
    facts.usersOwn = true;
    facts.runsProgram = true;
    facts.arguments = std::move(arguments);
    facts.parentArguments = Args{"bash"};
    return facts;
}

template <typename Change>
ProcessFacts with(Change change, ProcessFacts facts = process()) {
    change(facts);
    return facts;
}

TEST(ProgramAttributionTest, EndsOnlyWhatIsAppleMusicBeyondDoubt) {
    const AppleMusicProgram alone{true, {}};
    const AppleMusicProgram browser{false, {"--app=https://music.apple.com"}};
    const AppleMusicProgram sharedWithoutArguments{false, {}};
    const Args webApp{"chromium", "--app=https://music.apple.com"};
    const struct {
        const char* what;
        ProcessFacts facts;
        AppleMusicProgram program;
        Attribution expected;
    } cases[] = {
        {"its own program", process(), alone, programAlone},
        {"its own program, already running at arm", with([](auto& f) { f.runningAtArm = true; }), alone, programAlone},
        {"in its unit, whatever it runs", with([](auto& f) { f.inAppleMusicUnit = true; f.runsProgram = false; }),
         sharedWithoutArguments, inAppleMusicUnit},
        {"another user's", with([](auto& f) { f.usersOwn = false; }), alone, otherUser},
        {"another user's, in its unit", with([](auto& f) { f.usersOwn = false; f.inAppleMusicUnit = true; }), alone,
         otherUser},
        {"Kestrune or what it started", with([](auto& f) { f.kestrune = true; }), alone, kestrune},
        {"Kestrune's player in a unit", with([](auto& f) { f.kestrune = true; f.inAppleMusicUnit = true; }), alone,
         kestrune},
        {"another program", with([](auto& f) { f.runsProgram = false; }), alone, otherProgram},
        // A shared program: only a new process with the entry's own arguments, alone among its kin.
        {"the web app started afresh", process(webApp), browser, entryArguments},
        {"the user's browser", process({"chromium"}), browser, sharedProgram},
        {"a shared program, no arguments of its own", process(webApp), sharedWithoutArguments, sharedProgram},
        {"the web app, running at arm", with([](auto& f) { f.runningAtArm = true; }, process(webApp)), browser,
         runningAtArm},
        {"a renderer of the web app", with([&](auto& f) { f.parentArguments = webApp; }, process(webApp)), browser,
         sharedProgram},
        {"parent unknown", with([](auto& f) { f.parentArguments.reset(); }, process(webApp)), browser, sharedProgram},
        {"a sibling carries them", with([&](auto& f) { f.siblingArguments = {{"chromium"}, webApp}; }, process(webApp)),
         browser, sharedProgram},
        {"only some of them", process(webApp),
         AppleMusicProgram{false, {"--app=https://music.apple.com", "--profile-directory=Music"}}, sharedProgram},
    };
    for (const auto& [what, facts, program, expected] : cases) {
        const auto got = attribute(facts, program);
        EXPECT_EQ(got, expected) << what;
        EXPECT_EQ(isAppleMusic(got), expected == programAlone || expected == inAppleMusicUnit || expected == entryArguments)
            << what;
    }
}

TEST(ProgramAttributionTest, AProgramIsAppleMusicsAloneOnlyWhenNothingElseRunsIt) {
    ProgramUses uses;
    uses.otherEntries = {"/usr/lib/chromium/chromium", "/opt/spotify/spotify"};
    uses.kestrune = "/usr/bin/kestrune";
    const struct {
        const char* program;
        std::vector<std::string> links;
        Ownership expected;
    } cases[] = {
        {"/opt/Apple Music/apple-music", {}, Ownership::alone},
        {"/opt/Apple Music/apple-music", {"/usr/bin/apple-music"}, Ownership::alone},
        {"/usr/lib/chromium/chromium", {}, Ownership::otherEntry},  // also the browser's, and the https handler
        {"/opt/spotify/spotify", {}, Ownership::otherEntry},        // the chosen player's
        {"/usr/bin/kestrune", {}, Ownership::kestrune},
        {"/usr/bin/kestrune", {"/proc/self/exe"}, Ownership::kernelFile},
        {"/dev/shm/music", {}, Ownership::kernelFile},
        {"/sys/kernel/x", {}, Ownership::kernelFile},
        {"/opt/firefox/firefox", {}, Ownership::sharedKind},
        {"/usr/bin/google-chrome-stable", {}, Ownership::sharedKind},
        {"/usr/bin/kitty", {}, Ownership::sharedKind},
        {"/usr/bin/sleep", {}, Ownership::sharedKind},
        {"/opt/music/run", {"/usr/bin/x-www-browser"}, Ownership::sharedKind},  // a link names its kind
        {"/usr/bin/python3.12", {}, Ownership::sharedKind},
        {"/usr/lib/ld-linux-x86-64.so.2", {}, Ownership::sharedKind},
        {"/procfs/music", {}, Ownership::alone},
    };
    for (const auto& [program, links, expected] : cases) EXPECT_EQ(programOwnership(program, links, uses), expected) << program;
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
