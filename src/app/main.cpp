#include "AppDelegate.h"
#include "QtAlerts.h"
#include "linux/AutostartLoginItem.h"
#include "linux/DesktopLaunches.h"
#include "linux/FileUserDefaults.h"
#include "linux/LazyVersionFeed.h"
#include "linux/MprisPlayCommand.h"
#include "linux/QtBundle.h"
#include "linux/QtMainQueue.h"
#include "linux/RoutedWorkspace.h"
#include "linux/SingleInstance.h"
#include "linux/SystemdWorkspace.h"
#include "settings/SettingsWindowController.h"
#include "welcome/WelcomeWindowController.h"

#include "core/AppConstants.h"

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef KESTRUNE_APP_ID
#error "KESTRUNE_APP_ID must be defined by the build"
#endif

using namespace kestrune;

namespace {

constexpr const char* usage =
    "Usage: kestrune [OPTION]...\n"
    "Keeps Apple Music from taking over: when it starts, Kestrune closes it and opens\n"
    "your music player instead. Kestrune lives in the tray; starting it again while it\n"
    "runs opens its settings.\n"
    "\n"
    "  -h, --help       show this help and exit\n"
    "  -v, --version    show the version and exit\n"
    "\n"
    "Preferences: $XDG_CONFIG_HOME/kestrune/kestrune.conf\n";

// Answers --help and --version before Qt needs a display; nullopt means: start.
std::optional<int> handleOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "-v" || arg == "--version") {
            std::printf("kestrune %s\n", appVersion(QtBundle()).c_str());
            return 0;
        }
    }
    return std::nullopt;
}

class WelcomeAdapter final : public WelcomeWindow {
public:
    template <typename... Args>
    explicit WelcomeAdapter(Args&&... args) : controller_(std::forward<Args>(args)...) {}
    void show() override { controller_.show(); }

private:
    WelcomeWindowController controller_;
};

}  // namespace

int main(int argc, char** argv) {
    if (auto exitCode = handleOptions(argc, argv)) return *exitCode;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrune"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrune"));
    QApplication::setDesktopFileName(QStringLiteral(KESTRUNE_APP_ID));
    QApplication::setOrganizationName(QString());
    // A tray application: closing its last window leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList rest = QApplication::arguments().mid(1);
    if (!rest.isEmpty()) {
        std::fprintf(stderr, "kestrune: unknown argument '%s'\nTry 'kestrune --help' for more information.\n",
                     qPrintable(rest.first()));
        return 2;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    AppDelegate* delegate = nullptr;
    SingleInstance instance(bus, QStringLiteral(KESTRUNE_APP_ID), [&delegate] {
        if (delegate) delegate->applicationShouldHandleReopen();
    });
    switch (instance.claim()) {
        case SingleInstance::Outcome::activated: return 0;
        case SingleInstance::Outcome::notAnswering:
            std::fputs("kestrune: another Kestrune is running but does not answer; not starting a second one\n", stderr);
            return 1;
        case SingleInstance::Outcome::noBus:
            std::fputs("kestrune: no session bus; running without launch detection or single-instance check\n", stderr);
            break;
        case SingleInstance::Outcome::failed:
            std::fputs("kestrune: could not register on the session bus; running anyway\n", stderr);
            break;
        case SingleInstance::Outcome::primary: break;
    }

    QtMainQueue queue(&app);
    SteadyClock clock;
    SystemdWorkspace desktop(bus);
    DesktopLaunches launches(desktop);
    RoutedWorkspace workspace(desktop, launches.monitor());
    MprisPlayCommand play(bus);
    FileUserDefaults defaults;
    QtBundle bundle;
    QtAlerts alerts;
    LazyVersionFeed feed(QUrl(QString::fromUtf8(versionFeedURL().data(), static_cast<qsizetype>(versionFeedURL().size()))),
                         LazyVersionFeed::modulePaths(QApplication::applicationDirPath()));
    AutostartLoginItem loginItem(QApplication::applicationFilePath(), AutostartLoginItem::defaultConfigHome());

    WindowFactories windows{
        [&]() -> std::unique_ptr<SettingsPresenter> {
            auto controller = std::make_unique<SettingsWindowController>(workspace, defaults, bundle, loginItem);
            controller->setLaunchesWatched([&launches] { return launches.watching(); });
            return controller;
        },
        [&](std::function<void()> onClose) -> std::unique_ptr<WelcomeWindow> {
            return std::make_unique<WelcomeAdapter>(workspace, defaults, bundle, loginItem, std::move(onClose));
        },
    };
    AppDelegate appDelegate({workspace, defaults, queue, clock, play, alerts, bundle, feed}, std::move(windows));
    appDelegate.setLaunchesWatched([&launches] { return launches.watching(); });
    delegate = &appDelegate;
    queue.async([&appDelegate] { appDelegate.applicationDidFinishLaunching(); });
    const int result = QApplication::exec();
    delegate = nullptr;
    return result;
}
