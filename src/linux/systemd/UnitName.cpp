#include "UnitName.h"

#include <algorithm>
#include <vector>

namespace kestrune {
namespace {

constexpr std::string_view scopeSuffix = ".scope";
constexpr std::string_view serviceSuffix = ".service";
constexpr std::string_view unitPathPrefix = "/org/freedesktop/systemd1/unit/";

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::optional<int> hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<char> hexByte(char high, char low) {
    const auto h = hexValue(high), l = hexValue(low);
    if (!h || !l) return std::nullopt;
    return static_cast<char>(*h * 16 + *l);
}

// Undoes \xNN; a backslash not followed by x and two hex digits, or a control character
// in the result, makes the whole ID unusable.
std::optional<std::string> unescapeID(std::string_view escaped) {
    std::string id;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '\\') {
            if (escaped.size() - i < 4 || escaped[i + 1] != 'x') return std::nullopt;
            const auto byte = hexByte(escaped[i + 2], escaped[i + 3]);
            if (!byte) return std::nullopt;
            c = *byte;
            i += 3;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        id += c;
    }
    if (id.empty()) return std::nullopt;
    return id;
}

std::vector<std::string_view> splitDashes(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dash = text.find('-', start);
        parts.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) return parts;
        start = dash + 1;
    }
}

bool isHex(char c) { return hexValue(c).has_value(); }

bool isUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i])) return false;
    }
    return true;
}

bool isDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// dbus-:1.<N>-<ID>@<n>.service; the ':1.<N>' is the unique name of the broker that activated it.
std::optional<ApplicationUnit> parseBusActivationUnit(std::string_view unitName) {
    constexpr std::string_view prefix = "dbus-:";
    if (!unitName.starts_with(prefix) || !unitName.ends_with(serviceSuffix)) return std::nullopt;
    auto rest = unitName.substr(prefix.size(), unitName.size() - prefix.size() - serviceSuffix.size());
    const auto at = rest.rfind('@');
    if (at == std::string_view::npos || !isDigits(rest.substr(at + 1))) return std::nullopt;
    rest = rest.substr(0, at);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto broker = rest.substr(0, dash);
    const auto dot = broker.find('.');
    if (dot == std::string_view::npos || !isDigits(broker.substr(0, dot)) || !isDigits(broker.substr(dot + 1))) {
        return std::nullopt;
    }
    const auto escaped = rest.substr(dash + 1);
    if (escaped.find('-') != std::string_view::npos) return std::nullopt;
    const auto id = unescapeID(escaped);
    if (!id) return std::nullopt;
    return ApplicationUnit{ApplicationUnit::Type::service, "dbus", *id};
}

// snap.<name>.<app>-<UUID>.scope, as snapd runs an application, and snap.<name>.<app>.service
// (or with a UUID) for a snap's service. Snap and app names may hold '-', so only the UUID's
// fixed shape says where the app name ends.
std::optional<ApplicationUnit> parseSnapUnit(std::string_view unitName) {
    constexpr std::string_view prefix = "snap.";
    const bool scope = unitName.ends_with(scopeSuffix);
    if (!unitName.starts_with(prefix) || (!scope && !unitName.ends_with(serviceSuffix))) return std::nullopt;
    const auto suffix = scope ? scopeSuffix.size() : serviceSuffix.size();
    auto names = unitName.substr(prefix.size(), unitName.size() - prefix.size() - suffix);
    const bool uuid = names.size() >= 38 && names[names.size() - 37] == '-' && isUuid(names.substr(names.size() - 36));
    if (uuid) {
        names.remove_suffix(37);
    } else if (scope) {
        return std::nullopt;
    }
    const auto dot = names.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto snap = names.substr(0, dot), app = names.substr(dot + 1);
    const auto valid = [](std::string_view part) {
        return !part.empty() && std::ranges::all_of(part, [](char c) { return isAsciiAlnum(c) || c == '-' || c == '_'; });
    };
    // Hooks (snap.<name>.hook.<hook>-…) run no application.
    if (!valid(snap) || !valid(app)) return std::nullopt;
    return ApplicationUnit{scope ? ApplicationUnit::Type::scope : ApplicationUnit::Type::service, "snap",
                           std::string(snap) + "_" + std::string(app)};
}

}  // namespace

std::optional<ApplicationUnit> parseApplicationUnit(std::string_view unitName) {
    if (unitName.starts_with("dbus-")) return parseBusActivationUnit(unitName);
    if (unitName.starts_with("snap.")) return parseSnapUnit(unitName);

    ApplicationUnit unit;
    std::string_view stem;
    if (unitName.ends_with(scopeSuffix)) {
        unit.type = ApplicationUnit::Type::scope;
        stem = unitName.substr(0, unitName.size() - scopeSuffix.size());
    } else if (unitName.ends_with(serviceSuffix)) {
        unit.type = ApplicationUnit::Type::service;
        stem = unitName.substr(0, unitName.size() - serviceSuffix.size());
        if (const auto at = stem.find('@'); at != std::string_view::npos) {
            if (at + 1 == stem.size()) return std::nullopt;  // "@" with no instance
            stem = stem.substr(0, at);
        }
    } else {
        return std::nullopt;
    }

    const auto parts = splitDashes(stem);
    if (parts.front() != "app") return std::nullopt;
    for (const auto part : parts) {
        if (part.empty()) return std::nullopt;
    }
    // Neither the launcher nor the random part may hold a '-', so the count of parts says
    // which of them are present.
    const bool isScope = unit.type == ApplicationUnit::Type::scope;
    const std::size_t withoutLauncher = isScope ? 3 : 2;
    if (parts.size() == withoutLauncher + 1) {
        unit.launcher = std::string(parts[1]);
    } else if (parts.size() != withoutLauncher) {
        return std::nullopt;
    }
    const auto id = unescapeID(parts[parts.size() - (isScope ? 2 : 1)]);
    if (!id) return std::nullopt;
    unit.applicationID = *id;
    return unit;
}

std::string escapeUnitComponent(std::string_view id) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string escaped;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool plain = isAsciiAlnum(c) || c == ':' || c == '_' || (c == '.' && i > 0);
        if (plain) {
            escaped += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            escaped += "\\x";
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0xf];
        }
    }
    return escaped;
}

std::string launchScopeName(std::string_view applicationID, long long pid) {
    return "app-kestrune-" + escapeUnitComponent(applicationID) + "-" + std::to_string(pid) + ".scope";
}

std::optional<std::string> unitNameFromObjectPath(std::string_view path) {
    if (!path.starts_with(unitPathPrefix)) return std::nullopt;
    const auto label = path.substr(unitPathPrefix.size());
    if (label.empty()) return std::nullopt;
    std::string name;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (isAsciiAlnum(c)) {
            name += c;
        } else if (c == '_' && label.size() - i >= 3) {
            const auto byte = hexByte(label[i + 1], label[i + 2]);
            if (!byte) return std::nullopt;
            name += *byte;
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return name;
}

}  // namespace kestrune
