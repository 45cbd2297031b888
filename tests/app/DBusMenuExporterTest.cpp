// The tray menu as a panel reads it over the bus: a private dbus-daemon, the exporter on one
// connection and a second connection playing the host.
#include "tray/DBusMenuExporter.h"
#include "tray/DBusMenuObject.h"
#include "tray/DBusMenuProperties.h"
#include "tray/DBusMenuTypes.h"

#include "PrivateBus.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrune {
namespace {

// The exporter and the host's calls share this path, so the two sides cannot drift apart.
const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Records the LayoutUpdated signals a host receives.
class LayoutSignals : public QObject {
    Q_OBJECT
public:
    QList<uint> revisions;
public Q_SLOTS:
    // Parent 0 is the root, so only changes of the whole menu are counted. The signature has to
    // match the SLOT() string used to connect it, which is checked only at run time.
    void layoutUpdated(uint revision, int parent) {
        if (parent == 0) revisions.append(revision);
    }
};

// Searches direct children by the label as hosts see it, so "&Enabled" is found as "_Enabled". The
// result points into item and is valid only as long as item is; null if nothing matches.
const DBusMenuLayoutItem* childLabelled(const DBusMenuLayoutItem& item, const QString& label) {
    for (const DBusMenuLayoutItem& child : item.children) {
        if (child.properties.value(QStringLiteral("label")).toString() == label) return &child;
    }
    return nullptr;
}

class DBusMenuExporterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.ok());
        // Two named connections to the private daemon, so calls and signals really cross the bus.
        // TearDown() gives the names up, and the next test can open them again on its own bus.
        app_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("menu-app")));
        host_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("menu-host")));
        ASSERT_TRUE(app_->isConnected() && host_->isConnected());
        exporter_ = std::make_unique<DBusMenuExporter>(*app_, menuPath, menu_, [this] { fill(); });
        ASSERT_TRUE(exporter_->exported());
    }

    void TearDown() override {
        // The exporter uses the app's connection and has to go first. The handles follow before
        // the names are disconnected, because a connection stays open while a QDBusConnection
        // still refers to it.
        exporter_.reset();
        app_.reset();
        host_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-host"));
    }

    // Rebuilds the menu with new actions, as the tray does at every fill.
    void fill() {
        ++fills_;
        // clear() does not delete submenus, and they would pile up as children of menu_ with every
        // fill. They have to be collected before clear(), while their actions can still be
        // reached.
        for (QAction* action : menu_.actions()) {
            if (QMenu* sub = action->menu()) sub->deleteLater();
        }
        menu_.clear();
        QAction* enabled = menu_.addAction(QStringLiteral("&Enabled"));
        enabled->setCheckable(true);
        // on_ and status_ are read here and nowhere else, so a test that changes them alters
        // nothing until the next fill.
        enabled->setChecked(on_);
        menu_.addAction(status_)->setEnabled(false);
        menu_.addSeparator();
        auto* players = new QMenu(QStringLiteral("Player"), &menu_);
        // An action group is exclusive by default, which is what makes the players "radio" entries
        // while Enabled is a "checkmark".
        auto* group = new QActionGroup(players);
        for (const QString& name : {QStringLiteral("Spotify"), QStringLiteral("Other")}) {
            QAction* player = players->addAction(name);
            player->setCheckable(true);
            player->setChecked(name == QStringLiteral("Spotify"));
            group->addAction(player);
        }
        menu_.addMenu(players);
        QAction* quit = menu_.addAction(QStringLiteral("Quit"));
        quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
        QObject::connect(quit, &QAction::triggered, [this] {
            ++quits_;
            // Destroys the exporter from within the handler of a click it delivered, as quitting
            // the app can. The exporter must not touch its own members after triggering the
            // action.
            if (quitEndsExporter_) exporter_.reset();
        });
    }

    // Asynchronous on purpose: the exporter lives in this same thread and answers from its event
    // loop. A blocking call would stop that loop and wait for a reply that could not be sent.
    QDBusMessage call(const QString& method, const QVariantList& arguments, const QString& interface = menuInterface) {
        QDBusMessage message = QDBusMessage::createMethodCall(app_->baseService(), menuPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(host_->asyncCall(message));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }));
        return watcher.reply();
    }

    // The defaults ask for the whole tree: root 0, depth -1 for no limit, and an empty name list
    // for all properties. An unusable reply fails the test and yields revision 0 with an empty
    // item.
    std::pair<uint, DBusMenuLayoutItem> layout(int parent = 0, int depth = -1) {
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {parent, depth, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() != 2) return {};
        return {reply.arguments().at(0).toUInt(), qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1))};
    }

    // A call on the host's connection: once it is answered, every signal sent before has arrived.
    void roundTrip() {
        call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{}), QStringList()});
        // Signals that have arrived reach their slots through the event loop, so run it once more
        // before a test counts them.
        QCoreApplication::processEvents();
    }

    PrivateBus bus_;
    std::unique_ptr<QDBusConnection> app_;
    std::unique_ptr<QDBusConnection> host_;
    // Declared before exporter_, which works on this menu and so must be destroyed first.
    QMenu menu_;
    std::unique_ptr<DBusMenuExporter> exporter_;
    int fills_ = 0;
    int quits_ = 0;
    bool quitEndsExporter_ = false;
    bool on_ = true;
    QString status_ = QStringLiteral("Redirecting to Spotify");
};

TEST_F(DBusMenuExporterTest, TheFirstReadFillsTheMenuAndCarriesWhatHostsDraw) {
    const auto [revision, root] = layout();
    // Creating the exporter in SetUp() filled nothing; this one fill comes from the GetLayout
    // call.
    EXPECT_EQ(fills_, 1);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    // Enabled, the status line, the separator, Player and Quit.
    ASSERT_EQ(root.children.size(), 5);

    const QVariantMap enabled = root.children.at(0).properties;
    EXPECT_EQ(enabled.value(QStringLiteral("label")), QStringLiteral("_Enabled"));
    EXPECT_EQ(enabled.value(QStringLiteral("toggle-type")), QStringLiteral("checkmark"));
    EXPECT_EQ(enabled.value(QStringLiteral("toggle-state")), 1);
    EXPECT_FALSE(enabled.contains(QStringLiteral("enabled")));  // defaults are left out

    const QVariantMap status = root.children.at(1).properties;
    EXPECT_EQ(status.value(QStringLiteral("enabled")), false);
    EXPECT_FALSE(status.contains(QStringLiteral("toggle-type")));

    // The whole map is compared: a separator carries its type and nothing else.
    EXPECT_EQ(root.children.at(2).properties,
              (QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}}));

    const DBusMenuLayoutItem& players = root.children.at(3);
    EXPECT_EQ(players.properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    ASSERT_EQ(players.children.size(), 2);
    EXPECT_EQ(players.children.at(0).properties.value(QStringLiteral("toggle-type")), QStringLiteral("radio"));
    EXPECT_EQ(players.children.at(0).properties.value(QStringLiteral("toggle-state")), 1);
    EXPECT_EQ(players.children.at(1).properties.value(QStringLiteral("toggle-state")), 0);

    const QVariant shortcut = root.children.at(4).properties.value(QStringLiteral("shortcut"));
    // A shortcut is a list of key presses, each a list of names, so Ctrl+Q is one press of two
    // names.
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
    // The direction is set for the whole application, so it is turned back right after the check.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(property("TextDirection"), QStringLiteral("rtl"));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(DBusMenuExporterTest, ItemsKeepTheirIdsAcrossFillsAndAClickReachesTheCurrentAction) {
    const auto [revision, before] = layout();
    const DBusMenuLayoutItem* quit = childLabelled(before, QStringLiteral("Quit"));
    ASSERT_NE(quit, nullptr);
    // The status line, which fill() always disables.
    const int disabledId = before.children.at(1).id;

    exporter_->refresh();  // new actions, same items
    const auto [sameRevision, after] = layout();
    // One fill for the first read, one for refresh() and one for the second read.
    EXPECT_EQ(fills_, 3);
    EXPECT_EQ(sameRevision, revision);
    EXPECT_EQ(childLabelled(after, QStringLiteral("Quit"))->id, quit->id);
    // Ids are kept inside the submenu as well, although its QMenu was replaced by a new one.
    EXPECT_EQ(after.children.at(3).children.at(1).id, before.children.at(3).children.at(1).id);

    // The click on the id read before the fill triggers the new Quit, once the call has returned,
    // even though Quit tears the exporter down.
    exporter_->refresh();
    quitEndsExporter_ = true;
    const QDBusMessage reply = call(QStringLiteral("Event"), {quit->id, QStringLiteral("clicked"),
                                                              QVariant::fromValue(QDBusVariant(0)), 0u});
    // The reply still arrives although the click removes the exporter, so the action has to run
    // after the answer and not within it.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits_ == 1; }));
    EXPECT_EQ(exporter_, nullptr);

    // Disabled items and unknown ids do nothing; EventGroup names the unknown ones.
    exporter_ = std::make_unique<DBusMenuExporter>(*app_, menuPath, menu_, [this] { fill(); });
    quitEndsExporter_ = false;
    const DBusMenuEventList events{{disabledId, QStringLiteral("clicked"), QDBusVariant(0), 0},
                                   {4242, QStringLiteral("clicked"), QDBusVariant(0), 0}};
    const QDBusMessage group = call(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    // disabledId was read from the exporter that is gone. The new one has to give the status line
    // the same id, or it would be listed here next to 4242.
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(0)), QList<int>{4242});
}

TEST_F(DBusMenuExporterTest, AClickIsCarriedOutAfterTheCallReturns) {
    layout();
    // The layout is a temporary that lasts to the end of this statement, so the id is copied out
    // rather than the pointer kept.
    const int quitId = childLabelled(layout().second, QStringLiteral("Quit"))->id;
    auto* object = exporter_->findChild<DBusMenuObject*>();
    ASSERT_NE(object, nullptr);
    // Called directly in the same thread, with no bus or event loop between. When it returns, just
    // the call itself has finished, so quits_ must still be 0.
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "Event", Q_ARG(int, quitId), Q_ARG(QString, QStringLiteral("clicked")),
                                          Q_ARG(QDBusVariant, QDBusVariant(0)), Q_ARG(uint, 0u)));
    EXPECT_EQ(quits_, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits_ == 1; }));
}

TEST_F(DBusMenuExporterTest, HostsHearOfAChangedMenuOnceAndOfAnUnchangedOneNever) {
    // No host has asked yet: the menu stays empty, as in a desktop without a tray.
    exporter_->refresh();
    EXPECT_EQ(fills_, 0);

    LayoutSignals heard;
    ASSERT_TRUE(host_->connect(app_->baseService(), menuPath, menuInterface, QStringLiteral("LayoutUpdated"), &heard,
                               SLOT(layoutUpdated(uint, int))));
    const uint first = layout().first;
    // Wait for signals caused by the first read before clearing the list, or a late one would be
    // counted as a change further down.
    roundTrip();
    heard.revisions.clear();

    // Nothing changed: refreshing, re-reading and asking before showing stay silent.
    exporter_->refresh();
    layout();
    // False tells the host that the layout it has is still current.
    EXPECT_EQ(call(QStringLiteral("AboutToShow"), {0}).arguments().value(0), false);
    roundTrip();
    EXPECT_TRUE(heard.revisions.isEmpty());

    status_ = QStringLiteral("Redirection is off");
    exporter_->refresh();
    layout();  // the host re-reads on the signal; that must not start another round
    roundTrip();
    ASSERT_EQ(heard.revisions.size(), 1);
    EXPECT_GT(heard.revisions.at(0), first);
    // The signal carries the revision that a following read returns, so a host can tell that it is
    // up to date.
    EXPECT_EQ(layout().first, heard.revisions.at(0));

    // A host that asks before showing learns of a change made without refresh().
    on_ = false;
    // Asking fills the menu again, and the comparison finds the new toggle state. That gives true,
    // and a signal as well.
    EXPECT_EQ(call(QStringLiteral("AboutToShow"), {0}).arguments().value(0), true);
    const QDBusMessage group = call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 4242})});
    // The call just before has already taken in the change, so nothing is left to update for id 0.
    // The second list names the unknown id.
    EXPECT_TRUE(qdbus_cast<QList<int>>(group.arguments().value(0)).isEmpty());
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(1)), QList<int>{4242});
    roundTrip();
    // One for the status text and one for the toggle; the group call added none.
    EXPECT_EQ(heard.revisions.size(), 2);
}

TEST_F(DBusMenuExporterTest, BadRequestsGetAnErrorAndLeaveTheMenuServing) {
    const int quitId = childLabelled(layout().second, QStringLiteral("Quit"))->id;
    // Unknown ids and names come first, then calls whose argument types or count do not fit the
    // method.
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
    // Two of the rows name Quit's real id in malformed events, and neither may trigger it.
    EXPECT_EQ(quits_, 0);

    const QDBusMessage fallback = call(QStringLiteral("GetProperty"), {quitId, QStringLiteral("enabled")});
    // A property left out of the layout because it has its default value can still be asked for by
    // name. That sets it apart from an unknown name, which is an error.
    EXPECT_EQ(fallback.arguments().value(0).value<QDBusVariant>().variant(), true);
    EXPECT_EQ(layout().second.children.size(), 5);
}

TEST(DBusMenuProperties, LabelsTurnQtMnemonicsIntoUnderscores) {
    // "&" marks the mnemonic in Qt and "_" does for hosts, so a literal underscore is doubled.
    // "&&&x" reads as "&&", a plain ampersand, then "&x", which gives "&_x". A lone "&" at the end
    // marks nothing and stays.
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
    // Modifiers come out in a fixed order whatever the input: Meta+Shift+Alt becomes Alt, Shift,
    // Super. Letters are lower case, punctuation goes by name, and a sequence of two presses gives
    // two lists. A key without a known name gives no shortcut at all.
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
    QAction action(QIcon(red), QStringLiteral("Spotify"));
    const QByteArray png = dbusMenuProperties(action).value(QStringLiteral("icon-data")).toByteArray();
    // Naming the format makes this fail for anything but PNG data: the image would be null and its
    // size 0 by 0. The source is 32 pixels wide, so the size also proves the scaling.
    EXPECT_EQ(QImage::fromData(png, "PNG").size(), QSize(16, 16));
}

// libdbusmenu's own client reads the whole menu.
TEST_F(DBusMenuExporterTest, LibdbusmenuReadsTheMenu) {
    const QString dumper = QStringLiteral("/usr/libexec/dbusmenu-dumper");
    // The tool is an optional package, so its absence skips the test instead of failing it.
    if (!QFileInfo(dumper).isExecutable()) GTEST_SKIP() << "dbusmenu-dumper missing (libdbusmenu-tools)";
    QProcess process;
    // Points the tool at the private daemon instead of the session bus of the user.
    process.setProcessEnvironment(bus_.environment());
    process.start(dumper, {QStringLiteral("--dbus-name=") + app_->baseService(), QStringLiteral("--dbus-object=") + menuPath});
    // qWaitFor keeps the event loop running, which the exporter needs to answer the tool.
    // QProcess::waitForFinished() would block this thread and leave both sides waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000));
    const QString dump = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Labels appear in the form sent to hosts, hence '_Enabled'. The two players prove that the
    // submenu was read too.
    for (const char* expected : {"'_Enabled'", "'Spotify'", "'Other'", "'Quit'", "'separator'", "[['Control', 'q']]"}) {
        EXPECT_TRUE(dump.contains(QString::fromLatin1(expected))) << expected << "\n" << dump.toStdString();
    }
}

}  // namespace
}  // namespace kestrune

#include "DBusMenuExporterTest.moc"
