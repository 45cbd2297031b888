#include "AutostartLoginItem.h"

#include "BuildConfig.h"
#include "linux/common/GLibPtr.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

namespace kestrune {

namespace {


// Entries are UTF-8 text, but the file itself lives at a path in the file-system encoding.
QByteArray pathBytes(const QString& path) { return QFile::encodeName(path); }

bool readBoolean(GKeyFile* entry, const char* key, bool fallback) {
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, key, &error);
    if (error) {
        g_clear_error(&error);
        return fallback;
    }
    return value != FALSE;
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(const QString& executable, QString configHome, SettingsOpener openSettings)
    : executable_(QFileInfo(executable).absoluteFilePath()),
      configHome_(std::move(configHome)),
      openSettings_(std::move(openSettings)) {}

QString AutostartLoginItem::defaultConfigHome() {
    // Qt follows the XDG rules: $XDG_CONFIG_HOME when absolute, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString AutostartLoginItem::autostartDir() const { return configHome_ + QStringLiteral("/autostart"); }

QString AutostartLoginItem::entryPath() const {
    return autostartDir() + QLatin1Char('/') + QStringLiteral(KESTRUNE_APP_ID) + QStringLiteral(".desktop");
}

QString AutostartLoginItem::execLine(const QString& executable) {
    // Quoted argument: ", `, $ and \ take a backslash. A literal % is always written %%.
    // The string-value escapes (\\, \n, \s ...) are added by GKeyFile when the value is stored.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

bool AutostartLoginItem::registerItem() {
    // Folders the XDG base-directory rules have us create are private to the user.
    if (g_mkdir_with_parents(pathBytes(autostartDir()).constData(), 0700) != 0) return false;

    const GLibPtr<GKeyFile> entry(g_key_file_new());
    g_key_file_set_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP, "Type", "Application");
    g_key_file_set_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP, "Name", "Kestrune");
    g_key_file_set_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP, "Exec", execLine(executable_).toUtf8().constData());
    // Once Kestrune is uninstalled, the session skips the entry instead of failing to start it
    // at every login.
    g_key_file_set_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP, "TryExec", QFile::encodeName(executable_).constData());
    g_key_file_set_boolean(entry.get(), G_KEY_FILE_DESKTOP_GROUP, "X-GNOME-Autostart-enabled", TRUE);
    gsize length = 0;
    const GLibPtr<char> data(g_key_file_to_data(entry.get(), &length, nullptr));

    // Written to a temporary file and renamed over the entry: a session starting at the
    // same moment sees the old entry or the new one, never half of one.
    GError* error = nullptr;
    const bool written = g_file_set_contents_full(pathBytes(entryPath()).constData(), data.get(),
                                                  static_cast<gssize>(length), G_FILE_SET_CONTENTS_CONSISTENT,
                                                  0644, &error);
    g_clear_error(&error);
    return written;
}

bool AutostartLoginItem::unregisterItem() {
    if (g_remove(pathBytes(entryPath()).constData()) == 0) return true;
    return errno == ENOENT;  // nothing to remove is what was asked for
}

LoginItemService::Status AutostartLoginItem::status() const {
    const GLibPtr<GKeyFile> entry(g_key_file_new());
    // An entry the desktop cannot read starts nothing, so it counts as absent.
    if (g_key_file_load_from_file(entry.get(), pathBytes(entryPath()).constData(), G_KEY_FILE_NONE, nullptr) &&
        g_key_file_has_group(entry.get(), G_KEY_FILE_DESKTOP_GROUP) && !readBoolean(entry.get(), "Hidden", false) &&
        readBoolean(entry.get(), "X-GNOME-Autostart-enabled", true)) {
        return Status::enabled;
    }
    return Status::notRegistered;
}

void AutostartLoginItem::openLoginItemsSettings() {
    if (openSettings_) openSettings_(autostartDir());
}

std::optional<QStringList> AutostartLoginItem::autostartSettingsCommand(
    const QStringList& desktops, const std::function<QString(const QString&)>& find) {
    struct Tool {
        const char* desktop;
        QStringList command;
    };
    // Each desktop's own page for autostart entries, best first.
    static const Tool tools[] = {
        {"KDE", {QStringLiteral("systemsettings"), QStringLiteral("kcm_autostart")}},
        {"KDE", {QStringLiteral("systemsettings5"), QStringLiteral("kcm_autostart")}},
        {"GNOME", {QStringLiteral("gnome-session-properties")}},
        {"GNOME", {QStringLiteral("gnome-tweaks")}},
        {"X-Cinnamon", {QStringLiteral("cinnamon-session-properties")}},
        {"MATE", {QStringLiteral("mate-session-properties")}},
        {"XFCE", {QStringLiteral("xfce4-session-settings")}},
        {"LXQt", {QStringLiteral("lxqt-config-session")}},
    };
    for (const QString& desktop : desktops) {
        for (const Tool& tool : tools) {
            if (desktop.compare(QLatin1String(tool.desktop), Qt::CaseInsensitive) != 0) continue;
            const QString program = find(tool.command.first());
            if (program.isEmpty()) continue;
            QStringList command = tool.command;
            command.first() = program;
            return command;
        }
    }
    return std::nullopt;
}

void AutostartLoginItem::openDesktopAutostartSettings(const QString& autostartDir) {
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const auto command = autostartSettingsCommand(
        desktops, [](const QString& program) { return QStandardPaths::findExecutable(program); });
    if (command && QProcess::startDetached(command->first(), command->mid(1))) return;

    // The folder may be what could not be created; show the nearest one that exists.
    QString folder = QDir::cleanPath(autostartDir);
    while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).path()) folder = QFileInfo(folder).path();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace kestrune
