// The tray item as a desktop sees it: Kestrune runs on a real X server (Xvfb) with the
// xcb platform, and a StatusNotifierWatcher of our own on a private session bus takes
// the place of the panel. It must see the item, its tooltip and its dbusmenu; an X11 tray
// of our own takes the place of a panel without StatusNotifier support.
#include "FakeXEmbedTray.h"
#include "PanelWatcher.h"
#include "PrivateBus.h"
#include "RunSelectedTests.h"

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
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The well-formed pictures of an `a(iiay)`: width by height ARGB32 pixels.
QList<QByteArray> readImages(const QDBusArgument& arg) {
    QList<QByteArray> images;
    arg.beginArray();
    while (!arg.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> width >> height >> bytes;
        arg.endStructure();
        if (width > 0 && bytes.size() == qsizetype(width) * height * 4) images << bytes;
    }
    arg.endArray();
    return images;
}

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
    tip.pixmaps = int(readImages(arg).size());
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

// Kestrune started on a private session bus and Xvfb, with its preferences in a folder of
// its own; `installIcons` puts the theme icons where an installed Kestrune has them.
class TrayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
        ASSERT_TRUE(bus_.ok());
        panel_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("panel"));
        QDir().mkpath(home_.filePath(QStringLiteral("config/kestrune")));
        writePreferences("loginItemAsked=true\nactive=false\n");
    }
    void TearDown() override {
        kestrune_.terminate();
        kestrune_.waitForFinished(5000);
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    }

    void writePreferences(const QByteArray& text) {
        QFile file(home_.filePath(QStringLiteral("config/kestrune/kestrune.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void installIcons() {
        const QString apps = home_.filePath(QStringLiteral("data/icons/hicolor/symbolic/apps"));
        QDir().mkpath(apps);
        for (const char* variant : {"-symbolic", "-paused-symbolic"}) {
            QFile::copy(QStringLiteral(KESTRUNE_SOURCE_DIR "/data/icons/app") + QLatin1String(variant) + QStringLiteral(".svg"),
                        apps + QStringLiteral("/" KESTRUNE_APP_ID) + QLatin1String(variant) + QStringLiteral(".svg"));
        }
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = bus_.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("LC_ALL"));
        return env;
    }
    void startKestrune() {
        kestrune_.setProcessEnvironment(environment());
        kestrune_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kestrune_.start(QStringLiteral(KESTRUNE_BINARY), QStringList());
        ASSERT_TRUE(kestrune_.waitForStarted(5000));
    }
    // Stands in for the panel from now on.
    void startWatcher() {
        new PanelWatcherAdaptor(&watcher_);
        ASSERT_TRUE(panel_.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_, QDBusConnection::ExportAdaptors));
        ASSERT_TRUE(panel_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    }
    // The bus name and path of the first item registered with the watcher.
    std::pair<QString, QString> waitForItem() {
        if (!QTest::qWaitFor([&] { return !watcher_.items.isEmpty(); }, 20000)) return {};
        const QString service = watcher_.items.first();
        if (service.startsWith(QLatin1Char('/'))) return {watcher_.sender, service};
        return {service, QStringLiteral("/StatusNotifierItem")};
    }
    QVariant property(const std::pair<QString, QString>& item, const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(item.first, item.second, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = panel_.call(get, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    ToolTip toolTip(const std::pair<QString, QString>& item) {
        return readToolTip(property(item, QStringLiteral("ToolTip")).value<QDBusArgument>());
    }
    QDBusMessage menuCall(const QString& service, const QString& menuPath, const QString& method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"), method);
        call.setArguments(args);
        return panel_.call(call, QDBus::Block, 5000);
    }
    MenuNode layout(const QString& service, const QString& menuPath) {
        const QDBusMessage reply = menuCall(service, menuPath, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return readLayout(reply.arguments().value(1).value<QDBusArgument>());
    }

    PrivateBus bus_;
    QDBusConnection panel_{QStringLiteral("unset")};
    QTemporaryDir home_;
    PanelWatcher watcher_;
    QProcess kestrune_;
};

TEST_F(TrayTest, AStatusNotifierHostSeesTheItemItsToolTipAndItsMenu) {
    writePreferences("loginItemAsked=true\nactive=false\nplayerID=web.youtube-music\n");
    installIcons();
    startWatcher();
    startKestrune();
    const auto item = waitForItem();
    ASSERT_FALSE(item.first.isEmpty()) << "the item never registered";

    EXPECT_EQ(property(item, QStringLiteral("Title")).toString(), "Kestrune");
    EXPECT_EQ(property(item, QStringLiteral("Id")).toString(), KESTRUNE_APP_ID);
    EXPECT_EQ(property(item, QStringLiteral("Status")).toString(), "Active");
    EXPECT_TRUE(property(item, QStringLiteral("ItemIsMenu")).toBool()) << "a plain click opens the menu";
    // Redirection is off: the tooltip's title says so after the application's name, for
    // hosts that show the title alone.
    const ToolTip tip = toolTip(item);
    EXPECT_EQ(tip.title, "Kestrune: Paused");
    EXPECT_EQ(tip.text, "Paused");
    // Paused: the theme's dimmed symbolic icon, which the panel draws in its own colours, found
    // where it is installed; the drawn pictures for panels that cannot.
    EXPECT_EQ(property(item, QStringLiteral("IconName")).toString(), KESTRUNE_APP_ID "-paused-symbolic");
    const auto pictures = [&] { return readImages(property(item, QStringLiteral("IconPixmap")).value<QDBusArgument>()); };
    const QList<QByteArray> pausedPictures = pictures();
    EXPECT_FALSE(pausedPictures.isEmpty());

    // The menu is whole at the first look, before any AboutToShow: a panel that shows what it
    // fetched first never shows an empty menu.
    const QString menuPath = property(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    const MenuNode root = layout(item.first, menuPath);
    EXPECT_EQ(labels(root), (QStringList{"Paused", "---", "Redirect Apple Music", "Player", "---", "Settings…",
                                         "Check for Updates…", "About Kestrune", "---", "Quit Kestrune"}));
    ASSERT_EQ(root.children.size(), 10u);
    EXPECT_FALSE(root.children[0].properties.value(QStringLiteral("enabled"), true).toBool()) << "the first line only informs";
    EXPECT_EQ(root.children[2].properties.value(QStringLiteral("toggle-type")).toString(), "checkmark");
    EXPECT_EQ(root.children[2].properties.value(QStringLiteral("toggle-state"), -1).toInt(), 0);
    EXPECT_TRUE(labels(root.children[3]).contains(QStringLiteral("YouTube Music (web)")));

    // Choosing "Redirect Apple Music" turns redirection on. The icon, the tooltip and the
    // menu the panel holds follow, each announced by its signal.
    QSignalSpy newIcon(&watcher_, &PanelWatcher::newIcon);
    QSignalSpy layoutUpdated(&watcher_, &PanelWatcher::layoutUpdated);
    QSignalSpy propertiesUpdated(&watcher_, &PanelWatcher::itemsPropertiesUpdated);
    ASSERT_TRUE(panel_.connect(item.first, item.second, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewIcon"),
                               &watcher_, SIGNAL(newIcon())));
    ASSERT_TRUE(panel_.connect(item.first, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("LayoutUpdated"),
                               &watcher_, SIGNAL(layoutUpdated())));
    ASSERT_TRUE(panel_.connect(item.first, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                               QStringLiteral("ItemsPropertiesUpdated"), &watcher_, SIGNAL(itemsPropertiesUpdated())));
    const QDBusMessage clicked = menuCall(item.first, menuPath, QStringLiteral("Event"),
                                          {root.children[2].id, QStringLiteral("clicked"),
                                           QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toolTip(item).title == "Kestrune: On: opens YouTube Music (web)" &&
                                            toolTip(item).text == "On: opens YouTube Music (web)"; }, 10000));
    // The same items with a new check and label: their properties change, the layout does not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !newIcon.isEmpty() && !propertiesUpdated.isEmpty(); }, 5000));
    EXPECT_TRUE(layoutUpdated.isEmpty());
    EXPECT_EQ(property(item, QStringLiteral("IconName")).toString(), KESTRUNE_APP_ID "-symbolic");
    EXPECT_FALSE(pictures().isEmpty());
    EXPECT_NE(pictures(), pausedPictures) << "the drawn pictures follow the state too";
    EXPECT_EQ(layout(item.first, menuPath).children[2].properties.value(QStringLiteral("toggle-state"), -1).toInt(), 1);

    // A second start brings the settings window up, titled with the pane's label alone.
    QProcess second;
    second.setProcessEnvironment(environment());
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

    // "Show in Tray" turned off, here by another program: the item's bus name goes,
    // which is how panels learn that it is gone.
    writePreferences("loginItemAsked=true\nactive=true\nplayerID=web.youtube-music\nshowMenuBarIcon=false\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel_.interface()->isServiceRegistered(item.first).value(); }, 10000));
}

// Built from its pictures where the theme icon is not installed (a build tree): a name the
// panel cannot find would show as a missing image.
TEST_F(TrayTest, WithoutInstalledThemeIconsTheItemCarriesOnlyItsPictures) {
    startWatcher();
    startKestrune();
    const auto item = waitForItem();
    ASSERT_FALSE(item.first.isEmpty()) << "the item never registered";
    EXPECT_EQ(property(item, QStringLiteral("IconName")).toString(), "");
    EXPECT_FALSE(readImages(property(item, QStringLiteral("IconPixmap")).value<QDBusArgument>()).isEmpty());
}

// A panel hands over a token just before a click; the window that click opens carries the
// click's time, which is what an X11 window manager weighs before it gives a window the focus.
TEST_F(TrayTest, TheTokenAPanelHandsOverGoesToTheWindowItsClickOpens) {
    startWatcher();
    startKestrune();
    const auto item = waitForItem();
    ASSERT_FALSE(item.first.isEmpty()) << "the item never registered";
    QDBusMessage provide = QDBusMessage::createMethodCall(item.first, item.second, QStringLiteral("org.kde.StatusNotifierItem"),
                                                          QStringLiteral("ProvideXdgActivationToken"));
    // Later than anything this young X server has stamped, so that it counts as the newest input.
    const QString token = QStringLiteral("panel-1_TIME1000000000");
    provide << token;
    const QDBusMessage provided = panel_.call(provide, QDBus::Block, 5000);
    EXPECT_EQ(provided.type(), QDBusMessage::ReplyMessage) << provided.errorMessage().toStdString();

    const QString menuPath = property(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    const MenuNode root = layout(item.first, menuPath);
    ASSERT_EQ(labels(root).value(5), "Settings…");
    menuCall(item.first, menuPath, QStringLiteral("Event"),
             {root.children[5].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QString window;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), QStringLiteral("^General$")});
        search.waitForFinished(5000);
        window = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
        return !window.isEmpty();
    }, 10000)) << "the settings window never showed";
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_USER_TIME")});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed().toStdString(), "_NET_WM_USER_TIME(CARDINAL) = 1000000000");
    // What task bars and window lists show says whose window it is.
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed(), "_NET_WM_NAME(UTF8_STRING) = \"General — Kestrune\"");
}

// An X11 tray without StatusNotifier: Qt's tray icon docks there, and gives way to the
// StatusNotifierItem once a watcher comes, so that no panel shows the icon twice.
TEST_F(TrayTest, OnX11WithoutAWatcherTheIconDocksInTheTrayUntilAWatcherComes) {
    FakeXEmbedTray tray;
    startKestrune();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.dockRequests().empty(); }, 20000)) << "the icon never asked to dock";
    const xcb_window_t icon = tray.dockRequests().front();

    startWatcher();
    const auto item = waitForItem();
    ASSERT_FALSE(item.first.isEmpty()) << "the item never registered when the watcher came";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.exists(icon); }, 10000)) << "the docked icon stays beside the item";
    EXPECT_EQ(tray.dockRequests().size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return kestrune::testing_support::runSelectedTests();
}
