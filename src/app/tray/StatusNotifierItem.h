#pragma once

#include "StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace kestrune {

class DBusMenuExporter;

// The tray icon as StatusNotifier hosts see it: org.kde.StatusNotifierItem at
// /StatusNotifierItem under a bus name of its own, with the menu beside it as dbusmenu.
// It registers with the session's StatusNotifierWatcher whenever one is there, and the
// bus name goes when the item does, which is how hosts learn that it is gone.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    struct Look {
        QString iconName;  // a theme icon the host can find; empty when there is none
        QIcon pictures;  // for hosts that cannot find the name
        QString toolTipTitle;
        QString toolTipText;
    };

    static constexpr const char* objectPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/StatusNotifierMenu";

    // `refill` fills `menu` afresh from the current state.
    StatusNotifierItem(const QDBusConnection& bus, QMenu& menu, std::function<void()> refill);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    DBusMenuExporter& menuExporter() { return *menu_; }

    // Whether the session's watcher holds the item, so that panels show it. Empty until the
    // bus has answered, so that nothing is decided on a guess.
    std::optional<bool> registered() const { return registered_; }

signals:
    void registrationChanged();
    // A host that does not honour ItemIsMenu asked for the menu. The point it names is left
    // out: hosts on Wayland cannot know where they are on the screen.
    void menuRequested();

private:
    void requestName();
    void registerWithWatcher();
    void setRegistered(bool registered);

    QDBusConnection bus_;
    QString serviceName_;
    Look look_;
    std::unique_ptr<DBusMenuExporter> menu_;
    QDBusServiceWatcher watcher_;
    bool nameOwned_ = false;
    std::optional<bool> registered_;
};

}  // namespace kestrune
