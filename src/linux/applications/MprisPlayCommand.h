#pragma once

#include "platform/PlayCommand.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <functional>

namespace kestrune {

// Asks application B's player to play with an MPRIS Play call on the session bus. The
// answer always arrives later, on this object's thread.
//
// Which player: every org.mpris.MediaPlayer2.* name except playerctld (which re-exports
// another player) is asked in parallel. The player whose owner process runs in B's
// application unit wins; only when none does, the one whose DesktopEntry names B. Between
// equals, the bus name that sorts first wins (so "org.mpris.MediaPlayer2.spotify" before
// "org.mpris.MediaPlayer2.spotify.instance2"). A choice is made as soon as no player still
// unanswered could beat it: the units are learnt from the bus and the user manager, never
// from the players, so a hung unrelated player cannot delay a player found through its unit.
class MprisPlayCommand final : public QObject, public PlayCommand {
    Q_OBJECT
public:
    explicit MprisPlayCommand(QDBusConnection bus, QObject* parent = nullptr);
    ~MprisPlayCommand() override;

    // Each bus call gives up after this long, so a hung player cannot stall the retries.
    void setCallTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    void play(std::string_view applicationID, std::function<void(PlayOutcome)> done) override;

    // Brings the application's player (chosen as for Play) forward with Raise when it says it
    // can. `done` runs once, later: whether a player of the application runs, and whether it
    // was raised.
    void raise(std::string_view applicationID, std::function<void(bool running, bool raised)> done);

    // What a failed bus call means to the retry rule.
    static PlayOutcome outcomeOf(const QString& dbusErrorName);

private:
    class Request;

    QDBusConnection bus_;
    std::chrono::milliseconds timeout_{3000};
};

}  // namespace kestrune
