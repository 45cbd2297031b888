#include "InstanceStatus.h"

#include "AppleMusicFound.h"

#include <algorithm>
#include <cstdio>

namespace kestrune {

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out.append(escaped);
        } else {
            out.push_back(c);  // UTF-8 passes as it is
        }
    }
    return out.append("\"");
}

const char* jsonBool(bool value) { return value ? "true" : "false"; }

// A line per state is what status bars count on, whatever the name holds.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

}  // namespace

void describeLaunches(InstanceStatus& status, const LaunchMonitor& launches) {
    // Watched also when some client is seen only in its units; the list says how each is.
    status.launchesWatched = launches.coverage() != LaunchCoverage::nowhere;
    status.appleMusic = appleMusicFound(launches);
    status.unitsWatched = launches.unitsWatched();
}

std::string launchesText(const InstanceStatus& status) {
    if (status.launchesWatched) return status.unitsWatched ? "launches watched" : "launches watched by program only";
    const bool someCaught = std::ranges::any_of(
        status.appleMusic, [](const WatchedEntry& entry) { return entry.coverage != LaunchCoverage::nowhere; });
    return someCaught ? "launches partly watched" : "launches not watched";
}

std::string statusLine(const std::optional<InstanceStatus>& status) {
    if (!status) return "not running";
    std::string line = status->redirection ? "redirection on; " : "redirection off; ";
    line.append(status->player ? "player " + oneLine(*status->player) : std::string("no player available"));
    return line.append("; ").append(launchesText(*status));
}

std::string statusJson(const std::optional<InstanceStatus>& status) {
    if (!status) return R"({"running":false})";
    std::string json = R"({"running":true,"redirection":)";
    json.append(jsonBool(status->redirection)).append(R"(,"player":)");
    json.append(status->player ? jsonString(*status->player) : std::string("null"));
    json.append(R"(,"launches_watched":)").append(jsonBool(status->launchesWatched));
    json.append(R"(,"units_watched":)").append(jsonBool(status->unitsWatched));
    json.append(R"(,"apple_music":[)");
    for (const WatchedEntry& entry : status->appleMusic) {
        if (&entry != &status->appleMusic.front()) json.push_back(',');
        json.append(R"({"id":)").append(jsonString(entry.desktopID));
        json.append(R"(,"name":)").append(jsonString(entry.name));
        json.append(R"(,"packaging":")").append(packagingWord(entry.packaging));
        json.append(R"(","caught":")").append(caughtWord(entry.coverage)).append(R"("})");
    }
    return json.append("]}");
}

}  // namespace kestrune
