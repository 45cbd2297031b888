/*
 * Checks parseCommandLine() against tables of arguments, then runs the built binary as a child
 * process to see its exit code and error output. parse() puts a program name in front of the
 * arguments, and each row states the expected action together with the argument blamed or the app
 * action requested. The last test builds the child's environment itself, so the outcome does not
 * depend on the display or session bus of the machine.
 */
#include "CommandLine.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

using Action = CommandLine::Action;

// Takes the vector by value so that the program name can be inserted as argv[0]. No null pointer
// follows the last argument, so the parser has to stop at argc.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kestrune");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, QtOptionsPassAndEverythingElseIsAUsageError) {
    struct Case {
        std::vector<const char*> args;
        Action action;
        const char* offending;
    };
    // -style is accepted with its value joined or separate, -platform only with a separate one. In
    // the last row the unknown argument wins over the --help after it.
    const std::vector<Case> cases{
        {{}, Action::run, ""},
        {{"--help"}, Action::help, ""},
        {{"-v"}, Action::version, ""},
        {{"-platform", "offscreen"}, Action::run, ""},
        {{"--platform", "wayland", "-reverse", "-style=fusion", "-style", "fusion"}, Action::run, ""},
        {{"--bogus"}, Action::usageError, "--bogus"},
        {{"somefile"}, Action::usageError, "somefile"},
        {{"-platform"}, Action::usageError, "-platform"},                // its value is missing
        {{"-platform=offscreen"}, Action::usageError, "-platform=offscreen"},  // Qt would not take it
        {{"-reverse", "--bogus", "--help"}, Action::usageError, "--bogus"},
    };
    for (const Case& c : cases) {
        const CommandLine result = parse(c.args);
        // front() on an empty vector is undefined, and the first row has no arguments.
        EXPECT_EQ(result.action, c.action) << (c.args.empty() ? "(none)" : c.args.front());
        EXPECT_EQ(result.offending, c.offending);
    }
    EXPECT_TRUE(parse({"-platform", "offscreen"}).platformChosen);
    EXPECT_FALSE(parse({"-reverse"}).platformChosen);
}

TEST(CommandLineTest, OneThingAskedOfTheRunningKestruneAndStatusShapesOnlyWithStatus) {
    struct Case {
        std::vector<const char*> args;
        Action action;
        const char* appAction;  // for remote; the offending argument for a usage error
        bool json = false;
        bool follow = false;
    };
    // --json and --follow need --status but may stand on either side of it. Of two competing
    // requests the second is blamed: "--on --off" reports "--off". A --help after a valid request
    // wins over it.
    const std::vector<Case> cases{
        {{"--toggle"}, Action::remote, "toggle-redirection"},
        {{"--on"}, Action::remote, "redirection-on"},
        {{"--off"}, Action::remote, "redirection-off"},
        {{"--settings"}, Action::remote, "settings"},
        {{"--check-for-updates"}, Action::remote, "check-for-updates"},
        {{"--status"}, Action::status, ""},
        {{"--follow", "--status", "--json"}, Action::status, "", true, true},
        {{"--on", "--off"}, Action::usageError, "--off"},
        {{"--status", "--toggle"}, Action::usageError, "--toggle"},
        {{"--json"}, Action::usageError, "--json"},
        {{"--off", "--follow"}, Action::usageError, "--follow"},
        {{"--on", "--help"}, Action::help, ""},
    };
    for (const Case& c : cases) {
        const CommandLine result = parse(c.args);
        const std::string where = c.args.front();
        EXPECT_EQ(result.action, c.action) << where;
        // The third column serves two purposes: "--on" compares "redirection-on" with appAction,
        // while "--on --off" compares "--off" with offending.
        EXPECT_EQ(c.action == Action::usageError ? result.offending : result.appAction, c.appAction) << where;
        EXPECT_EQ(result.json, c.json) << where;
        EXPECT_EQ(result.follow, c.follow) << where;
        // A known option in the wrong company says so, rather than "unknown argument".
        EXPECT_EQ(result.conflict.empty(), c.action != Action::usageError) << where;
    }
    // Qt's options travel on to a Kestrune started for the action.
    EXPECT_EQ(parse({"-platform", "offscreen", "--off", "-reverse"}).qtOptions,
              (std::vector<std::string>{"-platform", "offscreen", "-reverse"}));
}

// The real binary, where no display is and where the display is gone: one line, the
// right status, and never Qt's abort.
TEST(CommandLineTest, TheBinaryRejectsBadArgumentsAndMissingDisplaysWithoutAborting) {
    // An empty directory for configuration and runtime files keeps the child away from those of
    // the user running the tests.
    QTemporaryDir home;
    struct Case {
        QStringList args;
        QString display;  // empty: unset
        int exitCode;
        QString mentions;
    };
    // Exit code 2 stands for bad arguments and 1 for a missing display. The second row has both
    // troubles, and the argument is the one reported.
    const std::vector<Case> cases{
        {{QStringLiteral("--bogus")}, {}, 2, QStringLiteral("--bogus")},
        {{QStringLiteral("--bogus")}, QStringLiteral(":4242"), 2, QStringLiteral("--bogus")},
        {{}, {}, 1, QStringLiteral("display")},
        {{}, QStringLiteral(":4242"), 1, QStringLiteral("display")},  // no X server there
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child would inherit these. QT_QPA_PLATFORM matters most: AppTestMain.cpp sets it to
        // offscreen if it is unset, and with that no display would be needed.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        if (!c.display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), c.display);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        QProcess kestrune;
        kestrune.setProcessEnvironment(env);
        kestrune.start(QStringLiteral(KESTRUNE_BINARY), c.args);
        // False after 20 seconds or if the binary did not start; there would be no exit code to
        // compare.
        ASSERT_TRUE(kestrune.waitForFinished(20000));
        const QString where = c.args.join(QLatin1Char(' ')) + QStringLiteral(" DISPLAY=") + c.display;
        // An abort ends the process by a signal, which QProcess reports as CrashExit.
        EXPECT_EQ(kestrune.exitStatus(), QProcess::NormalExit) << where.toStdString();
        EXPECT_EQ(kestrune.exitCode(), c.exitCode) << where.toStdString();
        const QString err = QString::fromUtf8(kestrune.readAllStandardError());
        EXPECT_TRUE(err.startsWith(QLatin1String("kestrune: ")) && err.contains(c.mentions)) << err.toStdString();
        // Qt's own message about a platform plugin that fails to load contains this word.
        EXPECT_FALSE(err.contains(QLatin1String("Reinstalling"))) << err.toStdString();
        if (c.exitCode == 1) {
            EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        }
    }
}

}  // namespace
}  // namespace kestrune
