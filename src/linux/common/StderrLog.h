#pragma once

#include "platform/Log.h"

namespace kestrune {

// Lines on standard error, which the session's journal keeps for a desktop-started program.
class StderrLog final : public Log {
public:
    void write(std::string_view line) override;
};

}  // namespace kestrune
