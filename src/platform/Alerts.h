#pragma once

#include <string>
#include <vector>

namespace kestrune {

struct Alert {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // in the order shown

    friend bool operator==(const Alert&, const Alert&) = default;
};

inline constexpr int alertFirstButtonReturn = 1000;

// Modal alerts and bringing this application to the front.
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual void activateApplication() = 0;
    // Blocks until the user answers; returns 1000 + the index of the chosen button.
    virtual int runModal(const Alert& alert) = 0;
};

}  // namespace kestrune
