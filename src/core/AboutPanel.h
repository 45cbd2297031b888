#pragma once

#include "AppConstants.h"
#include "platform/Bundle.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// A run of the About panel's credits: plain text in the label colour, or a link
// drawn in the platform's link style.
struct TextRun {
    std::string text;
    std::optional<std::string> link;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// What the About panel shows. The credits are centred, in the system font at its own size,
// 11 points at the most.
struct AboutPanel {
    static constexpr int creditsPointSize = 11;

    std::string applicationName;
    std::string applicationVersion;  // shown alone, with no build number after it
    std::vector<TextRun> credits;
};

// The credits end with a link to `website`, named by its host.
AboutPanel aboutPanel(const Bundle& bundle, std::string_view website = websiteURL());

}  // namespace kestrune
