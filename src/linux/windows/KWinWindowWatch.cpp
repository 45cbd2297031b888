#include "linux/windows/KWinWindowWatch.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <utility>

namespace kestrune {
namespace {

const QString watchedKWinService = QStringLiteral("org.kde.KWin");
const QString watchScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString watchRepliesInterface = QStringLiteral("io.github.kestrune.Kestrune.WindowWatchReplies");

// Written for KWin 5's API and KWin 6's (windowList and windowAdded in place of clientList
// and clientAdded). The request is the only thing filled in, as a JSON value.
constexpr const char* watchScriptText = R"js((function () {
    "use strict";
    var request = @REQUEST@;
    function lower(value) { return value === undefined || value === null ? "" : String(value).toLowerCase(); }
    var names = request.names.map(lower);
    function among(value) { var name = lower(value); return name !== "" && names.indexOf(name) >= 0; }
    function added(w) {
        if (!w || !(among(w.resourceName) || among(w.resourceClass) || among(w.desktopFileName))) return;
        callDBus(request.service, request.path, request.iface, "Added", lower(w.resourceName), lower(w.resourceClass),
            lower(w.desktopFileName), String(w.windowId || 0));
    }
    (workspace.windowAdded || workspace.clientAdded).connect(added);
    callDBus(request.service, request.path, request.iface, "Started");
    if (!request.includingOpen) return;
    var open = workspace.windowList ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < open.length; ++i) added(open[i]);
})();
)js";

std::atomic<unsigned> watchesMade{0};

}  // namespace

QByteArray KWinWindowWatch::script(const std::vector<std::string>& names, bool includingOpen, const QString& service,
                                   const QString& path) {
    QJsonArray list;
    for (const auto& name : names) list.append(QString::fromStdString(name));
    const QJsonObject request{{QStringLiteral("names"), list},
                              {QStringLiteral("includingOpen"), includingOpen},
                              {QStringLiteral("service"), service},
                              {QStringLiteral("path"), path},
                              {QStringLiteral("iface"), watchRepliesInterface}};
    QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // JSON that a JavaScript engine older than ES2019 reads otherwise: two line separators.
    json.replace("\u2028", "\\u2028").replace("\u2029", "\\u2029");
    QByteArray text(watchScriptText);
    text.replace("@REQUEST@", json);
    return text;
}

KWinWindowWatch::KWinWindowWatch(std::vector<std::string> names, bool includingOpen, SeenHandler seen)
    : names_(std::move(names)), includingOpen_(includingOpen), seen_(std::move(seen)),
      bus_(QDBusConnection::sessionBus()), replies_(*this) {
    const QString unique = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
                           QString::number(++watchesMade);
    path_ = QStringLiteral("/io/github/kestrune/Kestrune/WindowWatch/") + unique;
    plugin_ = QStringLiteral("kestrune_window_watch_") + unique;
    if (!bus_.isConnected()) return;
    registered_ = bus_.registerObject(path_, watchRepliesInterface, &replies_, QDBusConnection::ExportAllSlots);
    if (!registered_) return;
    // A KWin that starts again has lost the script: it is loaded into the new one.
    kwinWatcher_.setConnection(bus_);
    kwinWatcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    kwinWatcher_.addWatchedService(watchedKWinService);
    QObject::connect(&kwinWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, &replies_,
                     [this](const QString&, const QString&, const QString& owner) {
                         loaded_ = false;
                         kwinOwner_.clear();
                         if (!owner.isEmpty()) load(owner);
                     });
    askOwner();
}

KWinWindowWatch::~KWinWindowWatch() {
    unload();
    if (registered_) bus_.unregisterObject(path_);
}

void KWinWindowWatch::askOwner() {
    context_ = std::make_unique<QObject>();
    // Calls are trusted from KWin's connection alone, whoever else may call our object.
    const auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
                         << watchedKWinService;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QString> reply = *call;
        if (!reply.isError()) load(reply.value());
    });
}

void KWinWindowWatch::load(const QString& owner) {
    context_ = std::make_unique<QObject>();  // replies to an earlier KWin's calls are dropped
    kwinOwner_ = owner;
    // KWin reads the script some time after it is run: the file stays until it has started.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
    file_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/kestrune-window-watch-XXXXXX.js"));
    // QTemporaryFile makes the file 0600: no other user reads or replaces it.
    if (!file_->open() || file_->write(script(names_, includingOpen_, bus_.baseService(), path_)) < 0 || !file_->flush())
        return;
    // Only the first load tells the windows open then: a KWin started again shows them anew.
    includingOpen_ = false;
    auto call = QDBusMessage::createMethodCall(watchedKWinService, QStringLiteral("/Scripting"), watchScriptingInterface,
                                               QStringLiteral("loadScript"))
                << file_->fileName() << plugin_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this](QDBusPendingCallWatcher* pending) {
        pending->deleteLater();
        const QDBusPendingReply<int> reply = *pending;
        if (reply.isError() || reply.value() < 0) return;
        loaded_ = true;
        run(reply.value(), true);
    });
}

void KWinWindowWatch::run(int id, bool underScripting) {
    // KWin 6 serves a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
    const QString path = underScripting ? QStringLiteral("/Scripting/Script") + QString::number(id)
                                        : QLatin1Char('/') + QString::number(id);
    const auto call = QDBusMessage::createMethodCall(watchedKWinService, path, QStringLiteral("org.kde.kwin.Script"),
                                                     QStringLiteral("run"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [this, id, underScripting](QDBusPendingCallWatcher* pending) {
                         pending->deleteLater();
                         const QDBusPendingReply<> reply = *pending;
                         if (reply.isError() && underScripting) run(id, false);
                     });
}

void KWinWindowWatch::unload() {
    if (!loaded_) return;
    loaded_ = false;
    const auto call = QDBusMessage::createMethodCall(watchedKWinService, QStringLiteral("/Scripting"), watchScriptingInterface,
                                                     QStringLiteral("unloadScript"))
                      << plugin_;
    bus_.call(call, QDBus::NoBlock);
}

bool KWinWatchReplies::fromKWin() const {
    return calledFromDBus() && !watch_.kwinOwner_.isEmpty() && message().service() == watch_.kwinOwner_;
}

void KWinWatchReplies::Started() {
    if (fromKWin()) watch_.file_.reset();
}

void KWinWatchReplies::Added(const QString& resourceName, const QString& resourceClass, const QString& desktopFileName,
                             const QString& x11Window) {
    if (!fromKWin()) return;
    const bool wayland = x11Window == QLatin1String("0");
    SeenWindow window;
    if (!wayland) {
        window.x11Instance = resourceName.toStdString();
        window.x11Class = resourceClass.toStdString();
    } else {
        // A Wayland window's app_id is KWin's desktopFileName, or its resourceClass when no
        // entry of that name is known.
        window.waylandAppId = (desktopFileName.isEmpty() ? resourceClass : desktopFileName).toStdString();
    }
    watch_.seen_(window);
}

}  // namespace kestrune
