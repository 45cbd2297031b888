#include "RemoteCommand.h"

#include "BuildConfig.h"
#include "linux/launches/ProcessRef.h"
#include "linux/session/ActivationToken.h"
#include "linux/session/RemoteInstance.h"
#include "linux/session/SessionBusLoss.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>


#include <cstdio>
#include <memory>

namespace kestrune {

namespace {

constexpr int notRunningStatus = 3;  // as `systemctl is-active` for an inactive unit
// How long a Kestrune started here may take to claim its name.
constexpr int startTimeoutMs = 30000;

QString oneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed(); }

int fail(const QString& message) {
    std::fprintf(stderr, "kestrune: %s\n", qPrintable(oneLine(message)));
    return 1;
}

void print(const std::optional<InstanceStatus>& status, bool json) {
    const std::string line = json ? statusJson(status) : statusLine(status);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // A status bar reads a pipe: each line must reach it now, not when a buffer fills.
    std::fflush(stdout);
}

int showStatus(RemoteInstance& remote, bool json) {
    QString error;
    const auto status = remote.status(error);
    if (!error.isEmpty()) return fail(QStringLiteral("Kestrune did not tell its status: ") + error);
    print(status, json);
    return status ? 0 : notRunningStatus;
}

int followStatus(RemoteInstance& remote, const QDBusConnection& bus, bool json) {
    QString error;
    const auto status = remote.follow(
        error, [json](const InstanceStatus& changed) { print(changed, json); },
        [json] {
            print(std::nullopt, json);
            QCoreApplication::exit(notRunningStatus);
        });
    if (!error.isEmpty()) return fail(QStringLiteral("Kestrune did not tell its status: ") + error);
    print(status, json);
    if (!status) return notRunningStatus;
    SessionBusLoss busLoss(bus);
    QObject::connect(&busLoss, &SessionBusLoss::lost, [] {
        std::fputs("kestrune: the session bus has gone away\n", stderr);
        QCoreApplication::exit(1);
    });
    return QCoreApplication::exec();
}

// Starts Kestrune from this very program, as D-Bus activation would have from its service
// file, and waits until it holds its name. False, with `error` set, when it ends or hangs first.
bool startKestrune(RemoteInstance& remote, const CommandLine& commandLine, QString& error) {
    QEventLoop loop;
    remote.whenRegistered([&loop] { loop.exit(0); });

    QStringList arguments;
    for (const std::string& option : commandLine.qtOptions) arguments.append(QString::fromStdString(option));
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(arguments);
    // Its own session; nothing of this command's pipes, so that a reader of our output is
    // not kept waiting for the tray application to end. Its errors still show.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        error = QStringLiteral("could not start %1: %2").arg(process.program(), process.errorString());
        return false;
    }
    // Its end, should it come first, without polling: a pidfd turns readable when it exits.
    std::unique_ptr<QSocketNotifier> exitNotifier;
    const auto started = ProcessRef::open(static_cast<pid_t>(pid), 0);
    if (started) {
        exitNotifier = std::make_unique<QSocketNotifier>(started->fd(), QSocketNotifier::Read);
        QObject::connect(exitNotifier.get(), &QSocketNotifier::activated, &loop, [&loop] { loop.exit(1); });
    }
    QTimer::singleShot(startTimeoutMs, &loop, [&loop] { loop.exit(2); });
    const int outcome = loop.exec();
    exitNotifier.reset();
    if (outcome == 1) error = QStringLiteral("Kestrune ended before it could take the action");
    if (outcome == 2) error = QStringLiteral("Kestrune did not start within %1 s").arg(startTimeoutMs / 1000);
    return outcome == 0;
}

int runAction(RemoteInstance& remote, const CommandLine& commandLine) {
    const QString action = QString::fromStdString(commandLine.appAction);
    // A launcher's token travels with the action, so that a window it opens gets the focus.
    const QVariantMap platformData = ActivationToken::fromEnvironment().platformData();
    QString error;
    auto outcome = remote.callAction(action, platformData, error, true);
    if (outcome == RemoteInstance::CallOutcome::notRunning) {
        // The bus cannot start Kestrune (no service file installed): start it from here.
        QString startError;
        const bool started = startKestrune(remote, commandLine, startError);
        // Whoever holds the name now takes the action, also one that started meanwhile.
        outcome = remote.callAction(action, platformData, error, false);
        if (outcome == RemoteInstance::CallOutcome::notRunning) error = started ? QStringLiteral("Kestrune is not running") : startError;
    }
    if (outcome == RemoteInstance::CallOutcome::done) return 0;
    return fail(QStringLiteral("could not carry out %1: %2").arg(action, error));
}

}  // namespace

int runRemoteCommand(const CommandLine& commandLine, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Registered here first: QtDBus registers them from its own thread while it may already
    // hand this thread a signal carrying them, and Qt 6.4 then warns of "an invalid type"
    // on stderr, where a script would read it.
    qRegisterMetaType<QDBusMessage>();
    qRegisterMetaType<QDBusError>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const bool unset = qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
        return fail(QStringLiteral("cannot reach the session bus%1: %2")
                        .arg(unset ? QStringLiteral(" (DBUS_SESSION_BUS_ADDRESS is not set)") : QString(), bus.lastError().message()));
    }
    RemoteInstance remote(bus, QStringLiteral(KESTRUNE_APP_ID));
    if (commandLine.action == CommandLine::Action::status)
        return commandLine.follow ? followStatus(remote, bus, commandLine.json) : showStatus(remote, commandLine.json);
    return runAction(remote, commandLine);
}

}  // namespace kestrune
