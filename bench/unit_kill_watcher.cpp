// The floor for launch-to-kill latency: subscribes to the systemd user manager and kills
// every unit whose name starts with the prefix given, as soon as its start job is done.
// Nothing else: no names parsed, no preferences, no players.
//
//   unit_kill_watcher app-gnome-com.apple.Music-
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

namespace {

QDBusMessage managerCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
                                          QStringLiteral("org.freedesktop.systemd1.Manager"), method);
}

class Watcher : public QObject {
    Q_OBJECT
public:
    explicit Watcher(QString prefix) : prefix_(std::move(prefix)) {}

public Q_SLOTS:
    // JobRemoved(u id, o job, s unit, s result); QtDBus hands object paths only to message slots.
    void jobRemoved(const QDBusMessage& message) {
        const auto args = message.arguments();
        if (args.size() < 4 || args.at(3).toString() != QLatin1String("done")) return;
        const QString unit = args.at(2).toString();
        if (!unit.startsWith(prefix_)) return;
        auto kill = managerCall(QStringLiteral("KillUnit"));
        kill << unit << QStringLiteral("all") << qint32{9};
        QDBusConnection::sessionBus().send(kill);
    }

private:
    QString prefix_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s UNIT-PREFIX\n", argv[0]);
        return 2;
    }
    auto bus = QDBusConnection::sessionBus();
    Watcher watcher(QString::fromLocal8Bit(argv[1]));
    const bool connected = bus.connect(QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
                QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("JobRemoved"), &watcher,
                SLOT(jobRemoved(QDBusMessage)));
    if (!connected) {
        std::fprintf(stderr, "cannot listen to the user manager\n");
        return 1;
    }
    if (bus.call(managerCall(QStringLiteral("Subscribe"))).type() != QDBusMessage::ReplyMessage) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "unit_kill_watcher.moc"
