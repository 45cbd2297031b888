#pragma once

#include "platform/PlayCommand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrune {

// Sends `tell application id "B" to play` as an MPRIS Play call to B's player on the
// session bus: the player whose process runs in B's application unit, else the one whose
// DesktopEntry names B. The answer always arrives later, on this object's thread. The same
// player is the one raised to bring B forward.
class MprisPlayCommand final : public QObject, public PlayCommand {
    Q_OBJECT
public:
    explicit MprisPlayCommand(QDBusConnection bus, QObject* parent = nullptr);

    // Each bus call gives up after this long, so a hung player cannot stall the retries.
    void setCallTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    void execute(std::string_view script, std::function<void(PlayOutcome)> done) override;

    // Brings the application's player forward with Raise when it says it can. `done` runs
    // once, later: whether a player of the application runs, and whether it was raised.
    void raise(std::string_view applicationID, std::function<void(bool running, bool raised)> done);

    // The error number for a failed bus call, as the retry rule reads it.
    static int errorNumber(const QString& dbusErrorName);

private:
    struct Request;
    void call(QDBusMessage message, std::function<void(const QDBusMessage&)> answered);
    void findPlayers(const std::shared_ptr<Request>& request, const QStringList& names);
    void choose(const std::shared_ptr<Request>& request);
    void play(const std::shared_ptr<Request>& request, const QString& name);
    void find(const std::shared_ptr<Request>& request);
    void raise(const std::shared_ptr<Request>& request, const QString& name);

    QDBusConnection bus_;
    std::chrono::milliseconds timeout_{3000};
};

}  // namespace kestrune
