#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrune {

namespace {

// The options QGuiApplication and QApplication take for themselves, as documented for
// Qt 6, with one dash or two: those with a value in the next argument, those whose value
// follows '=', and those alone.
constexpr std::array<std::string_view, 12> qtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"};
constexpr std::array<std::string_view, 3> qtOptionsWithAttachedValue{"style", "stylesheet", "qmljsdebugger"};
constexpr std::array<std::string_view, 2> qtOptionsAlone{"reverse", "widgetcount"};

// The options that hand an action to the running Kestrune, and its name on the bus.
struct RemoteOption {
    std::string_view option;
    std::string_view action;
};
constexpr std::array<RemoteOption, 5> remoteOptions{{
    {"--toggle", "toggle-redirection"},
    {"--on", "redirection-on"},
    {"--off", "redirection-off"},
    {"--settings", "settings"},
    {"--check-for-updates", "check-for-updates"},
}};

CommandLine answer(CommandLine::Action action, std::string_view offending = {}) {
    CommandLine result;
    result.action = action;
    result.offending = offending;
    return result;
}

CommandLine usageError(std::string_view arg, std::string_view conflict = {}) {
    CommandLine result = answer(CommandLine::Action::usageError, arg);
    result.conflict = conflict;
    return result;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    bool json = false;
    bool follow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") return answer(CommandLine::Action::help);
        if (arg == "-v" || arg == "--version") return answer(CommandLine::Action::version);

        const auto remote = std::ranges::find(remoteOptions, arg, &RemoteOption::option);
        if (remote != remoteOptions.end() || arg == "--status") {
            // One thing to ask of Kestrune at a time.
            if (result.action != CommandLine::Action::run) return usageError(arg, "cannot go with another action or --status");
            if (remote != remoteOptions.end()) {
                result.action = CommandLine::Action::remote;
                result.appAction = remote->action;
            } else {
                result.action = CommandLine::Action::status;
            }
            continue;
        }
        if (arg == "--json" || arg == "--follow") {
            (arg == "--json" ? json : follow) = true;
            continue;
        }

        std::string_view name = arg;
        if (name.starts_with("--")) {
            name.remove_prefix(2);
        } else if (name.starts_with("-")) {
            name.remove_prefix(1);
        } else {
            return usageError(arg);
        }
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            if (!contains(qtOptionsWithAttachedValue, name.substr(0, equals))) return usageError(arg);
            result.qtOptions.emplace_back(arg);
        } else if (contains(qtOptionsWithValue, name)) {
            if (i + 1 >= argc) return usageError(arg);
            result.qtOptions.emplace_back(arg);
            result.qtOptions.emplace_back(argv[++i]);
            if (name == "platform") result.platformChosen = true;
        } else if (contains(qtOptionsAlone, name)) {
            result.qtOptions.emplace_back(arg);
        } else {
            return usageError(arg);
        }
    }
    // --json and --follow shape what --status prints, and nothing else.
    if ((json || follow) && result.action != CommandLine::Action::status)
        return usageError(json ? "--json" : "--follow", "goes with --status only");
    result.json = json;
    result.follow = follow;
    return result;
}

}  // namespace kestrune
