#include "SharedPrograms.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kestrune {
namespace {

using Row = std::pair<std::string_view, SharedKind>;
using enum SharedKind;

// Sorted by name: looked up with a binary search.
constexpr auto table = [] {
    std::array rows{
        Row{"abduco", multiplexer}, Row{"alacritty", terminal}, Row{"amarok", mediaPlayer},
        Row{"app2unit", launcher}, Row{"appimage-run", launcher}, Row{"ash", shell}, Row{"atom", editor},
        Row{"audacious", mediaPlayer}, Row{"awk", interpreter}, Row{"bash", shell}, Row{"basename", systemTool},
        Row{"blackbox", terminal}, Row{"box64", compatibilityLayer}, Row{"box86", compatibilityLayer},
        Row{"brave", browser}, Row{"bun", interpreter}, Row{"busybox", multiCall}, Row{"bwrap", launcher},
        Row{"byobu", multiplexer}, Row{"cat", systemTool}, Row{"celluloid", mediaPlayer},
        Row{"chrome", browser}, Row{"chromium", browser}, Row{"chrt", launcher},
        Row{"clementine", mediaPlayer}, Row{"cmus", mediaPlayer}, Row{"code", editor}, Row{"codium", editor},
        Row{"contour", terminal}, Row{"cool-retro-term", terminal}, Row{"coreutils", multiCall},
        Row{"cp", systemTool}, Row{"csh", shell}, Row{"curl", systemTool}, Row{"dash", shell},
        Row{"date", systemTool}, Row{"dbus-launch", launcher}, Row{"dbus-run-session", launcher},
        Row{"dbus-send", systemTool}, Row{"dd", systemTool}, Row{"deadbeef", mediaPlayer},
        Row{"deno", interpreter}, Row{"distrobox", launcher}, Row{"docker", launcher}, Row{"doas", launcher},
        Row{"dosbox", compatibilityLayer}, Row{"dotnet", interpreter}, Row{"dragon", mediaPlayer},
        Row{"dtach", multiplexer}, Row{"dvtm", multiplexer}, Row{"echo", systemTool}, Row{"ed", editor},
        Row{"electron", interpreter}, Row{"elisa", mediaPlayer}, Row{"elvish", shell}, Row{"emacs", editor},
        Row{"emacsclient", editor}, Row{"env", launcher}, Row{"epiphany", browser}, Row{"exo-open", launcher},
        Row{"falkon", browser}, Row{"false", systemTool}, Row{"fex", compatibilityLayer},
        Row{"fexinterpreter", compatibilityLayer}, Row{"find", systemTool}, Row{"firefox", browser},
        Row{"firejail", launcher}, Row{"fish", shell}, Row{"flatpak", launcher}, Row{"flatpak-spawn", launcher},
        Row{"floorp", browser}, Row{"foot", terminal}, Row{"footclient", terminal}, Row{"gamemoderun", launcher},
        Row{"gawk", interpreter}, Row{"geany", editor}, Row{"gedit", editor}, Row{"ghostty", terminal},
        Row{"gio", launcher}, Row{"gjs", interpreter}, Row{"gnome-console", terminal}, Row{"gnome-music", mediaPlayer},
        Row{"gnome-terminal", terminal}, Row{"gnome-terminal-server", terminal}, Row{"gnome-text-editor", editor},
        Row{"gnome-www-browser", browser}, Row{"google-chrome", browser}, Row{"grep", systemTool},
        Row{"gtk-launch", launcher}, Row{"guake", terminal}, Row{"guile", interpreter}, Row{"gvim", editor},
        Row{"haruna", mediaPlayer}, Row{"head", systemTool}, Row{"helix", editor}, Row{"hx", editor},
        Row{"ionice", launcher}, Row{"java", interpreter}, Row{"joe", editor}, Row{"julia", interpreter},
        Row{"kak", editor}, Row{"kate", editor}, Row{"kgx", terminal}, Row{"kioclient", launcher},
        Row{"kioclient5", launcher}, Row{"kioclient6", launcher}, Row{"kitty", terminal},
        Row{"konqueror", browser}, Row{"konsole", terminal}, Row{"kstart", launcher}, Row{"kstart5", launcher},
        Row{"kstart6", launcher}, Row{"ksh", shell}, Row{"kwrite", editor}, Row{"leafpad", editor},
        Row{"librewolf", browser}, Row{"links", browser}, Row{"lollypop", mediaPlayer}, Row{"ls", systemTool},
        Row{"lua", interpreter}, Row{"luajit", interpreter}, Row{"lutris", launcher}, Row{"lxterminal", terminal},
        Row{"lynx", browser}, Row{"mate-terminal", terminal}, Row{"mawk", interpreter}, Row{"micro", editor},
        Row{"microsoft-edge", browser}, Row{"midori", browser}, Row{"mksh", shell}, Row{"mlterm", terminal},
        Row{"mono", interpreter}, Row{"mousepad", editor}, Row{"mplayer", mediaPlayer}, Row{"mpv", mediaPlayer},
        Row{"mv", systemTool}, Row{"nano", editor}, Row{"neovide", editor}, Row{"nice", launcher},
        Row{"nix-shell", launcher}, Row{"node", interpreter}, Row{"nodejs", interpreter}, Row{"nohup", launcher},
        Row{"nu", shell}, Row{"nvim", editor}, Row{"opera", browser}, Row{"osascript", interpreter},
        Row{"parole", mediaPlayer}, Row{"perl", interpreter}, Row{"php", interpreter}, Row{"pkexec", launcher},
        Row{"pluma", editor}, Row{"podman", launcher}, Row{"posh", shell}, Row{"prime-run", launcher},
        Row{"printf", systemTool}, Row{"proton", compatibilityLayer}, Row{"proxychains", launcher},
        Row{"proxychains4", launcher}, Row{"ptyxis", terminal}, Row{"pwsh", interpreter}, Row{"pypy", interpreter},
        Row{"python", interpreter}, Row{"qemu", compatibilityLayer}, Row{"qterminal", terminal},
        Row{"quodlibet", mediaPlayer}, Row{"qutebrowser", browser}, Row{"racket", interpreter},
        Row{"rhythmbox", mediaPlayer}, Row{"rio", terminal}, Row{"rm", systemTool}, Row{"rscript", interpreter},
        Row{"ruby", interpreter}, Row{"runuser", launcher}, Row{"rxvt", terminal}, Row{"sakura", terminal},
        Row{"screen", multiplexer}, Row{"script", launcher}, Row{"sed", systemTool}, Row{"sensible-browser", browser},
        Row{"sensible-editor", editor}, Row{"sensible-terminal", terminal}, Row{"setsid", launcher},
        Row{"sh", shell}, Row{"sleep", systemTool}, Row{"smplayer", mediaPlayer}, Row{"snap", launcher},
        Row{"sort", systemTool}, Row{"st", terminal}, Row{"stdbuf", launcher}, Row{"steam", launcher},
        Row{"strawberry", mediaPlayer}, Row{"su", launcher}, Row{"subl", editor}, Row{"sudo", launcher},
        Row{"systemd-run", launcher}, Row{"tabby", terminal}, Row{"tail", systemTool}, Row{"taskset", launcher},
        Row{"tclsh", interpreter}, Row{"tcsh", shell}, Row{"tee", systemTool}, Row{"terminator", terminal},
        Row{"terminology", terminal}, Row{"test", systemTool}, Row{"thorium", browser}, Row{"tilda", terminal},
        Row{"tilix", terminal}, Row{"timeout", launcher}, Row{"tmux", multiplexer}, Row{"toolbox", launcher},
        Row{"torsocks", launcher}, Row{"totem", mediaPlayer}, Row{"toybox", multiCall}, Row{"true", systemTool},
        Row{"urxvt", terminal}, Row{"uwsm", launcher}, Row{"uxterm", terminal}, Row{"vi", editor},
        Row{"vim", editor}, Row{"vivaldi", browser}, Row{"vlc", mediaPlayer}, Row{"w3m", browser},
        Row{"waterfox", browser}, Row{"watch", systemTool}, Row{"wezterm", terminal}, Row{"wezterm-gui", terminal},
        Row{"wget", systemTool}, Row{"wine", compatibilityLayer}, Row{"wine-preloader", compatibilityLayer},
        Row{"wine64", compatibilityLayer}, Row{"wine64-preloader", compatibilityLayer},
        Row{"wineserver", compatibilityLayer}, Row{"wish", interpreter}, Row{"x-terminal-emulator", terminal},
        Row{"x-www-browser", browser}, Row{"xargs", launcher}, Row{"xdg-open", launcher},
        Row{"xdg-terminal-exec", launcher}, Row{"xed", editor}, Row{"xfce4-terminal", terminal},
        Row{"xonsh", shell}, Row{"xterm", terminal}, Row{"yakuake", terminal}, Row{"yash", shell},
        Row{"yes", systemTool}, Row{"zed", editor}, Row{"zellij", multiplexer}, Row{"zsh", shell},
    };
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.first < b.first; });
    return rows;
}();

// Endings that name a channel, a build or a wrapper of the same program.
constexpr std::array suffixes{std::string_view("-stable"), std::string_view("-beta"), std::string_view("-dev"),
                              std::string_view("-unstable"), std::string_view("-nightly"), std::string_view("-esr"),
                              std::string_view("-browser"), std::string_view("-bin"), std::string_view(".bin"),
                              std::string_view(".real"), std::string_view(".sh"), std::string_view("-wrapper")};

std::optional<SharedKind> exact(std::string_view name) {
    const auto it = std::lower_bound(table.begin(), table.end(), name, [](const Row& row, std::string_view n) { return row.first < n; });
    if (it != table.end() && it->first == name) return it->second;
    return std::nullopt;
}

// python3.12 → python, lua5.4 → lua, qemu-x86_64 → qemu, ld-linux-x86-64.so.2 → the loader.
std::optional<SharedKind> family(std::string_view name) {
    if (name.starts_with("ld-linux") || name.starts_with("ld.so") || name.starts_with("ld64.so")) return multiCall;
    if (name.starts_with("qemu-")) return compatibilityLayer;
    auto end = name.size();
    while (end > 0 && ((name[end - 1] >= '0' && name[end - 1] <= '9') || name[end - 1] == '.')) --end;
    if (end == name.size() || end == 0) return std::nullopt;
    return exact(name.substr(0, end));
}

}  // namespace

std::optional<SharedKind> sharedKindOf(std::string_view fileName) {
    std::string_view name = fileName;
    for (int round = 0; round < 3; ++round) {
        if (auto kind = exact(name)) return kind;
        if (auto kind = family(name)) return kind;
        const auto suffix = std::find_if(suffixes.begin(), suffixes.end(),
                                         [&](std::string_view s) { return name.size() > s.size() && name.ends_with(s); });
        if (suffix == suffixes.end()) break;
        name.remove_suffix(suffix->size());
    }
    return std::nullopt;
}

bool isShellName(std::string_view fileName) { return exact(fileName) == shell; }

bool isInterpreterName(std::string_view fileName) {
    const auto kind = exact(fileName) ? exact(fileName) : family(fileName);
    return kind == interpreter;
}

bool isKernelPath(std::string_view absolutePath) {
    for (const std::string_view root : {"/proc", "/dev", "/sys"}) {
        if (absolutePath.starts_with(root) && (absolutePath.size() == root.size() || absolutePath[root.size()] == '/')) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrune
