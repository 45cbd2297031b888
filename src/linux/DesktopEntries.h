#pragma once

#include "platform/ApplicationCatalogue.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Installed applications: the desktop entries in the XDG data directories, read by GIO.
// Nothing is cached: every question reads the entries as they are at that moment.
class DesktopEntries final : public ApplicationCatalogue {
public:
    // The desktop file of the application the catalogue ID names, or none when no usable
    // entry is installed. An exact ID wins over a case variant, the catalogue ID over an alias.
    std::optional<std::string> find(std::string_view catalogueID) const;

    // The entry's icon: a theme name or an image file; a generic application icon when the
    // entry names none; none when the file is no longer a usable entry.
    std::optional<Icon> icon(std::string_view desktopFile) override;

    // Every answer is read afresh, so no change is ever announced.
    std::optional<std::string> desktopEntry(std::string_view catalogueID) override { return find(catalogueID); }
};

}  // namespace kestrune
