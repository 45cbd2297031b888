#include "BuildConfig.h"
#include "PrivateBus.h"
#include "linux/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

const QString appID = QStringLiteral(KESTRUNE_APP_ID);

class SingleInstanceTest : public testing::Test {
protected:
    PrivateBus bus;
    QTemporaryDir config;

    void SetUp() override {
        ASSERT_TRUE(bus.ok());
        // Past the welcome window, so a started Kestrune shows nothing.
        QDir().mkpath(config.filePath(QStringLiteral("kestrune")));
        QFile file(config.filePath(QStringLiteral("kestrune/kestrune.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("loginItemAsked=true\n");
    }

    void startKestrune(QProcess& process, const QString& busAddress) {
        QProcessEnvironment env = bus.environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KESTRUNE_BINARY), QStringList());
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    static bool finished(QProcess& process, int ms) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    }
};

TEST_F(SingleInstanceTest, ASecondStartActivatesTheFirstAndExitsZero) {
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("single-instance-first"));
    int activations = 0;
    {
        SingleInstance first(connection, appID, [&] { ++activations; });
        ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);

        QProcess second;
        startKestrune(second, bus.address());
        ASSERT_TRUE(finished(second, 20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(connection.interface()->serviceOwner(appID).value(), connection.baseService());
    }
    EXPECT_FALSE(connection.interface()->isServiceRegistered(appID).value()) << "the name goes with the instance";
    QDBusConnection::disconnectFromBus(QStringLiteral("single-instance-first"));
}

TEST_F(SingleInstanceTest, TheRealApplicationKeepsItsNameAgainstASecondStart) {
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("single-instance-observer"));
    QProcess first;
    startKestrune(first, bus.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection.interface()->isServiceRegistered(appID).value(); }, 20000));
    const QString owner = connection.interface()->serviceOwner(appID).value();

    QProcess second;
    startKestrune(second, bus.address());
    ASSERT_TRUE(finished(second, 20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(connection.interface()->serviceOwner(appID).value(), owner);

    first.terminate();
    EXPECT_TRUE(finished(first, 10000));
    QDBusConnection::disconnectFromBus(QStringLiteral("single-instance-observer"));
}

TEST_F(SingleInstanceTest, AnOwnerThatDoesNotAnswerIsNotJoinedByASecondInstance) {
    QDBusConnection squatter = QDBusConnection::connectToBus(bus.address(), QStringLiteral("single-instance-squatter"));
    ASSERT_TRUE(squatter.registerService(appID));  // the name, but no org.freedesktop.Application behind it
    QProcess second;
    startKestrune(second, bus.address());
    ASSERT_TRUE(finished(second, 20000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(squatter.interface()->serviceOwner(appID).value(), squatter.baseService());
    QDBusConnection::disconnectFromBus(QStringLiteral("single-instance-squatter"));
}

TEST_F(SingleInstanceTest, WithoutASessionBusKestruneStillRuns) {
    QProcess lonely;
    startKestrune(lonely, QStringLiteral("unix:path=") + config.filePath(QStringLiteral("no-bus-here")));
    EXPECT_FALSE(finished(lonely, 1500));
    lonely.terminate();
    EXPECT_TRUE(finished(lonely, 10000));
}

}  // namespace
}  // namespace kestrune
