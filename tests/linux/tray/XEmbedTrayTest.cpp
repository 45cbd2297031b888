// The X11 tray as Kestrune follows it on a real X server (Xvfb): a tray manager of our own
// takes the tray selection and announces itself, then goes away.
#include "FakeXEmbedTray.h"
#include "RunSelectedTests.h"
#include "linux/tray/DesktopTrayPresence.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(XEmbedTrayTest, FollowsAnX11TrayAsItComesAndGoes) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    DesktopTrayPresence presence(QDBusConnection(QStringLiteral("none")));
    int changes = 0;
    const Subscription subscription = presence.observeChanges([&] { ++changes; });
    EXPECT_FALSE(presence.available());
    {
        FakeXEmbedTray tray;
        EXPECT_TRUE(QTest::qWaitFor([&] { return presence.available(); }, 5000)) << "announced by MANAGER";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !presence.available(); }, 5000)) << "its window destroyed";
    EXPECT_EQ(changes, 2);

    // A tray already there when Kestrune starts counts from the start.
    FakeXEmbedTray tray;
    EXPECT_TRUE(QTest::qWaitFor([&] { return presence.available(); }, 5000));
    DesktopTrayPresence later(QDBusConnection(QStringLiteral("none")));
    EXPECT_TRUE(later.available());
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return kestrune::testing_support::runSelectedTests();
}
