#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune::testsupport {

// A value-parameterised case's name made of what it tests, as gtest allows names (letters,
// digits, `_`): other characters become `_`, bytes past ASCII their hex. The case's index
// comes first, so that two cases whose words read the same stay apart.
inline std::string caseName(std::size_t index, std::string_view words) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string name = "c" + std::to_string(index);
    if (!words.empty()) name += '_';
    for (const char c : words) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            name += c;
        } else if (byte >= 0x80) {
            name += hex[byte >> 4];
            name += hex[byte & 0xF];
        } else {
            name += '_';
        }
    }
    return name;
}

}  // namespace kestrune::testsupport
