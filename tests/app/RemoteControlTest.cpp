#include "BuildConfig.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <signal.h>

namespace {

const QString appID = QStringLiteral(KESTRUNE_APP_ID);
const QString appPath = QStringLiteral("/") + QString(appID).replace(QLatin1Char('.'), QLatin1Char('/'));

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// A session of our own for Kestrune and the programs that drive it: a private bus, a config
// folder past the welcome window, and a data folder with Spotify installed and Kestrune's
// desktop entry as the build made it (pointing at the built binary).
class RemoteControlTest : public testing::Test {
protected:
    QTemporaryDir home;
    std::unique_ptr<PrivateBus> bus;
    QDBusConnection observer{QString()};
    std::vector<std::unique_ptr<QProcess>> instances;

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        write(QStringLiteral("config/kestrune/kestrune.conf"), "loginItemAsked=true\n");
        write(QStringLiteral("data/applications/com.spotify.client.desktop"),
              "[Desktop Entry]\nType=Application\nName=Spotify\nExec=true\n");
        QFile templateFile(QStringLiteral(KESTRUNE_SOURCE_DIR "/data/app.desktop.in"));
        ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
        QByteArray entry = templateFile.readAll();
        entry.replace("@KESTRUNE_INSTALLED_BINARY@", KESTRUNE_BINARY).replace("@KESTRUNE_APP_ID@", appID.toUtf8());
        write(QStringLiteral("data/applications/") + appID + QStringLiteral(".desktop"), entry);
        startBus(false);
    }

    void TearDown() override {
        for (auto& instance : instances) {
            instance->terminate();
            instance->waitForFinished(5000);
        }
        // One that a command or the bus started is not our child: end it by its name's owner.
        if (observer.isConnected()) {
            const uint pid = observer.interface()->servicePid(appID).value();
            if (pid) ::kill(static_cast<pid_t>(pid), SIGTERM);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !observer.interface()->isServiceRegistered(appID).value(); }, 5000));
        }
    }

    void write(const QString& relative, const QByteArray& content) {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QString desktopEntry() const { return home.filePath(QStringLiteral("data/applications/") + appID + QStringLiteral(".desktop")); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        if (bus) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
        return env;
    }

    // With `activatable`, the bus starts Kestrune by D-Bus activation, from a service file
    // like the installed one.
    void startBus(bool activatable) {
        if (activatable) {
            write(QStringLiteral("data/dbus-1/services/") + appID + QStringLiteral(".service"),
                  "[D-BUS Service]\nName=" + appID.toUtf8() + "\nExec=" KESTRUNE_BINARY "\n");
        }
        observer = QDBusConnection(QString());
        bus.reset();
        bus = std::make_unique<PrivateBus>(environment());
        ASSERT_TRUE(bus->ok());
        observer = QDBusConnection::connectToBus(bus->address(), QStringLiteral("remote-observer-%1").arg(reinterpret_cast<quintptr>(this)));
        ASSERT_TRUE(observer.isConnected());
    }

    Ran run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        Ran ran;
        if (!process.waitForStarted(5000) || !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
            process.kill();
            process.waitForFinished();
            ran.err = QStringLiteral("did not finish");
            return ran;
        }
        ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ran.out = QString::fromUtf8(process.readAllStandardOutput());
        ran.err = QString::fromUtf8(process.readAllStandardError());
        return ran;
    }
    Ran run(const QString& program, const QStringList& arguments) { return run(program, arguments, environment()); }
    Ran kestrune(const QStringList& arguments) { return run(QStringLiteral(KESTRUNE_BINARY), arguments); }

    bool registered() { return observer.interface()->isServiceRegistered(appID).value(); }

    QProcess& startKestrune() {
        instances.push_back(std::make_unique<QProcess>());
        QProcess& process = *instances.back();
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KESTRUNE_BINARY), QStringList());
        EXPECT_TRUE(process.waitForStarted(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return registered(); }, 20000));
        return process;
    }

    // What the preference file says, what the tray menu's toggle shows, and what the status says.
    QString preference() {
        QFile file(home.filePath(QStringLiteral("config/kestrune/kestrune.conf")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const auto match = QRegularExpression(QStringLiteral("^active=(\\w+)$"), QRegularExpression::MultilineOption)
                               .match(QString::fromUtf8(file.readAll()));
        return match.captured(1);
    }
    QString trayToggle() {
        const QString owner = observer.interface()->serviceOwner(appID).value();
        const Ran layout = run(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"), owner,
                                                         QStringLiteral("-o"), QStringLiteral("/StatusNotifierMenu"), QStringLiteral("-m"),
                                                         QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("--"),
                                                         QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("[]")});
        const auto match = QRegularExpression(QStringLiteral("'label': <'Redirect Apple Music'>, 'toggle-state': <(\\d)>")).match(layout.out);
        return match.hasMatch() ? (match.captured(1) == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false"))
                                : QStringLiteral("no toggle in: ") + layout.out + layout.err;
    }
    // A boolean property of the status, "true" or "false", as the JSON writes it.
    QString statusFlag(const QString& property) {
        return run(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"), appID, QStringLiteral("-o"),
                                             appPath, QStringLiteral("-m"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                             appID + QStringLiteral(".Status"), property})
                       .out.contains(QLatin1String("true"))
                   ? QStringLiteral("true")
                   : QStringLiteral("false");
    }
    QString launchesWatched() { return statusFlag(QStringLiteral("LaunchesWatched")); }
    QString unitsWatched() { return statusFlag(QStringLiteral("UnitsWatched")); }
    // How the status line says it, from the two flags and whether some client is caught.
    static QString watchedWords(const QString& launches, const QString& units, bool someCaught) {
        if (launches == QLatin1String("true"))
            return units == QLatin1String("true") ? QStringLiteral("watched") : QStringLiteral("watched by program only");
        return someCaught ? QStringLiteral("partly watched") : QStringLiteral("not watched");
    }
    // The redirection as the preference file, the tray menu and --status all tell it, once they agree.
    bool redirectionIs(bool on) {
        const QString expected = on ? QStringLiteral("true") : QStringLiteral("false");
        return QTest::qWaitFor([&] { return preference() == expected; }, 10000) && trayToggle() == expected &&
               kestrune({QStringLiteral("--status")}).out.startsWith(on ? QLatin1String("redirection on;") : QLatin1String("redirection off;"));
    }
    QStringList gdbusCall(const QString& method, const QStringList& arguments) {
        return QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"), appID, QStringLiteral("-o"), appPath,
                           QStringLiteral("-m"), method} + arguments;
    }
};

TEST_F(RemoteControlTest, ActionsFromGLibsToolsChangeThePreferenceTheTrayFollows) {
    QProcess& instance = startKestrune();
    struct Case {
        QString program;
        QStringList arguments;
        bool redirection;
    };
    const std::vector<Case> cases{
        {QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QStringLiteral("toggle-redirection")}, false},
        {QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QStringLiteral("redirection-on")}, true},
        {QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QStringLiteral("redirection-off")}, false},
        {QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.freedesktop.Application.ActivateAction"),
                                            {QStringLiteral("redirection-on"), QStringLiteral("[]"), QStringLiteral("{}")}), true},
        {QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.gtk.Actions.Activate"),
                                            {QStringLiteral("toggle-redirection"), QStringLiteral("[]"), QStringLiteral("{}")}), false},
        {QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.gtk.Actions.Activate"),
                                            {QStringLiteral("redirection-on"), QStringLiteral("[]"), QStringLiteral("{}")}), true},
        {QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.freedesktop.Application.ActivateAction"),
                                            {QStringLiteral("redirection-off"), QStringLiteral("[]"), QStringLiteral("{}")}), false},
    };
    for (const Case& c : cases) {
        const Ran ran = run(c.program, c.arguments);
        EXPECT_EQ(ran.exitCode, 0) << qPrintable(c.arguments.join(u' ') + ran.err);
        EXPECT_TRUE(redirectionIs(c.redirection)) << qPrintable(c.arguments.join(u' '));
    }

    // The windows open without error; the group describes itself as GLib's readers expect.
    for (const char* action : {"settings", "about"}) {
        const Ran ran = run(QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QString::fromLatin1(action)});
        EXPECT_EQ(ran.exitCode, 0) << action << qPrintable(ran.err);
    }
    EXPECT_EQ(run(QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.gtk.Actions.List"), {})).out,
              QStringLiteral("(['settings', 'toggle-redirection', 'redirection-on', 'redirection-off', 'check-for-updates', 'about', "
                             "'quit'],)\n"));
    EXPECT_EQ(run(QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.gtk.Actions.Describe"), {QStringLiteral("quit")})).out,
              QStringLiteral("((true, signature '', @av []),)\n"));
    EXPECT_TRUE(run(QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.gtk.Actions.DescribeAll"), {}))
                    .out.startsWith(QLatin1String("({'about': (true, signature '', @av []), 'check-for-updates': (true, '', []),")));

    // Names it does not know, parameters and states are errors, and change nothing.
    struct Refused {
        QString program;
        QStringList arguments;
        QString error;
    };
    const std::vector<Refused> refused{
        {QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QStringLiteral("toggle")}, QStringLiteral("No action named 'toggle'")},
        {QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QStringLiteral("redirection-on"), QStringLiteral("true")},
         QStringLiteral("takes no parameter")},
        {QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.gtk.Actions.Describe"), {QStringLiteral("nope")}), QStringLiteral("No action named 'nope'")},
        {QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.gtk.Actions.SetState"), {QStringLiteral("quit"), QStringLiteral("<true>"), QStringLiteral("{}")}),
         QStringLiteral("has no state")},
    };
    for (const Refused& r : refused) {
        const Ran ran = run(r.program, r.arguments);
        EXPECT_NE(ran.exitCode, 0) << qPrintable(r.arguments.join(u' '));
        EXPECT_TRUE(ran.err.contains(r.error)) << qPrintable(ran.err);
    }
    EXPECT_EQ(preference(), QStringLiteral("false"));

    EXPECT_EQ(run(QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QStringLiteral("quit")}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return instance.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(instance.exitCode(), 0);
}

TEST_F(RemoteControlTest, StatusWithAndWithoutKestruneAndWithoutABus) {
    struct Case {
        QStringList arguments;
        QString out;
        int exitCode;
    };
    const std::vector<Case> stopped{
        {{QStringLiteral("--status")}, QStringLiteral("not running\n"), 3},
        {{QStringLiteral("--status"), QStringLiteral("--json")}, QStringLiteral("{\"running\":false}\n"), 3},
        {{QStringLiteral("--json"), QStringLiteral("--status"), QStringLiteral("--follow")}, QStringLiteral("{\"running\":false}\n"), 3},
    };
    for (const Case& c : stopped) {
        const Ran ran = kestrune(c.arguments);
        EXPECT_EQ(ran.out, c.out) << qPrintable(c.arguments.join(u' '));
        EXPECT_EQ(ran.exitCode, c.exitCode) << qPrintable(c.arguments.join(u' '));
        EXPECT_EQ(ran.err, QString());
    }
    EXPECT_FALSE(registered()) << "--status never starts Kestrune";

    // Cider installed as its deb installs itself: the status lists it, in the words scripts read,
    // over the bus as GLib's tools see it and in --json. How it is caught depends on this machine.
    const QString cider = home.filePath(QStringLiteral("opt/Cider/cider"));
    write(QStringLiteral("opt/Cider/cider"), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(cider, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    write(QStringLiteral("data/applications/cider.desktop"), "[Desktop Entry]\nType=Application\nName=Cider\nExec=" + cider.toUtf8() + " %U\n");
    startKestrune();
    const QString watched = launchesWatched();
    const QString units = unitsWatched();
    ASSERT_EQ(kestrune({QStringLiteral("--off")}).exitCode, 0);
    const Ran property =
        run(QStringLiteral("gdbus"), gdbusCall(QStringLiteral("org.freedesktop.DBus.Properties.Get"), {appID + QStringLiteral(".Status"), QStringLiteral("AppleMusic")}));
    const auto listed = QRegularExpression(QStringLiteral(R"(^\(<\[\('cider', 'Cider', 'package', '(always|desktop-launches|never)'\)\]>,\)$)"))
                            .match(property.out.trimmed());
    ASSERT_TRUE(listed.hasMatch()) << qPrintable(property.out + property.err);
    const QString caught = listed.captured(1);
    const std::vector<Case> running{
        {{QStringLiteral("--status")},
         QStringLiteral("redirection off; player Spotify; launches ") + watchedWords(watched, units, caught != QLatin1String("never")) +
             QStringLiteral("\n"),
         0},
        {{QStringLiteral("--status"), QStringLiteral("--json")},
         QStringLiteral("{\"running\":true,\"redirection\":false,\"player\":\"Spotify\",\"launches_watched\":") + watched +
             QStringLiteral(",\"units_watched\":") + units + QStringLiteral(",\"apple_music\":[{\"id\":\"cider\",\"name\":\"Cider\",\"packaging\":\"package\",\"caught\":\"") + caught +
             QStringLiteral("\"}]}\n"),
         0},
    };
    for (const Case& c : running) {
        const Ran ran = kestrune(c.arguments);
        EXPECT_EQ(ran.out, c.out) << qPrintable(c.arguments.join(u' '));
        EXPECT_EQ(ran.exitCode, c.exitCode) << qPrintable(c.arguments.join(u' '));
    }

    // A bus that cannot be reached: one line on stderr, status 1, for each kind of command.
    QProcessEnvironment nowhere = environment();
    nowhere.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    for (const QStringList& arguments : {QStringList{QStringLiteral("--status")}, QStringList{QStringLiteral("--toggle")}}) {
        const Ran ran = run(QStringLiteral(KESTRUNE_BINARY), arguments, nowhere);
        EXPECT_EQ(ran.exitCode, 1);
        EXPECT_EQ(ran.out, QString());
        EXPECT_TRUE(ran.err.startsWith(QLatin1String("kestrune: cannot reach the session bus: "))) << qPrintable(ran.err);
        EXPECT_EQ(ran.err.count(u'\n'), 1) << qPrintable(ran.err);
    }
}

TEST_F(RemoteControlTest, FollowPrintsOneLinePerChangeAndNothingInBetweenUntilKestruneQuits) {
    startKestrune();
    const QString watched = launchesWatched();
    const QString units = unitsWatched();
    const auto json = [&](bool on) {
        return QStringLiteral("{\"running\":true,\"redirection\":%1,\"player\":\"Spotify\",\"launches_watched\":%2,\"units_watched\":%3,"
                              "\"apple_music\":[]}")
            .arg(on ? QStringLiteral("true") : QStringLiteral("false"), watched, units);
    };
    QProcess follow;
    follow.setProcessEnvironment(environment());
    follow.start(QStringLiteral(KESTRUNE_BINARY), {QStringLiteral("--status"), QStringLiteral("--follow"), QStringLiteral("--json")});
    ASSERT_TRUE(follow.waitForStarted(5000));
    const auto nextLine = [&] {
        if (!follow.canReadLine() && !QTest::qWaitFor([&] { return follow.canReadLine(); }, 10000)) return QString();
        return QString::fromUtf8(follow.readLine()).trimmed();
    };
    EXPECT_EQ(nextLine(), json(true));

    struct Change {
        const char* option;
        bool redirection;
    };
    for (const Change change : {Change{"--off", false}, Change{"--on", true}, Change{"--toggle", false}}) {
        ASSERT_EQ(kestrune({QString::fromLatin1(change.option)}).exitCode, 0);
        EXPECT_EQ(nextLine(), json(change.redirection)) << change.option;
        // Nothing while nothing changes: not for a reader, nor for the same value written again.
        ASSERT_EQ(kestrune({QStringLiteral("--status")}).exitCode, 0);
        ASSERT_EQ(kestrune({change.redirection ? QStringLiteral("--on") : QStringLiteral("--off")}).exitCode, 0);
        QTest::qWait(500);
        EXPECT_EQ(follow.bytesAvailable(), 0) << follow.peek(200).toStdString();
    }

    // Cider installed while followed: the list reaches the reader through the bus's change
    // signal, in a line of its own (another may follow as its program comes to be watched).
    const QString cider = home.filePath(QStringLiteral("opt/Cider/cider"));
    write(QStringLiteral("opt/Cider/cider"), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(cider, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    write(QStringLiteral("data/applications/cider.desktop"), "[Desktop Entry]\nType=Application\nName=Cider\nExec=" + cider.toUtf8() + " %U\n");
    const QRegularExpression listed(QStringLiteral(R"re(^\{"running":true,"redirection":false,"player":"Spotify","launches_watched":(true|false),"units_watched":(true|false),)re"
                                                   R"re("apple_music":\[\{"id":"cider","name":"Cider","packaging":"package","caught":"(always|desktop-launches|never)"\}\]\}$)re"));
    const QString withCider = nextLine();
    EXPECT_TRUE(listed.match(withCider).hasMatch()) << qPrintable(withCider);
    QTest::qWait(1000);
    while (follow.canReadLine()) {
        const QString line = nextLine();
        EXPECT_TRUE(listed.match(line).hasMatch()) << qPrintable(line);
    }

    ASSERT_EQ(run(QStringLiteral("gapplication"), {QStringLiteral("action"), appID, QStringLiteral("quit")}).exitCode, 0);
    EXPECT_EQ(nextLine(), QStringLiteral("{\"running\":false}"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return follow.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(follow.exitCode(), 3);
}

TEST_F(RemoteControlTest, AnActionStartsKestruneWhenNoneRunsAndReturnsOnceItIsDone) {
    // Without a service file this program starts Kestrune itself; with one, the bus does.
    for (const bool activatable : {false, true}) {
        if (activatable) {
            QDBusConnection::disconnectFromBus(observer.name());
            TearDown();
            startBus(true);
        }
        ASSERT_FALSE(registered());
        const Ran ran = kestrune({QStringLiteral("--off")});
        EXPECT_EQ(ran.exitCode, 0) << qPrintable(ran.err);
        EXPECT_EQ(ran.out, QString());
        EXPECT_TRUE(registered()) << "activatable " << activatable;
        // Done before the command returned: the preference is written already.
        EXPECT_EQ(preference(), QStringLiteral("false"));
        EXPECT_TRUE(redirectionIs(false));
        ASSERT_EQ(kestrune({QStringLiteral("--on")}).exitCode, 0);
        EXPECT_EQ(preference(), QStringLiteral("true"));
    }
}

TEST_F(RemoteControlTest, DesktopActionsAreValidAndEachRunsItsAction) {
    const Ran validated = run(QStringLiteral("desktop-file-validate"), {desktopEntry()});
    EXPECT_EQ(validated.exitCode, 0) << qPrintable(validated.out + validated.err);
    EXPECT_EQ(run(QStringLiteral("gapplication"), {QStringLiteral("list-actions"), appID}).out,
              QStringLiteral("settings\nredirection-off\nredirection-on\ncheck-for-updates\n"));

    // As shells start them (D-Bus activation of the action), and as launchers that run the
    // action's Exec line do: both reach the running Kestrune.
    startKestrune();
    for (const bool exec : {false, true}) {
        for (const auto& [action, on] : {std::pair{"redirection-off", false}, std::pair{"redirection-on", true}}) {
            QStringList arguments{desktopEntry(), QString::fromLatin1(action)};
            if (exec) arguments.append(QStringLiteral("--no-dbus"));
            const Ran ran = run(QStringLiteral(LAUNCH_DESKTOP_ACTION), arguments);
            EXPECT_EQ(ran.exitCode, 0) << qPrintable(ran.err);
            EXPECT_TRUE(redirectionIs(on)) << action << (exec ? " by Exec" : " by D-Bus");
        }
    }
    // The settings come forward the same way; the window itself is the settings tests' business.
    EXPECT_EQ(run(QStringLiteral(LAUNCH_DESKTOP_ACTION), {desktopEntry(), QStringLiteral("settings")}).exitCode, 0);
    EXPECT_EQ(kestrune({QStringLiteral("--settings")}).exitCode, 0);
}

}  // namespace
