#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrune {

// True when `candidate` is a strictly newer dotted version than `newerThan`.
// Accepts any bytes: invalid UTF-8 compares, it just reads as zeros.
bool isVersion(std::string_view candidate, std::string_view newerThan);

// The components of a dotted version: full stops split (one that forms a single
// character with a following combining mark does not), empty pieces are dropped,
// and a piece that is not a signed 64-bit decimal reads as 0.
std::vector<std::int64_t> versionComponents(std::string_view text);

}  // namespace kestrune
