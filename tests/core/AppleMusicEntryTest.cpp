#include "core/AppleMusicEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Argv = std::vector<std::string>;

constexpr const char* appImageLauncherID = "appimagekit_0123456789abcdef0123456789abcdef-Cider";
constexpr const char* libAppImageMd5 = "0123456789abcdef0123456789abcdef";

InstalledEntry installed(std::string id, std::string folder, std::optional<Argv> exec = Argv{"/opt/app/app"}) {
    InstalledEntry entry;
    entry.path = folder + "/" + id + ".desktop";
    entry.desktopID = std::move(id);
    entry.command = exec;
    entry.exec = std::move(exec);
    return entry;
}

InstalledEntry appImageLauncher(const std::string& folder, const std::string& oldIcon) {
    auto entry = installed(appImageLauncherID, folder, Argv{"/home/u/Applications/Cider-2.5.AppImage"});
    entry.tryExec = "/home/u/Applications/Cider-2.5.AppImage";
    entry.appImageOldIcon = oldIcon;
    entry.appImageIdentifier = libAppImageMd5;
    return entry;
}

InstalledEntry gearLever(const std::string& windowClass) {
    auto entry = installed("cider", "/home/u/.local/share/applications",
                           Argv{"env", "DESKTOPINTEGRATION=1", "/home/u/AppImages/cider.appimage"});
    entry.tryExec = "/home/u/AppImages/cider.appimage";
    entry.startupWMClass = windowClass;
    return entry;
}

TEST(AppleMusicEntryTest, TellsEachClientAndItsPackagingFromWhatItsEntrySays) {
    const std::string user = "/home/u/.local/share/applications";
    const std::string system = "/usr/share/applications";
    const std::string flatpak = "/var/lib/flatpak/exports/share/applications";
    auto flagged = installed("sh.cider.Cider", user);
    flagged.flatpak = true;
    auto snapFlagged = installed("sidra_sidra", user);
    snapFlagged.snap = true;
    auto renamed = installed("org.example.Renamed", flatpak);
    renamed.renamedFrom = {"cider"};
    auto renamedElsewhere = renamed;
    renamedElsewhere.path = user + "/org.example.Renamed.desktop";
    struct Case {
        const char* what;
        InstalledEntry entry;
        std::optional<std::string> client;  // none: not Apple Music
        Packaging packaging = Packaging::package;
    };
    const Case cases[] = {
        {"a deb", installed("cider", system), "Cider"},
        {"a case variant", installed("Cider", system), "Cider"},
        {"its ID alone (a unit, no entry)", installed("com.apple.Music", "", std::nullopt), "Apple Music"},
        {"an Exec that does not parse", installed("sidra", system, std::nullopt), "Sidra"},
        {"a flatpak by its key", flagged, "Cider", Packaging::flatpak},
        {"a flatpak by its folder", installed("sh.cider.Cider", flatpak), "Cider", Packaging::flatpak},
        {"a snap by its key", snapFlagged, "Sidra", Packaging::snap},
        {"a snap by its folder", installed("sidra_sidra", "/var/lib/snapd/desktop/applications"), "Sidra", Packaging::snap},
        {"renamed, in flatpak's exports", renamed, "Cider", Packaging::flatpak},
        {"renamed, anywhere else", renamedElsewhere, std::nullopt},
        {"an AppImage's own entry", installed("io.github.MarcelineVPQ.Sonata", user, Argv{"/opt/Sonata.AppImage"}), "Sonata",
         Packaging::appImage},
        // Integrated AppImages, by what their own entry carried, in every folder alike.
        {"AppImageLauncher, the user's folder", appImageLauncher(user, "cider"), "Cider", Packaging::appImage},
        {"AppImageLauncher, a system folder", appImageLauncher(system, "cider"), "Cider", Packaging::appImage},
        {"AppImageLauncher, another AppImage", appImageLauncher(user, "obsidian"), std::nullopt},
        {"Gear Lever, Cider's class", gearLever("Cider"), "Cider", Packaging::appImage},
        {"Gear Lever, another program named cider", gearLever("cider-press"), std::nullopt},
        // Look-alikes.
        {"a name alike", installed("cider-gtk", system), std::nullopt},
        {"a browser", installed("chromium", system, Argv{"chromium", "%U"}), std::nullopt},
    };
    for (const auto& [what, entry, client, packaging] : cases) {
        const auto verdict = appleMusicEntry(entry);
        ASSERT_EQ(verdict.has_value(), client.has_value()) << what;
        if (!verdict) continue;
        EXPECT_EQ(verdict->client, *client) << what;
        EXPECT_EQ(verdict->packaging, packaging) << what;
        EXPECT_EQ(verdict->windows, std::nullopt) << what;
    }
}

TEST(AppleMusicEntryTest, AWebAppIsOneWhateverItsIDAndOnlyAnIDThatMayBeOneIsRead) {
    const std::string folder = "/home/u/.local/share/applications";
    const Argv appId{"chromium", "--profile-directory=Default", "--app-id=blgdilankhbcpipclgpdndahbehalgkh"};
    const Argv appUrl{"chromium", "--app=https://music.apple.com/"};
    const auto web = appleMusicEntry(installed("chromium-blgdilankhbcpipclgpdndahbehalgkh-Default", folder, appId));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->client, "Apple Music");
    EXPECT_EQ(web->packaging, Packaging::webApp);
    ASSERT_TRUE(web->windows);
    EXPECT_FALSE(web->windows->empty());
    // A client's ID running a web app is that client, ended as a web app is.
    const auto named = appleMusicEntry(installed("com.apple.Music", folder, appUrl));
    ASSERT_TRUE(named && named->windows);
    EXPECT_EQ(named->packaging, Packaging::webApp);
    // An entry whose ID no browser gives and that names no Apple Music is not read for it.
    EXPECT_EQ(appleMusicEntry(installed("org.example.Player", folder, appUrl)), std::nullopt);
    // `sh -c`: what the platform unwrapped is read, not the shell.
    auto wrapped = installed("webapp-AppleMusic1234", folder, Argv{"sh", "-c", "chromium --app=https://music.apple.com/"});
    wrapped.command = appUrl;
    EXPECT_TRUE(appleMusicEntry(wrapped));
    EXPECT_TRUE(mayBeWebApp("com.google.Chrome.flextop.chrome-abc-Default"));
    EXPECT_FALSE(mayBeWebApp("org.gnome.Terminal"));
}

TEST(AppleMusicEntryTest, AWebAppIsEndedByItsWindowsAndAnythingElseByWhatCaughtIt) {
    const AppleMusicEntry client{"Cider", Packaging::package, std::nullopt};
    const AppleMusicEntry web{"Apple Music", Packaging::webApp, WindowIdentity{{"crx_x"}, {}}};
    EXPECT_EQ(endedBy(client, LaunchSource::unit), Ending::unit);
    EXPECT_EQ(endedBy(client, LaunchSource::program), Ending::process);
    EXPECT_EQ(endedBy(web, LaunchSource::unit), Ending::windows);
    EXPECT_EQ(endedBy(web, LaunchSource::program), Ending::windows);
}

TEST(AppleMusicEntryTest, CaughtSaysWhatTheSourcesReallySee) {
    using enum LaunchCoverage;
    struct Case {
        Packaging packaging;
        bool units, program;
        LaunchCoverage expected;
    };
    const Case cases[] = {
        {Packaging::package, true, true, everywhere},    {Packaging::package, false, true, everywhere},
        {Packaging::flatpak, true, false, unitsOnly},    {Packaging::flatpak, false, false, nowhere},
        {Packaging::webApp, true, true, unitsOnly},      {Packaging::webApp, false, true, nowhere},
    };
    for (const auto& [packaging, units, program, expected] : cases)
        EXPECT_EQ(caught(packaging, units, program), expected) << static_cast<int>(packaging) << units << program;

    const auto entry = [](LaunchCoverage coverage) { return WatchedEntry{"id", "Cider", Packaging::package, coverage}; };
    // With nothing installed, what the sources stand ready to see.
    EXPECT_EQ(caughtOverall({}, everywhere), everywhere);
    EXPECT_EQ(caughtOverall({}, nowhere), nowhere);
    EXPECT_EQ(caughtOverall({entry(everywhere)}, nowhere), everywhere);
    EXPECT_EQ(caughtOverall({entry(everywhere), entry(unitsOnly)}, everywhere), unitsOnly);
    EXPECT_EQ(caughtOverall({entry(everywhere), entry(nowhere)}, everywhere), nowhere);
}

}  // namespace
}  // namespace kestrune
