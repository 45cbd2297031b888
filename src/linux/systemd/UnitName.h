#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A unit in which an application runs, named by one of the conventions of those who launch
// applications:
//   desktops      app[-<launcher>]-<ID>-<RANDOM>.scope, app[-<launcher>]-<ID>[@<RANDOM>].service
//   D-Bus         dbus-:1.<N>-<ID>@<n>.service (a bus name activated by dbus-broker)
//   snapd         snap.<name>.<app>-<UUID>.scope (the ID is the snap's desktop ID, <name>_<app>)
struct ApplicationUnit {
    enum class Type { scope, service };
    Type type = Type::scope;
    std::string launcher;       // "gnome", "flatpak", "dbus", "snap", …; empty when the name has none
    std::string applicationID;  // the desktop ID, unescaped

    friend bool operator==(const ApplicationUnit&, const ApplicationUnit&) = default;
};

// None for anything that does not follow the naming, so foreign units are simply ignored.
std::optional<ApplicationUnit> parseApplicationUnit(std::string_view unitName);

// An application ID as a unit name component: \xNN for every byte but letters, digits, ':', '_'
// and '.', so it never holds a bare '-' (and never starts with '.').
std::string escapeUnitComponent(std::string_view id);

// The scope this application places the processes it launches in, as desktops do.
std::string launchScopeName(std::string_view applicationID, long long pid);

// The unit name inside a unit's object path (/org/freedesktop/systemd1/unit/<label>),
// or none when the path is not one.
std::optional<std::string> unitNameFromObjectPath(std::string_view path);

}  // namespace kestrune
