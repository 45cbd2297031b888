#include "StatusEntries.h"

#include "core/AppleMusicFound.h"

namespace kestrune {

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

StatusAppleMusicEntries toStatusEntries(const std::vector<WatchedEntry>& entries) {
    StatusAppleMusicEntries result;
    for (const WatchedEntry& entry : entries) {
        result.append({QString::fromStdString(entry.desktopID), QString::fromStdString(entry.name),
                       fromView(packagingWord(entry.packaging)), fromView(caughtWord(entry.coverage))});
    }
    return result;
}

std::vector<WatchedEntry> fromStatusEntries(const StatusAppleMusicEntries& entries) {
    std::vector<WatchedEntry> result;
    for (const StatusAppleMusicEntry& entry : entries) {
        const auto packaging = packagingOfWord(entry.packaging.toStdString());
        const auto caught = caughtOfWord(entry.caught.toStdString());
        if (!packaging || !caught) continue;
        result.push_back({entry.id.toStdString(), entry.name.toStdString(), *packaging, *caught});
    }
    return result;
}

}  // namespace kestrune
