#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune {

struct Kestrune;

// An English text marked for the translation files. Only Kestrune::tr("…") makes one,
// so every text localized() translates is one that lupdate has found.
class EnglishText {
public:
    constexpr std::string_view english() const { return english_; }

private:
    friend struct Kestrune;
    constexpr explicit EnglishText(std::string_view english) : english_(english) {}
    std::string_view english_;
};

// lupdate reads this as Q_DECLARE_TR_FUNCTIONS (see src/app/CMakeLists.txt), so it files
// every Kestrune::tr("…") under "Kestrune", the context the bundle looks texts up in.
#define KESTRUNE_TRANSLATION_CONTEXT(context)

// Marks a literal English text for lupdate; it stays English until localized().
struct Kestrune {
    KESTRUNE_TRANSLATION_CONTEXT(Kestrune)

    template <std::size_t N>
    static consteval EnglishText tr(const char (&english)[N]) {
        return EnglishText(std::string_view(english, N - 1));
    }
};

}  // namespace kestrune
