#pragma once

#include "platform/PlayCommand.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>

namespace kestrune {

// Sends `tell application id "B" to play` as an MPRIS Play call to B's player on the
// session bus. The answer always arrives later, on this object's thread.
class MprisPlayCommand final : public QObject, public PlayCommand {
    Q_OBJECT
public:
    explicit MprisPlayCommand(QDBusConnection bus, QObject* parent = nullptr);

    // Each bus call gives up after this long; the default suits a player that is busy starting.
    void setCallTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    void execute(std::string_view script, std::function<void(PlayOutcome)> done) override;

private:
    QDBusConnection bus_;
    std::chrono::milliseconds timeout_{3000};
};

}  // namespace kestrune
