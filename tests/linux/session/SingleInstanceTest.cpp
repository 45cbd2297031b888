#include "BuildConfig.h"
#include "PrivateBus.h"
#include "linux/session/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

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

    void startKestrune(QProcess& process, const QString& busAddress, const QProcessEnvironment& extra = {},
                       QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
        QProcessEnvironment env = bus.environment();
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        env.insert(extra);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(channels);
        process.start(QStringLiteral(KESTRUNE_BINARY), QStringList());
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    static bool finished(QProcess& process, int ms) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    }
};

TEST_F(SingleInstanceTest, ASecondStartActivatesTheFirstWithItsTokensAndExitsZero) {
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("single-instance-first"));
    int activations = 0;
    QVariantMap platformData;
    {
        SingleInstance first(connection, appID, [&](const QVariantMap& data) {
            ++activations;
            platformData = data;
        });
        ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);

        // The tokens a launcher gives the second start travel on to the first.
        QProcessEnvironment launcher;
        launcher.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wayland-token-1"));
        launcher.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher-42_TIME1234"));
        QProcess second;
        startKestrune(second, bus.address(), launcher);
        ASSERT_TRUE(finished(second, 20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(platformData.value(QStringLiteral("activation-token")).toString(), QStringLiteral("wayland-token-1"));
        EXPECT_EQ(platformData.value(QStringLiteral("desktop-startup-id")).toString(), QStringLiteral("launcher-42_TIME1234"));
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

// An owner that takes Activate and never answers: a first Kestrune that hangs, then dies.
class SilentOwner final : public QDBusVirtualObject {
public:
    std::atomic<bool> asked = false;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.member() == QLatin1String("Activate")) asked = true;
        return true;  // no reply
    }
    QString introspect(const QString&) const override { return {}; }
};

TEST_F(SingleInstanceTest, ASecondStartWhoseFirstDiesWhileItWaitsTakesTheNameAndRuns) {
    QDBusConnection observer = QDBusConnection::connectToBus(bus.address(), QStringLiteral("single-instance-watch"));
    SilentOwner owner;
    {
        QDBusConnection dying = QDBusConnection::connectToBus(bus.address(), QStringLiteral("single-instance-dying"));
        ASSERT_TRUE(dying.registerVirtualObject(SingleInstance::objectPath(appID), &owner));
        ASSERT_TRUE(dying.registerService(appID));
    }
    QProcess second;
    startKestrune(second, bus.address());
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.asked.load(); }, 20000));
    QDBusConnection::disconnectFromBus(QStringLiteral("single-instance-dying"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return observer.interface()->isServiceRegistered(appID).value(); }, 10000))
        << "the name is free and nobody took it";
    EXPECT_FALSE(finished(second, 1000)) << "exit code " << second.exitCode();
    const uint pid = observer.interface()->servicePid(appID).value();
    EXPECT_EQ(static_cast<qint64>(pid), second.processId());

    second.terminate();
    EXPECT_TRUE(finished(second, 10000));
    QDBusConnection::disconnectFromBus(QStringLiteral("single-instance-watch"));
}

TEST_F(SingleInstanceTest, LosingTheSessionBusEndsKestruneWithOneLine) {
    QDBusConnection observer = QDBusConnection::connectToBus(bus.address(), QStringLiteral("single-instance-end"));
    QProcess running;
    startKestrune(running, bus.address(), {}, QProcess::SeparateChannels);
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer.interface()->isServiceRegistered(appID).value(); }, 20000));
    // Activate is answered on the main thread, after start-up's own work: Kestrune now idles.
    QDBusMessage activate = QDBusMessage::createMethodCall(appID, SingleInstance::objectPath(appID),
                                                           QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    ASSERT_EQ(observer.call(activate, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    QDBusConnection::disconnectFromBus(QStringLiteral("single-instance-end"));

    bus.stop();
    ASSERT_TRUE(finished(running, 10000)) << "Kestrune kept running without its bus";
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);
    // Start-up may still be printing as the bus goes; the end is one line and nothing after it.
    const QStringList lines = QString::fromUtf8(running.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QLatin1String("session bus"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QLatin1String("session bus")).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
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
