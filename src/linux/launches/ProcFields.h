#pragma once

#include <algorithm>
#include <charconv>
#include <string_view>

namespace kestrune {

// /proc's text split without streams: it is read on the way from a launch to its end.

// The next line of `text`, without its newline, taken off the front of it.
inline std::string_view nextLine(std::string_view& text) {
    const auto end = std::min(text.find('\n'), text.size());
    const auto line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    return line;
}

// The next field of `text` between blanks (spaces, tabs, newlines), taken off the front of
// it; empty when none is left.
inline std::string_view nextField(std::string_view& text) {
    constexpr std::string_view blanks = " \t\n";
    const auto start = std::min(text.find_first_not_of(blanks), text.size());
    text.remove_prefix(start);
    const auto end = std::min(text.find_first_of(blanks), text.size());
    const auto field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

// The field as a whole number, or false.
template <typename Number>
bool parseNumber(std::string_view field, Number& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return !field.empty() && error == std::errc() && end == field.data() + field.size();
}

}  // namespace kestrune
