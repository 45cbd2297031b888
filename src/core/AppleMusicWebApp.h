#pragma once

#include "platform/WindowCloser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// How a web app of music.apple.com is installed.
enum class WebAppKind {
    chromiumAppId,   // Chromium, Chrome, Brave, Edge, Vivaldi: `--app-id=<id>`
    chromiumAppUrl,  // "Create shortcut" and hand-made entries: `--app=https://music.apple.com/…`
    gnomeWeb,        // `epiphany --application-mode --profile=… <URL>`, one process per web app
    manager,         // a web-app manager's entry: a browser with a class and profile of its own, and the URL
};

struct AppleMusicWebApp {
    WebAppKind kind = WebAppKind::chromiumAppId;
    std::string url;          // the music.apple.com address it opens; empty for an app id
    WindowIdentity windows;   // never empty: an entry whose windows cannot be told from the browser's is not one
    std::string profile;      // GNOME Web: the profile folder that tells its process apart; else empty
};

// Whether the desktop entry `desktopId` (its file name without ".desktop") is a web app of
// music.apple.com, read from its Exec line alone: `exec` is that line split into words,
// field codes removed; for `sh -c SCRIPT`, the words of SCRIPT. A browser that merely opens
// music.apple.com, in a tab, is not a web app; neither is any entry from its program alone.
std::optional<AppleMusicWebApp> appleMusicWebApp(std::string_view desktopId, const std::vector<std::string>& exec);

// An http or https address whose host is music.apple.com.
bool isAppleMusicUrl(std::string_view url);

}  // namespace kestrune
