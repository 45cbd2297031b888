#include "core/AppleMusicWebApp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {

using Words = std::vector<std::string>;

bool has(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(AppleMusicWebAppTest, EntriesOfWebAppsAreRecognisedWithTheirWindows) {
    struct Case {
        const char* what;
        const char* desktopId;
        Words exec;
        WebAppKind kind;
        const char* x11Class;  // one of the classes its windows have
        const char* appId;     // one of the app_ids its windows have
    };
    const Case cases[] = {
        {"Chrome's installed web app", "chrome-blgdilankhbcpipclgpdndahbehalgkh-Default",
         {"/opt/google/chrome/google-chrome", "--profile-directory=Default", "--app-id=blgdilankhbcpipclgpdndahbehalgkh"},
         WebAppKind::chromiumAppId, "crx_blgdilankhbcpipclgpdndahbehalgkh", "chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"},
        {"Brave, in a second profile", "brave-blgdilankhbcpipclgpdndahbehalgkh-Profile_1",
         {"/opt/brave.com/brave/brave-browser", "--profile-directory=Profile 1", "--app-id=blgdilankhbcpipclgpdndahbehalgkh"},
         WebAppKind::chromiumAppId, "crx_blgdilankhbcpipclgpdndahbehalgkh", "brave-blgdilankhbcpipclgpdndahbehalgkh-Profile_1"},
        {"Chrome as a flatpak", "com.google.Chrome.flextop.chrome-blgdilankhbcpipclgpdndahbehalgkh-Default",
         {"/usr/bin/flatpak", "run", "--branch=stable", "--command=/app/bin/chrome", "com.google.Chrome",
          "--profile-directory=Default", "--app-id=blgdilankhbcpipclgpdndahbehalgkh"},
         WebAppKind::chromiumAppId, "crx_blgdilankhbcpipclgpdndahbehalgkh", "chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"},
        {"a hand-made --app entry", "apple-music", {"chromium", "--app=https://music.apple.com/us/browse"},
         WebAppKind::chromiumAppUrl, "music.apple.com__us_browse", "chrome-music.apple.com__us_browse-Default"},
        {"--app on the bare host", "apple-music", {"chromium", "--app=https://music.apple.com"},
         WebAppKind::chromiumAppUrl, "music.apple.com", "chrome-music.apple.com__-Default"},
        {"GNOME Web", "org.gnome.Epiphany.WebApp_8f2c1b0e9a7d",
         {"epiphany", "--application-mode", "--profile=/home/u/.local/share/org.gnome.Epiphany.WebApp_8f2c1b0e9a7d",
          "https://music.apple.com/"},
         WebAppKind::gnomeWeb, "org.gnome.Epiphany.WebApp_8f2c1b0e9a7d", "org.gnome.Epiphany.WebApp_8f2c1b0e9a7d"},
        {"GNOME Web as a flatpak", "org.gnome.Epiphany.WebApp_77aa",
         {"/usr/bin/flatpak", "run", "--command=epiphany", "org.gnome.Epiphany", "--application-mode",
          "--profile", "/home/u/.var/app/org.gnome.Epiphany/data/org.gnome.Epiphany.WebApp_77aa/", "https://music.apple.com/"},
         WebAppKind::gnomeWeb, "org.gnome.Epiphany.WebApp_77aa", "org.gnome.Epiphany.WebApp_77aa"},
        {"a web-app manager with Firefox", "WebApp-AppleMusic4921",
         {"XAPP_FORCE_GTKWINDOW_ICON=/icon.png", "firefox", "--class", "WebApp-AppleMusic4921", "--name",
          "WebApp-AppleMusic4921", "--profile", "/home/u/.local/share/ice/firefox/AppleMusic4921", "--no-remote",
          "https://music.apple.com"},
         WebAppKind::manager, "WebApp-AppleMusic4921", "WebApp-AppleMusic4921"},
        {"a web-app manager with Chromium", "WebApp-AppleMusic77",
         {"chromium", "--app=https://music.apple.com", "--class=WebApp-AppleMusic77",
          "--user-data-dir=/home/u/.local/share/ice/profiles/AppleMusic77"},
         WebAppKind::chromiumAppUrl, "WebApp-AppleMusic77", "WebApp-AppleMusic77"},
    };
    for (const auto& c : cases) {
        const auto app = appleMusicWebApp(c.desktopId, c.exec);
        ASSERT_TRUE(app) << c.what;
        EXPECT_EQ(app->kind, c.kind) << c.what;
        EXPECT_TRUE(has(app->windows.x11Classes, c.x11Class)) << c.what;
        EXPECT_TRUE(has(app->windows.waylandAppIds, c.appId)) << c.what;
    }
    const auto gnomeWeb = appleMusicWebApp(cases[5].desktopId, cases[5].exec);
    EXPECT_EQ(gnomeWeb->profile, "/home/u/.local/share/org.gnome.Epiphany.WebApp_8f2c1b0e9a7d");
    EXPECT_EQ(gnomeWeb->url, "https://music.apple.com/");
}

TEST(AppleMusicWebAppTest, NoWindowNameIsABrowsersOwn) {
    // The names a browser gives its ordinary windows, and so its tabs showing Apple Music.
    const Words browserNames = {"chromium", "Chromium", "chromium-browser", "Chromium-browser", "google-chrome",
                                "Google-chrome", "brave-browser", "Brave-browser", "firefox", "Navigator",
                                "org.gnome.Epiphany", "epiphany"};
    for (const char* extra : {"--class=Chromium", "--class=chromium-browser", "--name=firefox"}) {
        const auto app = appleMusicWebApp("apple-music", {"chromium", "--app=https://music.apple.com/", extra});
        ASSERT_TRUE(app) << extra;
        for (const auto& name : browserNames) {
            EXPECT_FALSE(has(app->windows.x11Classes, name)) << extra << ": " << name;
            EXPECT_FALSE(has(app->windows.waylandAppIds, name)) << extra << ": " << name;
        }
    }
    // A class given to a browser on the user's own profile: if this entry starts the browser,
    // every window the user opens in it later has that class too.
    for (const Words& exec : {Words{"chromium", "--app=https://music.apple.com/", "--class=AppleMusic"},
                              Words{"chromium", "--app=https://music.apple.com/", "--class=AppleMusic", "--profile=x"}}) {
        const auto sharedProcess = appleMusicWebApp("am", exec);
        ASSERT_TRUE(sharedProcess);
        EXPECT_FALSE(has(sharedProcess->windows.x11Classes, "AppleMusic")) << exec.back();
        EXPECT_FALSE(has(sharedProcess->windows.waylandAppIds, "AppleMusic")) << exec.back();
        EXPECT_TRUE(has(sharedProcess->windows.x11Classes, "music.apple.com")) << exec.back();
    }
    // A manager's entry whose only class is the browser's: its windows cannot be told apart.
    EXPECT_FALSE(appleMusicWebApp("am", {"firefox", "--class", "firefox", "--profile", "/p", "https://music.apple.com/"}));
}

TEST(AppleMusicWebAppTest, BrowsersAndOtherWebAppsAreNot) {
    const std::pair<const char*, Words> cases[] = {
        {"the browser alone", {"/usr/bin/chromium", "%U"}},
        {"the browser with a profile", {"google-chrome", "--profile-directory=Default"}},
        {"music.apple.com in a tab", {"chromium", "https://music.apple.com/"}},
        {"in a new Firefox window", {"firefox", "--new-window", "https://music.apple.com/"}},
        {"in a tab of another Firefox profile", {"firefox", "-P", "work", "https://music.apple.com/"}},
        {"GNOME Web showing it in a tab", {"epiphany", "https://music.apple.com/"}},
        {"GNOME Web's own profile, no web app", {"epiphany", "--application-mode", "--profile=/home/u/web", "https://music.apple.com/"}},
        {"another web app's id", {"chromium", "--app-id=cinhimbnkkaeohfgghhklpknlkffjgod"}},
        {"an app id that merely contains it", {"chromium", "--app-id=blgdilankhbcpipclgpdndahbehalgkhx"}},
        {"another site as an app", {"chromium", "--app=https://music.youtube.com/"}},
        {"--app without a value, the address for a tab", {"chromium", "--app", "https://music.apple.com/"}},
        {"a look-alike host", {"chromium", "--app=https://music.apple.com.example.net/"}},
        {"the host as a user name", {"chromium", "--app=https://music.apple.com@example.net/"}},
        {"the host in the path", {"chromium", "--app=https://example.net/music.apple.com"}},
        {"a manager's entry for another site", {"firefox", "--class", "WebApp-YT", "--profile", "/p", "https://music.youtube.com"}},
        {"not a web address", {"chromium", "--app=file:///music.apple.com"}},
    };
    for (const auto& [what, exec] : cases) EXPECT_FALSE(appleMusicWebApp("some-entry", exec)) << what;
}

TEST(AppleMusicWebAppTest, AppleMusicAddressesAreThoseOnItsHost) {
    const std::pair<const char*, bool> cases[] = {
        {"https://music.apple.com/", true},
        {"https://music.apple.com", true},
        {"HTTPS://Music.Apple.COM/us/album/x/1?i=2", true},
        {"http://music.apple.com:443/", true},
        {"https://user@music.apple.com/", true},
        {"https://music.apple.com./", true},
        {"https://music.apple.com.evil.net/", false},
        {"https://evil.net/?u=https://music.apple.com/", false},
        {"https://music.apple.com@evil.net/", false},
        {"https://music.apple.com:x@evil.net/", false},
        {"https://classical.music.apple.com/", false},
        {"ftp://music.apple.com/", false},
        {"music.apple.com", false},
        {"", false},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(isAppleMusicUrl(url), expected) << url;
}

}  // namespace
}  // namespace kestrune
