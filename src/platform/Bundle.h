#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// What the application knows about itself: its version and its translations.
class Bundle {
public:
    virtual ~Bundle() = default;
    virtual std::optional<std::string> shortVersion() const = 0;
    // The translation of an English text, or none when there is none.
    virtual std::optional<std::string> translation(std::string_view english) const = 0;
};

}  // namespace kestrune
