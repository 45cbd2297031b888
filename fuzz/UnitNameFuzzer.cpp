// Names from other programs (unit names, object paths) must parse without crashing, and
// what parses must survive a round trip.
#include "core/ApplicationIds.h"
#include "linux/systemd/UnitName.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    using namespace kestrune;

    if (const auto unit = parseApplicationUnit(input)) {
        if (unit->applicationID.empty()) std::abort();
        const auto again = parseApplicationUnit(launchScopeName(unit->applicationID, 1));
        if (!again || again->applicationID != unit->applicationID) std::abort();
        (void)catalogueIDFor(unit->applicationID);
    }
    (void)unitNameFromObjectPath(input);
    return 0;
}
