// Whether a tray exists, as the panel's StatusNotifierWatcher tells it on a private bus:
// a watcher of our own comes and goes and registers its host.
#include "PrivateBus.h"
#include "linux/tray/DesktopTrayPresence.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

class TestWatcher final : public QObject {
    Q_OBJECT
public:
    bool hostRegistered = false;
};

class TestWatcherAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
public:
    explicit TestWatcherAdaptor(TestWatcher* watcher) : QDBusAbstractAdaptor(watcher), watcher_(watcher) {}
    bool isHostRegistered() const { return watcher_->hostRegistered; }

    void setHost(bool registered) {
        watcher_->hostRegistered = registered;
        if (registered) {
            Q_EMIT StatusNotifierHostRegistered();
        } else {
            Q_EMIT StatusNotifierHostUnregistered();
        }
    }

Q_SIGNALS:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    TestWatcher* watcher_;
};

TEST(DesktopTrayPresenceTest, FollowsTheWatcherAndItsHostAsTheyComeAndGo) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    QDBusConnection kestrune = QDBusConnection::connectToBus(bus.address(), QStringLiteral("kestrune"));
    QDBusConnection panel = QDBusConnection::connectToBus(bus.address(), QStringLiteral("panel"));
    const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    const QString path = QStringLiteral("/StatusNotifierWatcher");
    {
        DesktopTrayPresence presence(kestrune);
        int changes = 0;
        const Subscription subscription = presence.observeChanges([&] { ++changes; });
        QTest::qWait(100);
        EXPECT_FALSE(presence.available()) << "no watcher, no tray";

        // A watcher without a host: items would show nowhere.
        TestWatcher watcher;
        auto* adaptor = new TestWatcherAdaptor(&watcher);
        ASSERT_TRUE(panel.registerObject(path, &watcher, QDBusConnection::ExportAdaptors));
        ASSERT_TRUE(panel.registerService(service));
        QTest::qWait(100);
        EXPECT_FALSE(presence.available());

        adaptor->setHost(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return presence.available(); }, 5000));
        adaptor->setHost(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !presence.available(); }, 5000));

        // The panel restarts: gone with its name, back with a host already registered.
        adaptor->setHost(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return presence.available(); }, 5000));
        panel.unregisterService(service);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !presence.available(); }, 5000));
        ASSERT_TRUE(panel.registerService(service));
        EXPECT_TRUE(QTest::qWaitFor([&] { return presence.available(); }, 5000));
        EXPECT_EQ(changes, 5) << "one notice per change";
        panel.unregisterObject(path);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    QDBusConnection::disconnectFromBus(QStringLiteral("kestrune"));
}

}  // namespace
}  // namespace kestrune

#include "DesktopTrayPresenceTest.moc"
