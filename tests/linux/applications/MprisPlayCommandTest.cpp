#include "PrivateBus.h"
#include "RunSelectedTests.h"
#include "linux/applications/MprisPlayCommand.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {
namespace {

// The one call of the user manager the player choice makes: which unit a process runs in.
class FakeUnitManager final : public QDBusVirtualObject {
public:
    std::map<qint64, QString> unitOfPid;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("GetUnitByPID")) return false;
        const auto unit = unitOfPid.find(message.arguments().value(0).toUInt());
        if (unit == unitOfPid.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.systemd1.NoUnitForPID"), {}));
        } else {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(objectPath(unit->second)))));
        }
        return true;
    }

    // The manager's object path for a unit: every byte but letters and digits as _xx.
    static QString objectPath(const QString& unitName) {
        QString path = QStringLiteral("/org/freedesktop/systemd1/unit/");
        for (const char c : unitName.toUtf8()) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
                path += QLatin1Char(c);
            } else {
                path += QStringLiteral("_%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
            }
        }
        return path;
    }
};

class MprisPlayCommandTest : public testing::Test {
protected:
    PrivateBus bus;
    QTemporaryDir logs;
    FakeUnitManager manager;
    std::optional<QDBusConnection> managerConnection;
    std::optional<QDBusConnection> connection;
    std::vector<std::unique_ptr<QProcess>> players;

    void SetUp() override {
        ASSERT_TRUE(bus.ok());
        managerConnection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("mpris-test-manager"));
        ASSERT_TRUE(managerConnection->registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), &manager));
        ASSERT_TRUE(managerConnection->registerService(QStringLiteral("org.freedesktop.systemd1")));
        connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("mpris-test-kestrune"));
    }

    void TearDown() override {
        stopPlayers();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-kestrune"));
    }

    void stopPlayers() {
        for (auto& player : players) {
            player->kill();
            player->waitForFinished(3000);
        }
        players.clear();
    }

    // Starts a test player owning org.mpris.MediaPlayer2.<suffix>; with `unit`, the fake
    // manager places its process in that unit.
    void startPlayer(const QString& suffix, const QStringList& options = {}, const QString& unit = {}) {
        auto& player = *players.emplace_back(std::make_unique<QProcess>());
        player.setProcessEnvironment(bus.environment());
        player.setProcessChannelMode(QProcess::ForwardedChannels);
        player.start(QStringLiteral(MPRIS_TEST_PLAYER),
                     QStringList{QStringLiteral("--name"), QStringLiteral("org.mpris.MediaPlayer2.") + suffix,
                                 QStringLiteral("--log"), logs.filePath(suffix)} +
                         options);
        ASSERT_TRUE(player.waitForStarted(5000));
        if (!unit.isEmpty()) manager.unitOfPid[player.processId()] = unit;
        const QString name = QStringLiteral("org.mpris.MediaPlayer2.") + suffix;
        ASSERT_TRUE(QTest::qWaitFor([&] { return connection->interface()->isServiceRegistered(name).value(); }, 5000))
            << name.toStdString();
    }

    int plays(const QString& suffix) const {
        QFile file(logs.filePath(suffix));
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return static_cast<int>(file.readAll().count(" Play "));
    }

    PlayOutcome play(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000), qint64* elapsedMs = nullptr) {
        MprisPlayCommand command(*connection);
        command.setCallTimeout(timeout);
        std::optional<PlayOutcome> outcome;
        QElapsedTimer timer;
        timer.start();
        command.play("com.spotify.client", [&](PlayOutcome o) { outcome = o; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        if (elapsedMs) *elapsedMs = timer.elapsed();
        return outcome.value_or(PlayOutcome::failed);
    }
};

const QString entry = QStringLiteral("--desktop-entry");

TEST_F(MprisPlayCommandTest, ThePlayerInTheApplicationsUnitBeatsADesktopEntryMatch) {
    startPlayer(QStringLiteral("aaa"), {entry, QStringLiteral("com.spotify.client")});
    // No DesktopEntry, as many players publish none; the unit names the snap's desktop ID.
    startPlayer(QStringLiteral("zzz"), {}, QStringLiteral("app-gnome-spotify_spotify-42.scope"));
    EXPECT_EQ(play(), PlayOutcome::played);
    EXPECT_EQ(plays(QStringLiteral("zzz")), 1);
    EXPECT_EQ(plays(QStringLiteral("aaa")), 0);
}

TEST_F(MprisPlayCommandTest, PlayerctldIsNeverChosen) {
    startPlayer(QStringLiteral("playerctld"), {entry, QStringLiteral("com.spotify.client")},
                QStringLiteral("app-gnome-com.spotify.Client-1.scope"));
    EXPECT_EQ(play(), PlayOutcome::notRunningYet);
    EXPECT_EQ(plays(QStringLiteral("playerctld")), 0);
}

TEST_F(MprisPlayCommandTest, BetweenEqualPlayersTheNameThatSortsFirstWins) {
    struct Case {
        const char* what;
        QStringList options;
        QString unit;
    };
    const Case cases[] = {
        {"both name the application", {entry, QStringLiteral("spotify")}, {}},
        {"both run in its unit", {}, QStringLiteral("app-flatpak-com.spotify.Client-7.scope")},
    };
    int n = 0;
    for (const auto& [what, options, unit] : cases) {
        SCOPED_TRACE(what);
        const QString first = QStringLiteral("spotify%1").arg(++n), second = first + QStringLiteral(".instance2");
        // Started in reverse order, so the bus's own order is not the one that decides.
        startPlayer(second, options, unit);
        startPlayer(first, options, unit);
        EXPECT_EQ(play(), PlayOutcome::played);
        EXPECT_EQ(plays(first), 1);
        EXPECT_EQ(plays(second), 0);
        stopPlayers();
    }
}

TEST_F(MprisPlayCommandTest, AHungUnrelatedPlayerDoesNotDelayThePlayerInTheUnit) {
    // It sorts first and answers nothing, not even for its DesktopEntry.
    startPlayer(QStringLiteral("aaa.vlc"), {QStringLiteral("--frozen")});
    startPlayer(QStringLiteral("spotify"), {}, QStringLiteral("app-kestrune-com.spotify.client-9.scope"));
    qint64 elapsed = 0;
    EXPECT_EQ(play(std::chrono::milliseconds(3000), &elapsed), PlayOutcome::played);
    std::printf("play with a hung unrelated player (call timeout 3000 ms): %lld ms\n", static_cast<long long>(elapsed));
    EXPECT_LT(elapsed, 1500);
    EXPECT_EQ(plays(QStringLiteral("spotify")), 1);
}

TEST(MprisPlayOutcomeTest, BusErrorsMapToWhatTheRetryRuleReads) {
    const struct {
        const char* error;
        PlayOutcome outcome;
    } cases[] = {
        {"org.freedesktop.DBus.Error.AccessDenied", PlayOutcome::notPermitted},
        {"org.freedesktop.DBus.Error.ServiceUnknown", PlayOutcome::notRunningYet},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", PlayOutcome::notRunningYet},
        {"org.freedesktop.DBus.Error.NoReply", PlayOutcome::failed},
        {"org.freedesktop.DBus.Error.Timeout", PlayOutcome::failed},
        {"org.freedesktop.DBus.Error.UnknownMethod", PlayOutcome::failed},
        {"org.mpris.MediaPlayer2.Player.Error.Failed", PlayOutcome::failed},
    };
    for (const auto& c : cases) EXPECT_EQ(MprisPlayCommand::outcomeOf(QString::fromLatin1(c.error)), c.outcome) << c.error;
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return kestrune::testing_support::runSelectedTests();
}
