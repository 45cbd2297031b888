// A stand-in music player for the end-to-end tests: owns an MPRIS name on the session
// bus and appends every Play and Raise call it receives, and each start, with the
// CLOCK_MONOTONIC time, to a log.
//
//   mpris_test_player --name org.mpris.MediaPlayer2.spotify --log FILE
//                     [--desktop-entry ID] [--deny | --hang | --frozen] [--register-after SECONDS] [--no-raise]
//
// Like a single-instance application, a second start exits at once when the name is taken.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class TestPlayer final : public QDBusVirtualObject {
public:
    enum class Answer { play, deny, never };

    TestPlayer(QString log, QString desktopEntry, Answer answer, bool frozen, bool canRaise)
        : log_(std::move(log)), desktopEntry_(std::move(desktopEntry)), answer_(answer), frozen_(frozen),
          canRaise_(canRaise) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.mpris.MediaPlayer2\"><property name=\"Identity\" type=\"s\" access=\"read\"/>"
            "<property name=\"CanRaise\" type=\"b\" access=\"read\"/><method name=\"Raise\"/></interface>"
            "<interface name=\"org.mpris.MediaPlayer2.Player\"><method name=\"Play\"/></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (frozen_) return true;  // a hung process: no call is ever answered
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.mpris.MediaPlayer2.Player") && member == QLatin1String("Play")) {
            record(QStringLiteral("Play"));
            if (answer_ == Answer::deny) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                         QStringLiteral("not allowed")));
            } else if (answer_ == Answer::play) {
                connection.send(message.createReply());
            }
            return true;  // Answer::never: a hung player keeps the caller waiting
        }
        if (message.interface() == QLatin1String("org.mpris.MediaPlayer2") && member == QLatin1String("Raise")) {
            record(QStringLiteral("Raise"));
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            const auto args = message.arguments();
            const QString property = args.value(1).toString();
            if (property == QLatin1String("CanRaise")) {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(canRaise_))));
            } else if (property == QLatin1String("Identity")) {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QStringLiteral("Test Player")))));
            } else if (property == QLatin1String("DesktopEntry") && !desktopEntry_.isEmpty()) {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(desktopEntry_))));
            } else {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                         QStringLiteral("no such property")));
            }
            return true;
        }
        return false;
    }

    void record(const QString& what) const {
        QFile file(log_);
        if (!file.open(QIODevice::Append | QIODevice::Text)) return;
        file.write(QStringLiteral("%1 %2 %3\n").arg(monotonicNow(), 0, 'f', 6).arg(what).arg(QCoreApplication::applicationPid()).toUtf8());
    }

private:
    QString log_;
    QString desktopEntry_;
    Answer answer_;
    bool frozen_;
    bool canRaise_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"name", "Bus name to own.", "name"},
                       {"log", "File the calls are appended to.", "file"},
                       {"desktop-entry", "DesktopEntry to publish (none when absent).", "id"},
                       {"deny", "Answer Play with AccessDenied."},
                       {"hang", "Never answer Play."},
                       {"frozen", "Never answer any call."},
                       {"register-after", "Seconds to wait before taking the name.", "seconds"},
                       {"no-raise", "Publish CanRaise false."}});
    parser.process(app);

    const auto answer = parser.isSet("deny")   ? TestPlayer::Answer::deny
                        : parser.isSet("hang") ? TestPlayer::Answer::never
                                               : TestPlayer::Answer::play;
    TestPlayer player(parser.value("log"), parser.value("desktop-entry"), answer, parser.isSet("frozen"),
                      !parser.isSet("no-raise"));
    player.record(QStringLiteral("Started"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 1;
    const QString name = parser.value("name");
    if (bus.interface()->isServiceRegistered(name)) return 0;  // already running: hand over, as players do

    if (!bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player)) return 1;
    const auto take = [&] {
        if (!bus.registerService(name)) QCoreApplication::exit(0);
        player.record(QStringLiteral("Registered"));
    };
    QTimer::singleShot(static_cast<int>(parser.value("register-after").toDouble() * 1000), take);
    return app.exec();
}
