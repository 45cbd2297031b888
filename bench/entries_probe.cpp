// Times the real Kestrune as a panel and a second start see it, on the session bus it is
// given: start until its bus name is owned, the tray menu's AboutToShow and GetLayout round
// trip, the first Activate (which builds and shows the settings window) and later ones.
// Prints one "name value" line per figure, in milliseconds. bench/entries runs it.
//
//   entries_probe KESTRUNE_BINARY APP_ID [ROUNDS]
#include "PanelWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Long enough for a Kestrune that walks every desktop entry per lookup.
constexpr int callTimeoutMs = 120000;

double since(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: entries_probe KESTRUNE_BINARY APP_ID [ROUNDS]\n", stderr);
        return 2;
    }
    const QString binary = args[1];
    const QString appID = args[2];
    const int rounds = args.size() > 3 ? args[3].toInt() : 10;

    QDBusConnection bus = QDBusConnection::sessionBus();
    PanelWatcher watcher;
    new PanelWatcherAdaptor(&watcher);
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, QDBusConnection::ExportAdaptors) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fputs("entries_probe: cannot stand in for the panel on this bus\n", stderr);
        return 1;
    }

    bool owned = false;
    QDBusServiceWatcher nameWatcher(appID, bus, QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(&nameWatcher, &QDBusServiceWatcher::serviceRegistered, [&] { owned = true; });

    QProcess kestrune;
    kestrune.setProcessChannelMode(QProcess::ForwardedChannels);
    // Ends Kestrune on every way out, failures included.
    struct Stop {
        QProcess& process;
        ~Stop() {
            process.terminate();
            if (!process.waitForFinished(5000)) process.kill();
            process.waitForFinished(5000);
        }
    } stop{kestrune};
    QElapsedTimer started;
    started.start();
    kestrune.start(binary, QStringList());
    if (!waitFor([&] { return owned; }, 20000)) {
        std::fputs("entries_probe: Kestrune never owned its name\n", stderr);
        return 1;
    }
    std::printf("start_to_name_ms %.2f\n", since(started));
    if (!waitFor([&] { return !watcher.items.isEmpty(); }, 20000)) {
        std::fputs("entries_probe: the tray item never registered\n", stderr);
        return 1;
    }

    QString service = watcher.items.first();
    QString itemPath = QStringLiteral("/StatusNotifierItem");
    if (service.startsWith(QLatin1Char('/'))) {
        itemPath = service;
        service = watcher.sender;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QString menuPath = bus.call(get, QDBus::Block, 5000)
                                 .arguments()
                                 .value(0)
                                 .value<QDBusVariant>()
                                 .variant()
                                 .value<QDBusObjectPath>()
                                 .path();
    if (menuPath.isEmpty()) {
        std::fputs("entries_probe: the tray item has no menu\n", stderr);
        return 1;
    }

    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    std::vector<double> menus;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        QDBusMessage aboutToShow =
            QDBusMessage::createMethodCall(service, menuPath, dbusmenu, QStringLiteral("AboutToShow"));
        aboutToShow << 0;
        bus.call(aboutToShow, QDBus::Block, callTimeoutMs);
        QDBusMessage layout = QDBusMessage::createMethodCall(service, menuPath, dbusmenu, QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        if (bus.call(layout, QDBus::Block, callTimeoutMs).type() != QDBusMessage::ReplyMessage) {
            std::fputs("entries_probe: GetLayout failed\n", stderr);
            return 1;
        }
        menus.push_back(since(timer));
    }
    std::printf("tray_menu_ms %.2f\n", median(menus));

    QString objectPath = QLatin1Char('/') + appID;
    objectPath.replace(QLatin1Char('.'), QLatin1Char('/'));
    std::vector<double> activations;
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        QDBusMessage activate = QDBusMessage::createMethodCall(
            appID, objectPath, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
        activate << QVariantMap();
        if (bus.call(activate, QDBus::Block, callTimeoutMs).type() != QDBusMessage::ReplyMessage) {
            std::fputs("entries_probe: Activate failed\n", stderr);
            return 1;
        }
        const double ms = since(timer);
        if (i == 0) {
            std::printf("first_settings_ms %.2f\n", ms);
        } else {
            activations.push_back(ms);
        }
    }
    std::printf("activate_ms %.2f\n", median(activations));

    return 0;
}
