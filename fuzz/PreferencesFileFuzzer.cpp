// Any bytes either are refused or give a document whose written form reads back, in the
// current format, as the same values; a text or number set reads back as set.
#include "linux/common/GLibPtr.h"
#include "linux/preferences/PreferencesFile.h"

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrune;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto parsed = PreferencesDocument::parse(input);
    if (!parsed.document) return 0;

    constexpr std::string_view keys[] = {"active", "playerID", "settingsPane", "loginItemAsked"};
    constexpr DefaultsType types[] = {DefaultsType::boolean, DefaultsType::integer, DefaultsType::string};
    const auto again = PreferencesDocument::parse(parsed.document->data());
    if (!again.document || again.converted) std::abort();
    for (const auto key : keys)
        for (const auto type : types)
            if (parsed.document->get(key, type) != again.document->get(key, type)) std::abort();

    // What the settings store is always UTF-8 (it comes from Qt strings).
    const GLibPtr<char> valid(g_utf8_make_valid(input.data(), static_cast<gssize>(std::min<std::size_t>(size, 64))));
    std::string text(valid.get());
    // GLib drops a value made of nothing but a form feed or vertical tab; no setting holds one.
    std::ranges::replace_if(text, [](char c) { return c == '\f' || c == '\v' || c == '\0'; }, '.');
    parsed.document->set("playerID", text);
    parsed.document->set("settingsPane", static_cast<std::int64_t>(size) - 100);
    const auto written = PreferencesDocument::parse(parsed.document->data());
    if (!written.document) std::abort();
    if (written.document->get("playerID", DefaultsType::string) != DefaultsValue(text)) std::abort();
    if (written.document->get("settingsPane", DefaultsType::integer) != DefaultsValue(static_cast<std::int64_t>(size) - 100))
        std::abort();
    return 0;
}
