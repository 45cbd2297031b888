#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The desktop IDs an application of the catalogue may be installed under: its own
// identifier first, then the flatpak, distribution package and snap IDs of the same
// application.
std::vector<std::string_view> desktopIDsFor(std::string_view catalogueID);

// Whether two desktop IDs are the same ignoring ASCII case.
bool sameDesktopID(std::string_view a, std::string_view b);

// Whether an installed desktop ID (without ".desktop") is the application `catalogueID`
// names: equal to it or to one of its aliases, ignoring ASCII case.
bool matchesApplication(std::string_view catalogueID, std::string_view desktopID);

// The identifier under which Kestrune knows the application with this desktop ID (Apple
// Music or a player of the catalogue), or none for any other application.
std::optional<std::string> catalogueIDFor(std::string_view desktopID);

}  // namespace kestrune
