#include "MprisPlayCommand.h"

#include "ApplicationIds.h"
#include "PlayScript.h"
#include "UnitName.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrune {
namespace {

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
// playerctld re-exports whichever player was active last; it is never B's own player.
const QString playerctld = QStringLiteral("org.mpris.MediaPlayer2.playerctld");

QDBusMessage methodCall(const QString& service, const QString& path, const QString& interface, const QString& method) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    // A player that is not running must not be started by the bus on our behalf.
    message.setAutoStartService(false);
    return message;
}

QDBusMessage busCall(const QString& method) {
    return methodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                      QStringLiteral("org.freedesktop.DBus"), method);
}

bool isPlayerName(const QString& name) {
    return name.startsWith(mprisPrefix) && name.size() > mprisPrefix.size() && name != playerctld &&
           !name.startsWith(playerctld + QLatin1Char('.'));
}

}  // namespace

struct MprisPlayCommand::Request {
    struct Candidate {
        QString name;
        bool inUnit = false;      // its owner runs in the application's unit
        bool namesEntry = false;  // its DesktopEntry is the application
    };
    std::string applicationID;
    bool raise = false;   // bring the player forward instead of playing
    bool chosen = false;  // a player of the application was found
    std::function<void(PlayOutcome)> done;
    std::vector<Candidate> candidates;
    int pending = 0;

    void finish(PlayOutcome outcome) {
        auto callback = std::move(done);
        done = nullptr;
        if (callback) callback(outcome);
    }
};

MprisPlayCommand::MprisPlayCommand(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

int MprisPlayCommand::errorNumber(const QString& name) {
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) return PlayError::notPermitted;
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut")) {
        return PlayError::timedOut;
    }
    // The player quit between finding it and calling it: as if it had not started yet.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return PlayError::notRunning;
    }
    return PlayError::otherFailure;
}

void MprisPlayCommand::call(QDBusMessage message, std::function<void(const QDBusMessage&)> answered) {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, static_cast<int>(timeout_.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                answered(finished->reply());
            });
}

void MprisPlayCommand::execute(std::string_view script, std::function<void(PlayOutcome)> done) {
    auto request = std::make_shared<Request>();
    request->done = std::move(done);
    const auto applicationID = parsePlayScript(script);
    if (!applicationID) {
        QMetaObject::invokeMethod(
            this, [request] { request->finish(PlayOutcome::cannotCreate()); }, Qt::QueuedConnection);
        return;
    }
    request->applicationID = *applicationID;
    find(request);
}

void MprisPlayCommand::raise(std::string_view applicationID, std::function<void(bool running, bool raised)> done) {
    auto request = std::make_shared<Request>();
    request->applicationID = applicationID;
    request->raise = true;
    request->done = [request = std::weak_ptr<Request>(request), done = std::move(done)](PlayOutcome outcome) {
        const auto alive = request.lock();
        done(alive && alive->chosen, outcome.status == PlayOutcome::Status::success);
    };
    find(request);
}

void MprisPlayCommand::find(const std::shared_ptr<Request>& request) {
    call(busCall(QStringLiteral("ListNames")), [this, request](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return request->finish(PlayOutcome::failed(errorNumber(reply.errorName())));
        }
        findPlayers(request, reply.arguments().constFirst().toStringList());
    });
}

void MprisPlayCommand::findPlayers(const std::shared_ptr<Request>& request, const QStringList& names) {
    for (const auto& name : names) {
        if (isPlayerName(name)) request->candidates.push_back({name});
    }
    if (request->candidates.empty()) return request->finish(PlayOutcome::failed(PlayError::notRunning));
    // Stable order, so the same players always give the same choice.
    std::ranges::sort(request->candidates, {}, &Request::Candidate::name);

    const auto settled = [this, request] {
        if (--request->pending == 0) choose(request);
    };
    request->pending = static_cast<int>(request->candidates.size()) * 2;
    for (std::size_t i = 0; i < request->candidates.size(); ++i) {
        const QString name = request->candidates[i].name;

        auto pidCall = busCall(QStringLiteral("GetConnectionUnixProcessID"));
        pidCall << name;
        call(pidCall, [this, request, i, settled](const QDBusMessage& pidReply) {
            if (pidReply.type() != QDBusMessage::ReplyMessage || pidReply.arguments().isEmpty()) return settled();
            auto unitCall = methodCall(QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
                                       QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("GetUnitByPID"));
            unitCall << pidReply.arguments().constFirst().toUInt();
            call(unitCall, [request, i, settled](const QDBusMessage& unitReply) {
                if (unitReply.type() == QDBusMessage::ReplyMessage && !unitReply.arguments().isEmpty()) {
                    const auto path = unitReply.arguments().constFirst().value<QDBusObjectPath>().path().toStdString();
                    const auto unitName = unitNameFromObjectPath(path);
                    const auto unit = unitName ? parseApplicationUnit(*unitName) : std::nullopt;
                    request->candidates[i].inUnit =
                        unit && matchesApplication(request->applicationID, unit->applicationID);
                }
                settled();
            });
        });

        auto entryCall = methodCall(name, mprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        entryCall << QStringLiteral("org.mpris.MediaPlayer2") << QStringLiteral("DesktopEntry");
        call(entryCall, [request, i, settled](const QDBusMessage& entryReply) {
            if (entryReply.type() == QDBusMessage::ReplyMessage && !entryReply.arguments().isEmpty()) {
                const auto entry = entryReply.arguments().constFirst().value<QDBusVariant>().variant().toString();
                request->candidates[i].namesEntry =
                    !entry.isEmpty() && matchesApplication(request->applicationID, entry.toStdString());
            }
            settled();
        });
    }
}

void MprisPlayCommand::choose(const std::shared_ptr<Request>& request) {
    const auto& candidates = request->candidates;
    auto chosen = std::ranges::find_if(candidates, &Request::Candidate::inUnit);
    if (chosen == candidates.end()) chosen = std::ranges::find_if(candidates, &Request::Candidate::namesEntry);
    if (chosen == candidates.end()) return request->finish(PlayOutcome::failed(PlayError::notRunning));
    request->chosen = true;
    if (request->raise) return raise(request, chosen->name);
    play(request, chosen->name);
}

void MprisPlayCommand::raise(const std::shared_ptr<Request>& request, const QString& name) {
    auto canRaise = methodCall(name, mprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    canRaise << QStringLiteral("org.mpris.MediaPlayer2") << QStringLiteral("CanRaise");
    call(canRaise, [this, request, name](const QDBusMessage& reply) {
        const bool can = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                         reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
        if (!can) return request->finish(PlayOutcome::failed(PlayError::otherFailure));
        call(methodCall(name, mprisPath, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise")),
             [request](const QDBusMessage& raised) {
                 request->finish(raised.type() == QDBusMessage::ReplyMessage ? PlayOutcome::succeeded()
                                                                             : PlayOutcome::failed(PlayError::otherFailure));
             });
    });
}

void MprisPlayCommand::play(const std::shared_ptr<Request>& request, const QString& name) {
    call(methodCall(name, mprisPath, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Play")),
         [request](const QDBusMessage& reply) {
             if (reply.type() == QDBusMessage::ReplyMessage) return request->finish(PlayOutcome::succeeded());
             request->finish(PlayOutcome::failed(errorNumber(reply.errorName())));
         });
}

}  // namespace kestrune
