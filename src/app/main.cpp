#include "AppDelegate.h"
#include "BuildConfig.h"
#include "CommandLine.h"
#include "DisplayGuard.h"
#include "QtAlerts.h"
#include "QtTranslations.h"
#include "RemoteCommand.h"
#include "WindowIcon.h"
#include "common/Accessibility.h"
#include "linux/session/ActivationToken.h"
#include "linux/session/AutostartLoginItem.h"
#include "linux/tray/DesktopTrayPresence.h"
#include "linux/launches/DesktopLaunches.h"
#include "linux/preferences/FileUserDefaults.h"
#include "linux/updates/LazyVersionFeed.h"
#include "linux/applications/MprisPlayCommand.h"
#include "linux/common/QtBundle.h"
#include "linux/common/QtMainQueue.h"
#include "linux/common/StderrLog.h"
#include "linux/session/SessionBusLoss.h"
#include "linux/session/SingleInstance.h"
#include "linux/applications/DesktopEntryIndex.h"
#include "linux/applications/DesktopLauncher.h"
#include "linux/systemd/SystemdUnits.h"
#include "linux/windows/LazyWindowCloser.h"
#include "settings/SettingsWindowController.h"
#include "tray/PanelColours.h"
#include "welcome/WelcomeWindowController.h"

#include "core/AppConstants.h"

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>

#include <cstdio>
#include <optional>

using namespace kestrune;

namespace {

constexpr const char* usage =
    "Usage: kestrune [OPTION]...\n"
    "Keeps Apple Music from taking over: when it starts, Kestrune closes it and opens\n"
    "your music player instead. Kestrune lives in the tray; starting it again while it\n"
    "runs opens its settings.\n"
    "\n"
    "Ask the running Kestrune, starting it first when none runs:\n"
    "      --toggle             turn redirection off when on, on when off\n"
    "      --on, --off          turn redirection on, or off\n"
    "      --settings           open the settings window\n"
    "      --check-for-updates  check for a newer version\n"
    "Tell how Kestrune stands, without ever starting it:\n"
    "      --status             print one line: redirection on or off, the player\n"
    "                           that would open (or none available), whether\n"
    "                           launches are watched; \"not running\" and exit\n"
    "                           status 3 without Kestrune\n"
    "      --json               with --status: print the same as one line of JSON\n"
    "      --follow             with --status: print a new line at each change, until\n"
    "                           Kestrune quits\n"
    "\n"
    "  -h, --help               show this help and exit\n"
    "  -v, --version            show the version and exit\n"
    "Qt's own options, such as -platform NAME or -reverse, are accepted too.\n"
    "\n"
    "Exit status: 0 on success, 1 on an error (such as no session bus), 2 for an\n"
    "unknown argument, 3 when --status finds Kestrune not running.\n"
    "Preferences: $XDG_CONFIG_HOME/kestrune/kestrune.conf\n";

int rejectArgument(const char* argument) {
    std::fprintf(stderr, "kestrune: unknown argument '%s'\nTry 'kestrune --help' for more information.\n", argument);
    return 2;
}

// --help, --version, usage errors and what is asked of a running Kestrune are answered
// before the tray application starts, so they need no display; nullopt means: start.
std::optional<int> answerCommandLine(const CommandLine& commandLine, int argc, char** argv) {
    switch (commandLine.action) {
        case CommandLine::Action::help: std::fputs(usage, stdout); return 0;
        case CommandLine::Action::version: std::printf("kestrune %s\n", appVersion(QtBundle()).c_str()); return 0;
        case CommandLine::Action::usageError:
            if (commandLine.conflict.empty()) return rejectArgument(commandLine.offending.c_str());
            std::fprintf(stderr, "kestrune: %s %s\nTry 'kestrune --help' for more information.\n", commandLine.offending.c_str(),
                         commandLine.conflict.c_str());
            return 2;
        case CommandLine::Action::remote:
        case CommandLine::Action::status: return runRemoteCommand(commandLine, argc, argv);
        case CommandLine::Action::run: break;
    }
    if (auto missing = missingDisplay(commandLine)) {
        std::fprintf(stderr, "kestrune: %s\n", missing->c_str());
        return 1;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (auto exitCode = answerCommandLine(commandLine, argc, argv)) return *exitCode;
    const ActivationToken ownToken = ActivationToken::fromEnvironment();

    DisplayGuard displayGuard;
    QApplication app(argc, argv);
    displayGuard.disarm();
    Accessibility::install();
    // Before any window: a standard button takes its text when it is made.
    const QtTranslations qtTranslations;
    // The tray item's title.
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    // Appended by Qt to every window's title as task bars and window lists show it ("General —
    // Kestrune"), unless the title already ends with it ("About Kestrune"); what the window
    // itself and screen readers call it stays the title alone.
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrune"));
    QApplication::setDesktopFileName(QStringLiteral(KESTRUNE_APP_ID));
    QApplication::setOrganizationName(QString());
    // A tray application: closing its last window leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);

    // Whatever Qt left over was not one of its options after all.
    const QStringList rest = QApplication::arguments().mid(1);
    if (!rest.isEmpty()) return rejectArgument(qPrintable(rest.first()));

    QDBusConnection bus = QDBusConnection::sessionBus();
    AppDelegate* delegate = nullptr;
    SingleInstance instance(bus, QStringLiteral(KESTRUNE_APP_ID), [&delegate](const QVariantMap& platformData) {
        if (!delegate) return;
        // Spent by the settings window as it comes forward.
        ActivationToken::fromPlatformData(platformData).adopt(QGuiApplication::platformName());
        delegate->applicationShouldHandleReopen();
    });
    switch (instance.claim(ownToken.platformData())) {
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
    const WindowIcon windowIcon(QStringLiteral(KESTRUNE_APP_ID), QStringLiteral(":/icons/app.svg"));

    // Without the session bus there are no launches to see and no name to hold: a later
    // start would run beside this one. The session is ending, so end with it.
    std::optional<SessionBusLoss> busLoss;
    if (bus.isConnected()) {
        busLoss.emplace(bus);
        QObject::connect(&*busLoss, &SessionBusLoss::lost, &app, [] {
            std::fputs("kestrune: the session bus has gone away; quitting\n", stderr);
            QCoreApplication::exit(0);
        });
    }

    QtMainQueue queue(&app);
    // Once: the session's window system does not change while it runs.
    const SessionFacts session = SessionFacts::fromEnvironment();
    const QStringList windowModule = LazyWindowCloser::modulePaths(QApplication::applicationDirPath());
    LazyWindowCloser windows(session, windowModule);
    StderrLog log;
    SteadyClock clock;
    SystemdUnits units(bus);
    DesktopEntryIndex applications;
    DesktopLaunches launches(units, applications, session, windowModule);
    MprisPlayCommand play(bus);
    DesktopLauncher launcher(units, play);
    FileUserDefaults defaults;
    QtBundle bundle;
    QtAlerts alerts;
    LazyVersionFeed feed(QUrl(QString::fromUtf8(versionFeedURL().data(), static_cast<qsizetype>(versionFeedURL().size()))),
                         LazyVersionFeed::modulePaths(QApplication::applicationDirPath()));
    DesktopTrayPresence tray(bus);
    AutostartLoginItem loginItem(QApplication::applicationFilePath(), AutostartLoginItem::defaultConfigHome());

    SettingsWindowController settings(applications, launcher, defaults, bundle, loginItem, tray, launches.monitor(),
                                      windows);

    const Platform platform{.launches = launches.monitor(),
                            .applications = applications,
                            .launcher = launcher,
                            .defaults = defaults,
                            .queue = queue,
                            .clock = clock,
                            .play = play,
                            .alerts = alerts,
                            .bundle = bundle,
                            .settings = settings,
                            .versionFeed = feed,
                            .windows = windows,
                            .windowLaunches = launches.windowLaunches(),
                            .log = log};
    AppDelegate appDelegate(platform,
                            [&](std::function<void()> onClose) -> std::unique_ptr<WelcomeWindow> {
                                return std::make_unique<WelcomeWindowController>(applications, defaults, bundle, loginItem,
                                                                                 tray, std::move(onClose));
                            });
    appDelegate.setTrayBus(bus);
    appDelegate.setPanelTextColour(panelTextColour(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QGuiApplication::palette()));
    delegate = &appDelegate;
    // Named actions and the status for other programs (desktop actions, scripts, status bars).
    instance.setActionHandler([&appDelegate](AppAction action, const QVariantMap& platformData) {
        ActivationToken::fromPlatformData(platformData).adopt(QGuiApplication::platformName());
        appDelegate.perform(action);
    });
    appDelegate.setStatusObserver([&instance](const InstanceStatus& status) { instance.setStatus(status); });
    queue.async([&appDelegate] { appDelegate.applicationDidFinishLaunching(); });
    const int result = QApplication::exec();
    instance.setActionHandler({});
    delegate = nullptr;
    return result;
}
