#include "MprisPlayCommand.h"

#include "DBusPropertiesProxy.h"
#include "MprisPlayerProxy.h"
#include "MprisRootProxy.h"
#include "SystemdManagerProxy.h"
#include "linux/systemd/UnitName.h"
#include "linux/dbus/SystemdTypes.h"
#include "linux/dbus/WhenAnswered.h"
#include "core/ApplicationIds.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingReply>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
// playerctld re-exports whichever player was active last; it is never B's own player.
const QString playerctld = QStringLiteral("org.mpris.MediaPlayer2.playerctld");

bool isPlayerName(const QString& name) {
    return name.startsWith(mprisPrefix) && name.size() > mprisPrefix.size() && name != playerctld &&
           !name.startsWith(playerctld + QLatin1Char('.'));
}

}  // namespace

// One play command, from listing the players to the answer of Play. Every call it makes is
// owned by it, so once it has answered, the answers still on their way are dropped.
class MprisPlayCommand::Request final : public QObject {
public:
    struct Candidate {
        QString name;
        QString owner;                    // unique name; players are called there, so none is started
        std::optional<bool> inUnit;       // its process runs in the application's unit
        std::optional<bool> namesEntry;   // its DesktopEntry is the application
        std::optional<uint> pid;
    };

    Request(MprisPlayCommand& command, std::string applicationID, std::function<void(PlayOutcome)> done,
            bool raise = false)
        : QObject(&command), bus_(command.bus_), timeoutMs_(static_cast<int>(command.timeout_.count())),
          applicationID_(std::move(applicationID)), done_(std::move(done)), raise_(raise) {}

    void setDone(std::function<void(PlayOutcome)> done) { done_ = std::move(done); }
    // Whether a player of the application was found.
    bool chosen() const { return acting_; }

    void start() {
        findManager();
        whenAnswered<QDBusPendingReply<QStringList>>(
            busDaemon(QStringLiteral("ListNames")), this, [this](const QDBusPendingReply<QStringList>& reply) {
                if (reply.isError()) return finish(outcomeOf(reply.error().name()));
                for (const auto& name : reply.value()) {
                    if (isPlayerName(name)) candidates_.push_back({name, {}, {}, {}, {}});
                }
                std::ranges::sort(candidates_, {}, &Candidate::name);
                if (candidates_.empty()) return finish(PlayOutcome::notRunningYet);
                for (std::size_t i = 0; i < candidates_.size(); ++i) examine(i);
            });
    }

    void finish(PlayOutcome outcome) {
        if (!done_) return;
        auto done = std::move(done_);
        done_ = nullptr;
        deleteLater();
        done(outcome);
    }

private:
    QDBusPendingCall busDaemon(const QString& method, const QVariant& argument = {}) {
        auto* daemon = bus_.interface();
        return argument.isValid() ? daemon->asyncCall(method, argument) : daemon->asyncCall(method);
    }

    void examine(std::size_t i) {
        whenAnswered<QDBusPendingReply<QString>>(
            busDaemon(QStringLiteral("GetNameOwner"), candidates_[i].name), this,
            [this, i](const QDBusPendingReply<QString>& owner) {
                if (owner.isError()) {  // gone meanwhile
                    candidates_[i].inUnit = candidates_[i].namesEntry = false;
                    return decide();
                }
                candidates_[i].owner = owner.value();
                findUnit(i);
                readDesktopEntry(i);
            });
    }

    void findUnit(std::size_t i) {
        whenAnswered<QDBusPendingReply<uint>>(
            busDaemon(QStringLiteral("GetConnectionUnixProcessID"), candidates_[i].owner), this,
            [this, i](const QDBusPendingReply<uint>& pid) {
                if (pid.isError()) {
                    candidates_[i].inUnit = false;
                    return decide();
                }
                candidates_[i].pid = pid.value();
                if (managerOwner_) askUnit(i);
            });
    }

    // The manager is called at its unique name: a proxy for a well-known name would ask the
    // bus for its owner with a blocking call.
    void findManager() {
        whenAnswered<QDBusPendingReply<QString>>(
            busDaemon(QStringLiteral("GetNameOwner"), QStringLiteral("org.freedesktop.systemd1")), this,
            [this](const QDBusPendingReply<QString>& owner) {
                managerOwner_ = owner.isError() ? QString() : owner.value();
                for (std::size_t i = 0; i < candidates_.size(); ++i) {
                    if (candidates_[i].pid) askUnit(i);
                }
            });
    }

    void askUnit(std::size_t i) {
        if (managerOwner_->isEmpty()) {
            candidates_[i].inUnit = false;
            return decide();
        }
        auto* manager = new SystemdManagerProxy(*managerOwner_, QStringLiteral("/org/freedesktop/systemd1"), bus_, this);
        manager->setTimeout(timeoutMs_);
        whenAnswered<QDBusPendingReply<QDBusObjectPath>>(
            manager->GetUnitByPID(*candidates_[i].pid), this, [this, i](const QDBusPendingReply<QDBusObjectPath>& path) {
                const auto unitName = path.isError() ? std::nullopt : unitNameFromObjectPath(path.value().path().toStdString());
                const auto unit = unitName ? parseApplicationUnit(*unitName) : std::nullopt;
                candidates_[i].inUnit = unit && matchesApplication(applicationID_, unit->applicationID);
                decide();
            });
    }

    void readDesktopEntry(std::size_t i) {
        auto* properties = new DBusPropertiesProxy(candidates_[i].owner, mprisPath, bus_, this);
        properties->setTimeout(timeoutMs_);
        whenAnswered<QDBusPendingReply<QDBusVariant>>(
            properties->Get(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("DesktopEntry")), this,
            [this, i](const QDBusPendingReply<QDBusVariant>& entry) {
                const QString id = entry.isError() ? QString() : entry.value().variant().toString();
                candidates_[i].namesEntry = !id.isEmpty() && matchesApplication(applicationID_, id.toStdString());
                decide();
            });
    }

    // Walks the candidates in the order of preference; stops at the first one whose answer
    // could still change the choice.
    void decide() {
        if (!done_) return;
        for (const auto& candidate : candidates_) {
            if (!candidate.inUnit) return;  // still unknown
            if (*candidate.inUnit) return play(candidate.owner);
        }
        for (const auto& candidate : candidates_) {
            if (!candidate.namesEntry) return;
            if (*candidate.namesEntry) return play(candidate.owner);
        }
        finish(PlayOutcome::notRunningYet);
    }

    void play(const QString& owner) {
        if (acting_) return;
        acting_ = true;
        if (raise_) return raise(owner);
        auto* player = new MprisPlayerProxy(owner, mprisPath, bus_, this);
        player->setTimeout(timeoutMs_);
        whenAnswered<QDBusPendingReply<>>(player->Play(), this, [this](const QDBusPendingReply<>& reply) {
            finish(reply.isError() ? outcomeOf(reply.error().name()) : PlayOutcome::played);
        });
    }

    // Raise only when the player says it can; otherwise it is left as it is.
    void raise(const QString& owner) {
        auto* properties = new DBusPropertiesProxy(owner, mprisPath, bus_, this);
        properties->setTimeout(timeoutMs_);
        whenAnswered<QDBusPendingReply<QDBusVariant>>(
            properties->Get(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("CanRaise")), this,
            [this, owner](const QDBusPendingReply<QDBusVariant>& canRaise) {
                if (canRaise.isError() || !canRaise.value().variant().toBool()) {
                    return finish(PlayOutcome::failed);
                }
                auto* root = new MprisRootProxy(owner, mprisPath, bus_, this);
                root->setTimeout(timeoutMs_);
                whenAnswered<QDBusPendingReply<>>(root->Raise(), this, [this](const QDBusPendingReply<>& raised) {
                    finish(raised.isError() ? outcomeOf(raised.error().name())
                                            : PlayOutcome::played);
                });
            });
    }

    QDBusConnection bus_;
    int timeoutMs_;
    std::string applicationID_;
    std::function<void(PlayOutcome)> done_;
    std::vector<Candidate> candidates_;
    std::optional<QString> managerOwner_;  // empty once known to be none
    bool raise_ = false;   // bring the player forward instead of playing
    bool acting_ = false;  // a player was chosen and is being called
};

MprisPlayCommand::MprisPlayCommand(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    registerSystemdTypes();
}

MprisPlayCommand::~MprisPlayCommand() = default;

PlayOutcome MprisPlayCommand::outcomeOf(const QString& name) {
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) return PlayOutcome::notPermitted;
    // The player quit between finding it and calling it: as if it had not started yet.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return PlayOutcome::notRunningYet;
    }
    // A player that did not answer in time is tried again like any other failure.
    return PlayOutcome::failed;
}

void MprisPlayCommand::play(std::string_view applicationID, std::function<void(PlayOutcome)> done) {
    (new Request(*this, std::string(applicationID), std::move(done)))->start();
}

void MprisPlayCommand::raise(std::string_view applicationID, std::function<void(bool running, bool raised)> done) {
    auto* request = new Request(*this, std::string(applicationID), {}, true);
    // The request deletes itself only later, so it can still be asked whether it chose a player.
    request->setDone([request, done = std::move(done)](PlayOutcome outcome) {
        done(request->chosen(), outcome == PlayOutcome::played);
    });
    request->start();
}

}  // namespace kestrune
