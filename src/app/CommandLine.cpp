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

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") return {CommandLine::Action::help, {}, false};
        if (arg == "-v" || arg == "--version") return {CommandLine::Action::version, {}, false};

        std::string_view name = arg;
        if (name.starts_with("--")) {
            name.remove_prefix(2);
        } else if (name.starts_with("-")) {
            name.remove_prefix(1);
        } else {
            return {CommandLine::Action::usageError, std::string(arg), false};
        }
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            if (!contains(qtOptionsWithAttachedValue, name.substr(0, equals)))
                return {CommandLine::Action::usageError, std::string(arg), false};
        } else if (contains(qtOptionsWithValue, name)) {
            if (i + 1 >= argc) return {CommandLine::Action::usageError, std::string(arg), false};
            ++i;
            if (name == "platform") result.platformChosen = true;
        } else if (!contains(qtOptionsAlone, name)) {
            return {CommandLine::Action::usageError, std::string(arg), false};
        }
    }
    return result;
}

}  // namespace kestrune
