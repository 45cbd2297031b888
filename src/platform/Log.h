#pragma once

#include <string_view>

namespace kestrune {

// Where Kestrune says what it did, or left undone, without asking the user anything: a
// line for the session's journal.
class Log {
public:
    virtual ~Log() = default;
    virtual void write(std::string_view line) = 0;
};

}  // namespace kestrune
