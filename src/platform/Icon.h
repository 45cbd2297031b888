#pragma once

#include <string>

namespace kestrune {

// An image the UI layer knows how to draw: one of our own symbols, a name from the
// desktop's icon theme, or an image file. Kept as data so the core can say which
// icon to show without loading pixels.
struct Icon {
    enum class Source { symbol, theme, file };
    Source source = Source::symbol;
    std::string name;

    friend bool operator==(const Icon&, const Icon&) = default;
};

}  // namespace kestrune
