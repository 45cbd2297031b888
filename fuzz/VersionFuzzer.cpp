// Any two byte strings must compare without crashing, and the order must be strict.
#include "core/Version.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string_view a = input.substr(0, split);
    const std::string_view b = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
    if (kestrune::isVersion(a, b) && kestrune::isVersion(b, a)) std::abort();
    if (kestrune::isVersion(a, a)) std::abort();
    return 0;
}
