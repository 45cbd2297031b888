#pragma once

#include "linux/dbus/StatusTypes.h"
#include "platform/LaunchMonitor.h"

#include <vector>

namespace kestrune {

// The Apple Music applications as the Status interface carries them, in the words of
// packagingWord() and caughtWord(), and back.
StatusAppleMusicEntries toStatusEntries(const std::vector<WatchedEntry>& entries);
// An entry whose words this build does not know (a newer Kestrune's) is left out.
std::vector<WatchedEntry> fromStatusEntries(const StatusAppleMusicEntries& entries);

}  // namespace kestrune
