#pragma once

#include "platform/LoginItemService.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrune {

// Starts Kestrune at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<application ID>.desktop. The entry is in force when it
// exists and the desktop has not switched it off (Hidden=true, or
// X-GNOME-Autostart-enabled=false, which the desktops' own settings write).
class AutostartLoginItem final : public LoginItemService {
public:
    // Shows the user where autostart entries are managed; given the autostart folder.
    using SettingsOpener = std::function<void(const QString& autostartDir)>;

    // `executable` is the binary to start at login, `configHome` the user's
    // configuration folder ($XDG_CONFIG_HOME).
    AutostartLoginItem(const QString& executable, QString configHome,
                       SettingsOpener openSettings = openDesktopAutostartSettings);

    // $XDG_CONFIG_HOME when it is set and absolute, else ~/.config.
    static QString defaultConfigHome();

    bool registerItem() override;
    bool unregisterItem() override;
    Status status() const override;
    void openLoginItemsSettings() override;

    QString autostartDir() const;
    QString entryPath() const;

    // The Exec value that starts `executable` with no arguments, quoted so that any
    // path survives the desktop's parsing.
    static QString execLine(const QString& executable);

    // The program that manages autostart entries on the first of `desktops`
    // (XDG_CURRENT_DESKTOP) that has one installed; `find` answers the program's full
    // path, or an empty text when it is not installed.
    static std::optional<QStringList> autostartSettingsCommand(
        const QStringList& desktops, const std::function<QString(const QString&)>& find);

    // The desktop's autostart settings where a program for them is installed, else the
    // folder (or its nearest existing parent) in the default file manager.
    static void openDesktopAutostartSettings(const QString& autostartDir);

private:
    QString executable_;
    QString configHome_;
    SettingsOpener openSettings_;
};

}  // namespace kestrune
