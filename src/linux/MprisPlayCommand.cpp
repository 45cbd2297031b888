#include "MprisPlayCommand.h"

namespace kestrune {

MprisPlayCommand::MprisPlayCommand(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void MprisPlayCommand::execute(std::string_view, std::function<void(PlayOutcome)> done) {
    QMetaObject::invokeMethod(
        this, [done = std::move(done)] { done(PlayOutcome::failed(PlayError::notRunning)); }, Qt::QueuedConnection);
}

}  // namespace kestrune
