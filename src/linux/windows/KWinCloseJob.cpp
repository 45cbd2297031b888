#include "linux/windows/KWinCloseJob.h"

#include "linux/windows/XcbProperties.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace kestrune {
namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString repliesInterface = QStringLiteral("io.github.kestrune.Kestrune.WindowCloseReplies");

// Written for KWin 5's API and KWin 6's (windowList and windowAdded in place of clientList
// and clientAdded). Names are compared without case: KWin lowercases an X11 window's
// WM_CLASS. The request is the only thing filled in, as a JSON value.
constexpr const char* scriptText = R"js((function () {
    "use strict";
    var request = @REQUEST@;
    function lower(value) { return value === undefined || value === null ? "" : String(value).toLowerCase(); }
    var x11 = request.x11.map(lower), wayland = request.wayland.map(lower);
    function among(list, value) { var name = lower(value); return name !== "" && list.indexOf(name) >= 0; }
    function mine(w) {
        return among(x11, w.resourceName) || among(x11, w.resourceClass) ||
            among(wayland, w.desktopFileName) || among(wayland, w.resourceClass);
    }
    var found = {};
    function consider(w) {
        if (!w || !mine(w)) return;
        var key = String(w.internalId);
        if (found[key]) return;
        var entry = found[key] = { gone: false };
        callDBus(request.service, request.path, request.iface, "Found", key, String(w.windowId || 0), String(w.caption),
            function (close) { if (close === true && !entry.gone) w.closeWindow(); });
    }
    function removed(w) {
        var entry = w ? found[String(w.internalId)] : undefined;
        if (!entry || entry.gone) return;
        entry.gone = true;
        callDBus(request.service, request.path, request.iface, "Gone", String(w.internalId));
    }
    (workspace.windowAdded || workspace.clientAdded).connect(consider);
    (workspace.windowRemoved || workspace.clientRemoved).connect(removed);
    callDBus(request.service, request.path, request.iface, "Started");
    if (request.onlyNew) return;
    var open = workspace.windowList ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < open.length; ++i) consider(open[i]);
})();
)js";

QJsonArray names(const std::vector<std::string>& list) {
    QJsonArray array;
    for (const auto& name : list) array.append(QString::fromStdString(name));
    return array;
}

std::atomic<unsigned> jobsMade{0};

}  // namespace

QByteArray KWinCloseJob::script(const WindowIdentity& identity, WindowsToClose which, const QString& service,
                                const QString& path) {
    const QJsonObject request{{QStringLiteral("x11"), names(identity.x11Classes)},
                              {QStringLiteral("wayland"), names(identity.waylandAppIds)},
                              {QStringLiteral("onlyNew"), which == WindowsToClose::onlyNew},
                              {QStringLiteral("service"), service},
                              {QStringLiteral("path"), path},
                              {QStringLiteral("iface"), repliesInterface}};
    QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // JSON that a JavaScript engine older than ES2019 reads otherwise: two line separators.
    json.replace("\u2028", "\\u2028").replace("\u2029", "\\u2029");
    QByteArray text(scriptText);
    text.replace("@REQUEST@", json);
    return text;
}

KWinCloseJob::KWinCloseJob(const std::string& display, WindowIdentity identity, WindowsToClose which,
                           std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done,
                           std::function<void()> finished)
    : display_(display), identity_(std::move(identity)), which_(which), done_(std::move(done)),
      finished_(std::move(finished)), bus_(QDBusConnection::sessionBus()), replies_(*this) {
    const unsigned n = ++jobsMade;
    const QString unique = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') + QString::number(n);
    path_ = QStringLiteral("/io/github/kestrune/Kestrune/WindowClose/") + unique;
    plugin_ = QStringLiteral("kestrune_window_close_") + unique;
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, &context_, [this] { finish(false); });
    deadline_.start(wait);
    // Answered from the event loop, as every closer answers.
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, &context_, [this] { finish(true); });
        return;
    }
    // Replies are trusted from KWin's connection alone, whoever else may call our object.
    const auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
                         << kwinService;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QString> reply = *call;
        if (reply.isError()) return finish(true);
        ownerKnown(reply.value());
    });
}

KWinCloseJob::~KWinCloseJob() {
    if (registered_) bus_.unregisterObject(path_);
    if (x11_) xcb_disconnect(x11_);
}

void KWinCloseJob::ownerKnown(const QString& owner) {
    if (over_) return;
    kwinOwner_ = owner;
    registered_ = bus_.registerObject(path_, repliesInterface, &replies_, QDBusConnection::ExportAllSlots);
    if (!registered_) return finish(true);
    load();
}

void KWinCloseJob::load() {
    // KWin reads the script some time after it is run: the file stays until it has started.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
    file_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/kestrune-window-close-XXXXXX.js"));
    // QTemporaryFile makes the file 0600: no other user reads or replaces it.
    if (!file_->open() || file_->write(script(identity_, which_, bus_.baseService(), path_)) < 0 || !file_->flush())
        return finish(true);
    auto call = QDBusMessage::createMethodCall(kwinService, QStringLiteral("/Scripting"), scriptingInterface,
                                               QStringLiteral("loadScript"))
                << file_->fileName() << plugin_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [this](QDBusPendingCallWatcher* pending) {
        pending->deleteLater();
        const QDBusPendingReply<int> reply = *pending;
        if (over_) return;
        // -1: a script of that name is loaded already, which ours never is.
        if (reply.isError() || reply.value() < 0) return finish(true);
        loaded_ = true;
        run(reply.value(), true);
    });
}

void KWinCloseJob::run(int id, bool underScripting) {
    // KWin 6 serves a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
    const QString path = underScripting ? QStringLiteral("/Scripting/Script") + QString::number(id)
                                        : QLatin1Char('/') + QString::number(id);
    const auto call = QDBusMessage::createMethodCall(kwinService, path, QStringLiteral("org.kde.kwin.Script"),
                                                     QStringLiteral("run"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), &context_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                     [this, id, underScripting](QDBusPendingCallWatcher* pending) {
                         pending->deleteLater();
                         const QDBusPendingReply<> reply = *pending;
                         if (over_ || !reply.isError()) return;
                         if (underScripting) return run(id, false);
                         finish(true);
                     });
}

void KWinCloseJob::started() {
    file_.reset();
}

bool KWinCloseJob::found(const QString& key, xcb_window_t x11Window, const QString& caption) {
    if (over_ || asked_.count(key)) return false;
    if (x11Window == 0) {
        // KWin tells windows of one title apart with a suffix " <2>" of its own.
        static const QRegularExpression suffix(QStringLiteral(" <\\d+>$"));
        asked_.emplace(key, QString(caption).remove(suffix).toStdString());
        return true;
    }
    if (!x11Tried_) {
        x11Tried_ = true;
        // Only asked once an X11 window of the web app exists, so its server runs already.
        x11_ = xcb_connect(display_.empty() ? nullptr : display_.c_str(), nullptr);
        if (xcb_connection_has_error(x11_)) {
            xcb_disconnect(x11_);
            x11_ = nullptr;
        }
    }
    std::string title = caption.toStdString();
    bool deletes = false;
    if (x11_) {
        const auto atom = [this](const char* name) {
            const auto reply = xcbprops::owned(
                xcb_intern_atom_reply(x11_, xcb_intern_atom(x11_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
            return reply ? reply->atom : xcb_atom_t{0};
        };
        const auto protocols =
            xcbprops::values<uint32_t>(xcbprops::property(x11_, x11Window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM).get());
        deletes = std::find(protocols.begin(), protocols.end(), atom("WM_DELETE_WINDOW")) != protocols.end();
        auto name = xcbprops::text(xcbprops::property(x11_, x11Window, atom("_NET_WM_NAME"), atom("UTF8_STRING")).get());
        if (name.empty()) name = xcbprops::text(xcbprops::property(x11_, x11Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).get());
        if (!name.empty()) title = std::move(name);
    }
    // Without WM_DELETE_WINDOW, or with no way to tell, KWin would kill the client: the
    // window is left open and reported.
    if (!deletes) {
        report_.stayed.push_back(title);
        QTimer::singleShot(0, &context_, [this] { finishIfSettled(); });
        return false;
    }
    asked_.emplace(key, std::move(title));
    return true;
}

void KWinCloseJob::gone(const QString& key) {
    if (over_) return;
    const auto it = asked_.find(key);
    if (it == asked_.end()) return;
    report_.closed.push_back(it->second);
    asked_.erase(it);
    finishIfSettled();
}

void KWinCloseJob::finishIfSettled() {
    if (asked_.empty() && (!report_.closed.empty() || !report_.stayed.empty())) finish(false);
}

void KWinCloseJob::finish(bool noWay) {
    if (over_) return;
    over_ = true;
    deadline_.stop();
    // Whether or not the script has run: it watches for windows no more.
    if (loaded_) {
        const auto call = QDBusMessage::createMethodCall(kwinService, QStringLiteral("/Scripting"), scriptingInterface,
                                                         QStringLiteral("unloadScript"))
                          << plugin_;
        bus_.call(call, QDBus::NoBlock);
    }
    file_.reset();
    report_.noWayOnThisDesktop = noWay;
    for (const auto& [key, title] : asked_) report_.stayed.push_back(title);
    asked_.clear();
    done_(std::move(report_));
    finished_();
}

bool KWinScriptReplies::fromKWin() const {
    return calledFromDBus() && !job_.kwinOwner_.isEmpty() && message().service() == job_.kwinOwner_;
}

void KWinScriptReplies::Started() {
    if (fromKWin()) job_.started();
}

bool KWinScriptReplies::Found(const QString& key, const QString& x11Window, const QString& caption) {
    if (!fromKWin()) return false;
    bool ok = false;
    const auto window = x11Window.toULongLong(&ok);
    if (!ok || window > UINT32_MAX) return false;
    return job_.found(key, static_cast<xcb_window_t>(window), caption);
}

void KWinScriptReplies::Gone(const QString& key) {
    if (fromKWin()) job_.gone(key);
}

}  // namespace kestrune
