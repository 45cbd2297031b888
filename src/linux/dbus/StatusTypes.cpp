#include "StatusTypes.h"

#include "core/AppleMusicFound.h"

#include <QDBusMetaType>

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

QDBusArgument& operator<<(QDBusArgument& argument, const StatusAppleMusicEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.name << entry.packaging << entry.caught;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusAppleMusicEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.name >> entry.packaging >> entry.caught;
    argument.endStructure();
    return argument;
}

void registerStatusTypes() {
    qDBusRegisterMetaType<StatusAppleMusicEntry>();
    qDBusRegisterMetaType<StatusAppleMusicEntries>();
}

}  // namespace kestrune
