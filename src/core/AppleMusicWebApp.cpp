#include "core/AppleMusicWebApp.h"

#include "core/ChromiumAppId.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrune {
namespace {

constexpr std::string_view appleMusicHost = "music.apple.com";

// The prefixes Chromium-family browsers put before a web app's name in its Wayland app_id
// and desktop file name; each name that follows is the web app's alone.
constexpr std::array<std::string_view, 5> chromiumAppIdPrefixes = {"chrome", "chromium", "brave", "msedge", "vivaldi"};

// Classes browsers give their own windows: a `--class` naming one of them would take in
// every window of the browser.
constexpr std::array<std::string_view, 16> browserClasses = {
    "google-chrome", "google-chrome-beta", "google-chrome-unstable", "chromium", "chromium-browser",
    "brave-browser", "microsoft-edge", "vivaldi-stable", "firefox", "firefox-esr", "navigator",
    "epiphany", "org.gnome.epiphany", "librewolf", "thorium-browser", "falkon"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// How an option takes its value: Chromium's switches only as `--name=VALUE` (a word after
// `--app` is a page to open in a tab), GLib's and Firefox's options either way.
enum class Value { joined, joinedOrNext };

// The value of the option `name`, the last one given.
std::optional<std::string> option(const std::vector<std::string>& exec, std::string_view name,
                                  Value form = Value::joinedOrNext) {
    std::optional<std::string> value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const std::string_view word = exec[i];
        if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=')
            value = std::string(word.substr(name.size() + 1));
        else if (form == Value::joinedOrNext && word == name && i + 1 < exec.size())
            value = exec[++i];
    }
    return value;
}

bool hasWord(const std::vector<std::string>& exec, std::string_view word) {
    return std::find(exec.begin(), exec.end(), word) != exec.end();
}

// The words that are neither options nor the value of one of `valued` options: the program
// and the addresses it is given.
std::vector<std::string> positional(const std::vector<std::string>& exec, std::initializer_list<std::string_view> valued) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const std::string_view word = exec[i];
        if (!word.starts_with('-')) {
            out.push_back(exec[i]);
        } else if (std::find(valued.begin(), valued.end(), word) != valued.end()) {
            ++i;
        }
    }
    return out;
}

std::optional<std::string> appleMusicUrlAmong(const std::vector<std::string>& words) {
    for (const auto& word : words)
        if (isAppleMusicUrl(word)) return word;
    return std::nullopt;
}

// The path of an http(s) address, "/" when it has none, without query or fragment.
std::string urlPath(std::string_view url) {
    const auto start = url.find("://");
    const auto afterAuthority = url.find_first_of("/?#", start + 3);
    if (afterAuthority == std::string_view::npos || url[afterAuthority] != '/') return "/";
    const auto end = url.find_first_of("?#", afterAuthority);
    return std::string(url.substr(afterAuthority, end == std::string_view::npos ? url.npos : end - afterAuthority));
}

std::string underscored(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '/' || c == ' ' || c == '\\' || c == ':'; }, '_');
    return text;
}

std::string trimmedUnderscores(const std::string& text) {
    const auto first = text.find_first_not_of('_');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of('_') - first + 1);
}

void addOnce(std::vector<std::string>& names, std::string name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

enum class Browser { chromium, other };

// Whether the entry runs a browser instance of its own, on a profile of its own: then no
// window of the user's browser is in that process. Chromium knows a profile folder of its
// own by --user-data-dir alone.
bool ownProfile(const std::vector<std::string>& exec, Browser browser) {
    if (option(exec, "--user-data-dir", Value::joined)) return true;
    return browser == Browser::other && (option(exec, "--profile") || option(exec, "-P"));
}

// A class an entry gives its browser with `--class` or `--name`, when it is its own. A
// browser takes it for every window of the process it starts: on the user's own profile
// that may be the user's browser from then on, so only a profile of the entry's own counts.
void addOwnClasses(WindowIdentity& windows, const std::vector<std::string>& exec, Browser browser) {
    if (!ownProfile(exec, browser)) return;
    for (const auto* name : {"--class", "--name"}) {
        const auto value = option(exec, name);
        if (!value || value->empty()) continue;
        const auto folded = lower(*value);
        if (std::find(browserClasses.begin(), browserClasses.end(), folded) != browserClasses.end()) continue;
        addOnce(windows.x11Classes, *value);
        addOnce(windows.waylandAppIds, *value);
    }
}

// Chromium names a web app's windows after the app: WM_CLASS `crx_<id>` (or the name made
// from an address), Wayland app_id `<browser>-<name>-<profile>`, which is also the name of
// the desktop entry the browser writes.
void addChromiumNames(WindowIdentity& windows, std::string_view desktopId, const std::vector<std::string>& exec,
                      const std::vector<std::string>& x11Names, const std::string& waylandName) {
    for (const auto& name : x11Names) addOnce(windows.x11Classes, name);
    const auto profile = underscored(option(exec, "--profile-directory", Value::joined).value_or("Default"));
    for (const auto prefix : chromiumAppIdPrefixes)
        addOnce(windows.waylandAppIds, std::string(prefix) + "-" + waylandName + "-" + profile);
    const std::string middle = "-" + waylandName + "-";
    if (desktopId.find(middle) != std::string_view::npos) addOnce(windows.waylandAppIds, std::string(desktopId));
}

bool runsGnomeWeb(const std::vector<std::string>& exec) {
    return std::any_of(exec.begin(), exec.end(), [](const std::string& word) {
        const auto name = baseName(word);
        return name == "epiphany" || name == "epiphany-browser" || name == "org.gnome.Epiphany";
    });
}

std::optional<AppleMusicWebApp> gnomeWebApp(std::string_view desktopId, const std::vector<std::string>& exec) {
    if (!runsGnomeWeb(exec) || !hasWord(exec, "--application-mode")) return std::nullopt;
    const auto url = appleMusicUrlAmong(positional(exec, {"--profile", "-p"}));
    const auto profile = option(exec, "--profile");
    if (!url || !profile) return std::nullopt;
    // GNOME Web names the web app's windows after its profile folder, as it names its entry.
    std::string_view path = *profile;
    while (path.ends_with('/')) path.remove_suffix(1);
    const std::string folder(baseName(path));
    const bool own = folder.starts_with("org.gnome.Epiphany.WebApp_") || folder.starts_with("epiphany-");
    if (!own) return std::nullopt;
    AppleMusicWebApp app{.kind = WebAppKind::gnomeWeb, .url = *url, .windows = {}, .profile = *profile};
    addOnce(app.windows.x11Classes, folder);
    addOnce(app.windows.waylandAppIds, folder);
    app.windows.ownProcessProfile = *profile;
    if (desktopId.starts_with("org.gnome.Epiphany.WebApp_")) {
        addOnce(app.windows.x11Classes, std::string(desktopId));
        addOnce(app.windows.waylandAppIds, std::string(desktopId));
    }
    return app;
}

}  // namespace

bool isAppleMusicUrl(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    const auto scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    auto authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    if (const auto port = authority.rfind(':'); port != std::string_view::npos) {
        const auto digits = authority.substr(port + 1);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
        authority = authority.substr(0, port);
    }
    if (authority.ends_with('.')) authority.remove_suffix(1);
    return lower(authority) == appleMusicHost;
}

std::optional<AppleMusicWebApp> appleMusicWebApp(std::string_view desktopId, const std::vector<std::string>& exec) {
    if (auto app = gnomeWebApp(desktopId, exec)) return app;

    if (const auto id = option(exec, "--app-id", Value::joined)) {
        if (*id != appleMusicChromiumAppId) return std::nullopt;
        AppleMusicWebApp app{.kind = WebAppKind::chromiumAppId, .url = {}, .windows = {}, .profile = {}};
        addChromiumNames(app.windows, desktopId, exec, {"crx_" + *id}, *id);
        addOwnClasses(app.windows, exec, Browser::chromium);
        return app;
    }

    if (const auto url = option(exec, "--app", Value::joined)) {
        if (!isAppleMusicUrl(*url)) return std::nullopt;
        // Chromium's name for an app opened from an address: host, '_', path, with each '/'
        // written '_'. On X11 the name loses its '_' at either end.
        const auto name = underscored(std::string(appleMusicHost) + "_" + urlPath(*url));
        AppleMusicWebApp app{.kind = WebAppKind::chromiumAppUrl, .url = *url, .windows = {}, .profile = {}};
        addChromiumNames(app.windows, desktopId, exec, {trimmedUnderscores(name), name}, name);
        addOwnClasses(app.windows, exec, Browser::chromium);
        return app;
    }

    // A web-app manager runs the browser with a class and a profile of its own. A browser
    // given the address alone opens it in a tab of the user's browser: not a web app.
    const auto url = appleMusicUrlAmong(positional(exec, {"--class", "--name", "--profile", "-P"}));
    if (!url || !ownProfile(exec, Browser::other)) return std::nullopt;
    AppleMusicWebApp app{.kind = WebAppKind::manager, .url = *url, .windows = {}, .profile = {}};
    addOwnClasses(app.windows, exec, Browser::other);
    if (app.windows.empty()) return std::nullopt;
    return app;
}

}  // namespace kestrune
