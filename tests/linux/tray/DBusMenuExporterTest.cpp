// The tray menu as a panel reads it over the bus: a private dbus-daemon, the exporter on one
// connection and a second connection playing the host.
#include "linux/tray/DBusMenuExporter.h"
#include "linux/tray/DBusMenuProperties.h"
#include "linux/tray/DBusMenuTypes.h"
#include "linux/tray/TrayMenu.h"

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune {
namespace {

const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Records the change signals a host receives.
class MenuSignals : public QObject {
    Q_OBJECT
public:
    QList<uint> revisions;
    QList<QList<DBusMenuItem>> updated;
    QList<QList<DBusMenuItemKeys>> removed;
public Q_SLOTS:
    void layoutUpdated(uint revision, int parent) {
        if (parent == 0) revisions.append(revision);
    }
    void itemsPropertiesUpdated(const QDBusMessage& message) {
        updated.append(qdbus_cast<QList<DBusMenuItem>>(message.arguments().value(0)));
        removed.append(qdbus_cast<QList<DBusMenuItemKeys>>(message.arguments().value(1)));
    }
};

const DBusMenuLayoutItem* childLabelled(const DBusMenuLayoutItem& item, const QString& label) {
    for (const DBusMenuLayoutItem& child : item.children) {
        if (child.properties.value(QStringLiteral("label")).toString() == label) return &child;
    }
    return nullptr;
}

// The menu as the application feeds it: ids of its own, items filled from the state below.
class FakeTrayMenu final : public TrayMenu {
public:
    void refill() override {
        ++fills;
        using Toggle = TrayMenuItem::Toggle;
        auto item = [](int id, QString text) {
            TrayMenuItem made;
            made.id = id;
            made.text = std::move(text);
            return made;
        };
        TrayMenuItem enabled = item(1, QStringLiteral("&Enabled"));
        enabled.toggle = Toggle::checkmark;
        enabled.checked = on;
        TrayMenuItem line = item(2, status);
        line.enabled = statusEnabled;
        TrayMenuItem separator;
        separator.id = 3;
        separator.separator = true;
        TrayMenuItem players = item(4, QStringLiteral("Player"));
        players.submenu = true;
        for (const auto& [id, name] : {std::pair{5, QStringLiteral("Spotify")}, std::pair{6, QStringLiteral("Other")}}) {
            TrayMenuItem player = item(id, name);
            player.toggle = Toggle::radio;
            player.checked = id == 5;
            players.children.push_back(player);
        }
        if (withDeezer) {
            TrayMenuItem deezer = item(9, QStringLiteral("Deezer"));
            deezer.toggle = Toggle::radio;
            players.children.push_back(deezer);
        }
        TrayMenuItem quit = item(7, QStringLiteral("Quit"));
        quit.shortcut = QKeySequence(QStringLiteral("Ctrl+Q"));
        items_ = {enabled, line, separator, players, quit};
    }
    std::vector<TrayMenuItem> items() const override { return items_; }
    void activate(int id) override {
        activated.push_back(id);
        if (onActivate) onActivate(id);
    }

    int fills = 0;
    bool on = true;
    bool withDeezer = false;
    bool statusEnabled = false;
    QString status = QStringLiteral("Redirecting to Spotify");
    std::vector<int> activated;
    std::function<void(int)> onActivate;

private:
    std::vector<TrayMenuItem> items_;
};

class DBusMenuExporterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.ok());
        app_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("menu-app")));
        host_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("menu-host")));
        ASSERT_TRUE(app_->isConnected() && host_->isConnected());
        exporter_ = std::make_unique<DBusMenuExporter>(*app_, menuPath, menu_);
        ASSERT_TRUE(exporter_->exported());
    }

    void TearDown() override {
        exporter_.reset();
        app_.reset();
        host_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-host"));
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments, const QString& interface = menuInterface) {
        QDBusMessage message = QDBusMessage::createMethodCall(app_->baseService(), menuPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(host_->asyncCall(message));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }));
        return watcher.reply();
    }

    std::pair<uint, DBusMenuLayoutItem> layout(int parent = 0, int depth = -1) {
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {parent, depth, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() != 2) return {};
        return {reply.arguments().at(0).toUInt(), qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1))};
    }

    // A call on the host's connection: once it is answered, every signal sent before has arrived.
    void roundTrip() {
        call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{}), QStringList()});
        QCoreApplication::processEvents();
    }

    void listen(MenuSignals& heard) {
        ASSERT_TRUE(host_->connect(app_->baseService(), menuPath, menuInterface, QStringLiteral("LayoutUpdated"), &heard,
                                   SLOT(layoutUpdated(uint, int))));
        ASSERT_TRUE(host_->connect(app_->baseService(), menuPath, menuInterface, QStringLiteral("ItemsPropertiesUpdated"),
                                   &heard, SLOT(itemsPropertiesUpdated(QDBusMessage))));
    }

    PrivateBus bus_;
    std::unique_ptr<QDBusConnection> app_;
    std::unique_ptr<QDBusConnection> host_;
    FakeTrayMenu menu_;
    std::unique_ptr<DBusMenuExporter> exporter_;
};

TEST_F(DBusMenuExporterTest, TheFirstReadFillsTheMenuAndCarriesWhatHostsDraw) {
    const auto [revision, root] = layout();
    EXPECT_EQ(menu_.fills, 1);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    ASSERT_EQ(root.children.size(), 5);

    const QVariantMap enabled = root.children.at(0).properties;
    EXPECT_EQ(enabled.value(QStringLiteral("label")), QStringLiteral("_Enabled"));
    EXPECT_EQ(enabled.value(QStringLiteral("toggle-type")), QStringLiteral("checkmark"));
    EXPECT_EQ(enabled.value(QStringLiteral("toggle-state")), 1);
    EXPECT_FALSE(enabled.contains(QStringLiteral("enabled")));  // defaults are left out

    const QVariantMap status = root.children.at(1).properties;
    EXPECT_EQ(status.value(QStringLiteral("enabled")), false);
    EXPECT_FALSE(status.contains(QStringLiteral("toggle-type")));

    EXPECT_EQ(root.children.at(2).properties,
              (QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}}));

    const DBusMenuLayoutItem& players = root.children.at(3);
    EXPECT_EQ(players.properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    ASSERT_EQ(players.children.size(), 2);
    EXPECT_EQ(players.children.at(0).properties.value(QStringLiteral("toggle-type")), QStringLiteral("radio"));
    EXPECT_EQ(players.children.at(0).properties.value(QStringLiteral("toggle-state")), 1);
    EXPECT_EQ(players.children.at(1).properties.value(QStringLiteral("toggle-state")), 0);

    const QVariant shortcut = root.children.at(4).properties.value(QStringLiteral("shortcut"));
    EXPECT_EQ(qdbus_cast<DBusMenuShortcut>(shortcut), (DBusMenuShortcut{{QStringLiteral("Control"), QStringLiteral("q")}}));

    // One level down, the submenu comes without its items; only the asked-for properties come.
    const QDBusMessage shallow = call(QStringLiteral("GetLayout"), {0, 1, QStringList{QStringLiteral("label")}});
    const auto top = qdbus_cast<DBusMenuLayoutItem>(shallow.arguments().value(1));
    ASSERT_EQ(top.children.size(), 5);
    EXPECT_TRUE(top.children.at(3).children.isEmpty());
    EXPECT_EQ(top.children.at(3).properties.keys(), QStringList{QStringLiteral("label")});
    EXPECT_EQ(revision, shallow.arguments().value(0).toUInt());  // nothing changed in between

    const auto property = [this](const char* name) {
        const QDBusMessage reply = call(QStringLiteral("Get"), {menuInterface, QString::fromLatin1(name)},
                                        QStringLiteral("org.freedesktop.DBus.Properties"));
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    EXPECT_EQ(property("Version"), 3u);
    EXPECT_EQ(property("Status"), QStringLiteral("normal"));
    EXPECT_EQ(property("TextDirection"), QStringLiteral("ltr"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(property("TextDirection"), QStringLiteral("rtl"));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(DBusMenuExporterTest, AClickReachesTheItemOfItsIdAfterTheCallReturns) {
    const auto [revision, before] = layout();
    const DBusMenuLayoutItem* quit = childLabelled(before, QStringLiteral("Quit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->id, 7) << "the menu's own ids go out as they are";

    // Carried out once the call has returned, even when the click tears the exporter down.
    menu_.onActivate = [this](int) {
        EXPECT_EQ(menu_.activated.size(), 1u);
        exporter_.reset();
    };
    const QDBusMessage reply = call(QStringLiteral("Event"), {quit->id, QStringLiteral("clicked"),
                                                              QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return exporter_ == nullptr; }));
    EXPECT_EQ(menu_.activated, std::vector<int>{7});

    // Other events do nothing; EventGroup passes the known clicks and names the unknown ids.
    menu_.onActivate = nullptr;
    menu_.activated.clear();
    exporter_ = std::make_unique<DBusMenuExporter>(*app_, menuPath, menu_);
    layout();
    const DBusMenuEventList events{{2, QStringLiteral("clicked"), QDBusVariant(0), 0},
                                   {7, QStringLiteral("hovered"), QDBusVariant(0), 0},
                                   {4242, QStringLiteral("clicked"), QDBusVariant(0), 0}};
    const QDBusMessage group = call(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(0)), QList<int>{4242});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu_.activated.empty(); }));
    EXPECT_EQ(menu_.activated, std::vector<int>{2}) << "whether an item can be chosen is the menu's to say";
}

TEST_F(DBusMenuExporterTest, ChangedPropertiesGoOutAsSuchAndItemsThatComeOrGoAsANewLayout) {
    // No host has asked yet: the menu stays empty, as in a desktop without a tray.
    exporter_->refresh();
    EXPECT_EQ(menu_.fills, 0);

    MenuSignals heard;
    listen(heard);
    const uint first = layout().first;
    roundTrip();
    heard.revisions.clear();  // the first read filled the menu

    // Nothing changed: refreshing, re-reading and asking before showing stay silent.
    exporter_->refresh();
    layout();
    EXPECT_EQ(call(QStringLiteral("AboutToShow"), {0}).arguments().value(0), false);
    roundTrip();
    EXPECT_TRUE(heard.revisions.isEmpty());
    EXPECT_TRUE(heard.updated.isEmpty());

    // A new label and an item back at its default: the changed and the removed properties
    // of those items, and the same revision.
    menu_.status = QStringLiteral("Redirection is off");
    menu_.on = false;
    exporter_->refresh();
    layout();  // the host re-reads on the signal; that must not start another round
    roundTrip();
    EXPECT_TRUE(heard.revisions.isEmpty());
    ASSERT_EQ(heard.updated.size(), 1);
    ASSERT_EQ(heard.updated.at(0).size(), 2);
    EXPECT_EQ(heard.updated.at(0).at(0).id, 1);
    EXPECT_EQ(heard.updated.at(0).at(0).properties,
              (QVariantMap{{QStringLiteral("toggle-state"), 0}}));
    EXPECT_EQ(heard.updated.at(0).at(1).id, 2);
    EXPECT_EQ(heard.updated.at(0).at(1).properties,
              (QVariantMap{{QStringLiteral("label"), QStringLiteral("Redirection is off")}}));
    EXPECT_TRUE(heard.removed.at(0).isEmpty());
    EXPECT_EQ(layout().first, first);

    // Enabled again: the property is back at its default, and hosts are told to drop it.
    menu_.statusEnabled = true;
    exporter_->refresh();
    roundTrip();
    ASSERT_EQ(heard.removed.size(), 2);
    EXPECT_TRUE(heard.updated.at(1).isEmpty());
    ASSERT_EQ(heard.removed.at(1).size(), 1);
    EXPECT_EQ(heard.removed.at(1).at(0).id, 2);
    EXPECT_EQ(heard.removed.at(1).at(0).properties, QStringList{QStringLiteral("enabled")});
    heard.updated.clear();
    heard.removed.clear();

    // A player installed: one new layout, with a new revision, and the others keep their ids.
    menu_.withDeezer = true;
    exporter_->refresh();
    roundTrip();
    ASSERT_EQ(heard.revisions.size(), 1);
    EXPECT_GT(heard.revisions.at(0), first);
    EXPECT_TRUE(heard.updated.isEmpty());
    const auto [revision, root] = layout();
    EXPECT_EQ(revision, heard.revisions.at(0));
    ASSERT_EQ(root.children.at(3).children.size(), 3);
    EXPECT_EQ(root.children.at(3).children.at(2).id, 9);

    // A host that asks before showing learns of a change made without refresh().
    menu_.withDeezer = false;
    EXPECT_EQ(call(QStringLiteral("AboutToShow"), {0}).arguments().value(0), true);
    const QDBusMessage group = call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 4242})});
    EXPECT_TRUE(qdbus_cast<QList<int>>(group.arguments().value(0)).isEmpty());
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(1)), QList<int>{4242});
    roundTrip();
    EXPECT_EQ(heard.revisions.size(), 2);
}

TEST_F(DBusMenuExporterTest, BadRequestsGetAnErrorAndLeaveTheMenuServing) {
    const int quitId = childLabelled(layout().second, QStringLiteral("Quit"))->id;
    const struct {
        const char* method;
        QVariantList arguments;
    } cases[] = {
        {"GetLayout", {4242, -1, QStringList()}},
        {"GetProperty", {4242, QStringLiteral("label")}},
        {"GetProperty", {quitId, QStringLiteral("no-such-property")}},
        {"AboutToShow", {4242}},
        {"Event", {4242, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}},
        {"GetLayout", {QStringLiteral("0"), QStringLiteral("-1")}},                      // wrong types
        {"Event", {quitId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0))}},  // missing one
        {"EventGroup", {QVariant::fromValue(QList<int>{quitId})}},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = call(QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.method;
    }
    EXPECT_EQ(call(QStringLiteral("GetLayout"), {4242, -1, QStringList()}).errorName(),
              QDBusError::errorString(QDBusError::InvalidArgs));
    EXPECT_TRUE(menu_.activated.empty());

    const QDBusMessage fallback = call(QStringLiteral("GetProperty"), {quitId, QStringLiteral("enabled")});
    EXPECT_EQ(fallback.arguments().value(0).value<QDBusVariant>().variant(), true);
    EXPECT_EQ(layout().second.children.size(), 5);
}

TEST(DBusMenuProperties, LabelsTurnQtMnemonicsIntoUnderscores) {
    const struct {
        const char* qt;
        const char* host;
    } cases[] = {
        {"Quit", "Quit"},         {"&Quit", "_Quit"},       {"Save && Quit", "Save & Quit"},
        {"snake_case", "snake__case"}, {"&&&x", "&_x"},     {"ends with &", "ends with &"},
        {"Re&direct_to", "Re_direct__to"},
    };
    for (const auto& c : cases) EXPECT_EQ(dbusMenuLabel(QString::fromUtf8(c.qt)), QString::fromUtf8(c.host)) << c.qt;
}

TEST(DBusMenuProperties, ShortcutsUseTheKeyNamesHostsKnow) {
    const struct {
        QKeySequence keys;
        std::optional<DBusMenuShortcut> expected;
    } cases[] = {
        {QKeySequence(QStringLiteral("Ctrl+Q")), DBusMenuShortcut{{"Control", "q"}}},
        {QKeySequence(QStringLiteral("Ctrl+,")), DBusMenuShortcut{{"Control", "comma"}}},
        {QKeySequence(QStringLiteral("Meta+Shift+Alt+F5")), DBusMenuShortcut{{"Alt", "Shift", "Super", "F5"}}},
        {QKeySequence(QStringLiteral("Ctrl+X, Ctrl+Down")), DBusMenuShortcut{{"Control", "x"}, {"Control", "Down"}}},
        {QKeySequence(Qt::Key_MediaPlay), std::nullopt},
        {QKeySequence(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dbusMenuShortcut(c.keys), c.expected) << c.keys.toString().toStdString();
}

TEST(DBusMenuProperties, AnIconGoesAsA16PixelPng) {
    QPixmap red(32, 32);
    red.fill(Qt::red);
    TrayMenuItem item;
    item.text = QStringLiteral("Spotify");
    item.icon = QIcon(red);
    const QByteArray png = dbusMenuProperties(item).value(QStringLiteral("icon-data")).toByteArray();
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(16, 16));
}

// libdbusmenu's own client reads the whole menu.
TEST_F(DBusMenuExporterTest, LibdbusmenuReadsTheMenu) {
    const QString dumper = QStringLiteral("/usr/libexec/dbusmenu-dumper");
    if (!QFileInfo(dumper).isExecutable()) GTEST_SKIP() << "dbusmenu-dumper missing (libdbusmenu-tools)";
    QProcess process;
    process.setProcessEnvironment(bus_.environment());
    process.start(dumper, {QStringLiteral("--dbus-name=") + app_->baseService(), QStringLiteral("--dbus-object=") + menuPath});
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
    const QString dump = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    for (const char* expected : {"'_Enabled'", "'Spotify'", "'Other'", "'Quit'", "'separator'", "[['Control', 'q']]"}) {
        EXPECT_TRUE(dump.contains(QString::fromLatin1(expected))) << expected << "\n" << dump.toStdString();
    }
}

}  // namespace
}  // namespace kestrune

#include "DBusMenuExporterTest.moc"
