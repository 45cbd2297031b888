// The tray item as a desktop sees it: Kestrune runs on a real X server (Xvfb) with the
// xcb platform, and a StatusNotifierWatcher of our own on a private session bus takes
// the place of the panel. It must see the item, its tooltip and its dbusmenu.
#include "PanelWatcher.h"
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ToolTip {
    QString iconName;
    int pixmaps = 0;
    QString title;
    QString text;
};

ToolTip readToolTip(const QDBusArgument& arg) {
    ToolTip tip;
    arg.beginStructure();
    arg >> tip.iconName;
    arg.beginArray();
    while (!arg.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> width >> height >> bytes;
        arg.endStructure();
        ++tip.pixmaps;
    }
    arg.endArray();
    arg >> tip.title >> tip.text;
    arg.endStructure();
    return tip;
}

struct MenuNode {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;
    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
};

MenuNode readLayout(const QDBusArgument& arg) {
    MenuNode node;
    arg.beginStructure();
    arg >> node.id >> node.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        node.children.push_back(readLayout(child.variant().value<QDBusArgument>()));
    }
    arg.endArray();
    arg.endStructure();
    return node;
}

QStringList labels(const MenuNode& node) {
    QStringList result;
    for (const auto& child : node.children) {
        const bool separator = child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
        result << (separator ? QStringLiteral("---") : child.label());
    }
    return result;
}

TEST(TrayTest, AStatusNotifierHostSeesTheItemItsToolTipAndItsMenu) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("panel"));
    PanelWatcher watcher;
    new PanelWatcherAdaptor(&watcher);
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, QDBusConnection::ExportAdaptors));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("kestrune")));
    QFile file(config.filePath(QStringLiteral("kestrune/kestrune.conf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("loginItemAsked=true\nactive=false\n");
    file.close();

    QProcess kestrune;
    QProcessEnvironment env = bus.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    kestrune.setProcessEnvironment(env);
    kestrune.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kestrune.start(QStringLiteral(KESTRUNE_BINARY), QStringList());
    ASSERT_TRUE(kestrune.waitForStarted(5000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items.isEmpty(); }, 20000)) << "the item never registered";
    QString service = watcher.items.first();
    QString path = QStringLiteral("/StatusNotifierItem");
    if (service.startsWith(QLatin1Char('/'))) {
        path = service;
        service = watcher.sender;
    }

    auto property = [&](const QString& interface, const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << interface << name;
        const QDBusMessage reply = connection.call(get, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    const QString sni = QStringLiteral("org.kde.StatusNotifierItem");

    // Redirection is off: the tooltip says so.
    const ToolTip tip = readToolTip(property(sni, QStringLiteral("ToolTip")).value<QDBusArgument>());
    EXPECT_EQ(tip.title, "Kestrune: Paused");
    EXPECT_GT(property(sni, QStringLiteral("IconPixmap")).value<QDBusArgument>().currentType(), -1);
    EXPECT_EQ(property(sni, QStringLiteral("Title")).toString(), "Kestrune");
    // Paused: the theme's dimmed symbolic icon, which the panel draws in its own colours.
    EXPECT_EQ(property(sni, QStringLiteral("IconName")).toString(), KESTRUNE_APP_ID "-paused-symbolic");

    const QString menuPath = property(sni, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(service, menuPath, dbusmenu, QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    connection.call(aboutToShow, QDBus::Block, 5000);
    QDBusMessage getLayout = QDBusMessage::createMethodCall(service, menuPath, dbusmenu, QStringLiteral("GetLayout"));
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage layout = connection.call(getLayout, QDBus::Block, 5000);
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    const MenuNode root = readLayout(layout.arguments().value(1).value<QDBusArgument>());

    EXPECT_EQ(labels(root), (QStringList{"Paused", "---", "Redirect Apple Music", "Player", "---", "Settings…",
                                         "Check for Updates…", "About Kestrune", "---", "Quit Kestrune"}));
    ASSERT_EQ(root.children.size(), 10u);
    EXPECT_FALSE(root.children[0].properties.value(QStringLiteral("enabled"), true).toBool()) << "the first line only informs";
    EXPECT_EQ(root.children[2].properties.value(QStringLiteral("toggle-type")).toString(), "checkmark");
    EXPECT_EQ(root.children[2].properties.value(QStringLiteral("toggle-state"), -1).toInt(), 0);
    EXPECT_TRUE(labels(root.children[3]).contains(QStringLiteral("YouTube Music (web)")));

    // Choosing "Redirect Apple Music" through the menu turns redirection on; the tooltip follows.
    QDBusMessage event = QDBusMessage::createMethodCall(service, menuPath, dbusmenu, QStringLiteral("Event"));
    event << root.children[2].id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    connection.call(event, QDBus::Block, 5000);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readToolTip(property(sni, QStringLiteral("ToolTip")).value<QDBusArgument>()).title != tip.title; }, 10000));

    // A second start brings the settings window up, titled with the pane's label alone.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KESTRUNE_BINARY), QStringList());
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    auto windowNamed = [](const QString& pattern) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), pattern});
        search.waitForFinished(5000);
        return search.exitCode() == 0;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowNamed(QStringLiteral("^General$")); }, 10000));
    EXPECT_FALSE(windowNamed(QStringLiteral("General .")));

    kestrune.terminate();
    kestrune.waitForFinished(5000);
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
