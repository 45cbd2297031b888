// Renders the settings window (both panes, with and without Spotify) and the welcome
// window to PNG files, in a light and a dark palette and in German, for a person to look at;
// then both without a tray, an alert and the About panel.
// Usage: settings_screenshots <output folder>

#include "settings/PlayerSettingsView.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"
#include "welcome/WelcomeWindowController.h"

#include "AboutDialog.h"
#include "FakeApplicationCatalogue.h"
#include "FakeApplicationLauncher.h"
#include "FakeLaunchMonitor.h"
#include "FakeWindowCloser.h"
#include "FakeServices.h"
#include "QtAlerts.h"
#include "core/AboutPanel.h"
#include "core/Preferences.h"
#include "linux/common/QtBundle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

using namespace kestrune;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Stand-ins for application icons: a rounded square in the player's colour with its initial.
QString makeIcon(const QTemporaryDir& dir, const QString& name, QColor colour) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, name.left(1));
    painter.end();
    const QString path = dir.filePath(name + ".png");
    image.save(path);
    return path;
}

struct Scene {
    fakes::FakeApplicationCatalogue applications;
    fakes::FakeApplicationLauncher launcher;
    fakes::MemoryDefaults defaults;
    fakes::FakeLoginItemService loginItems;
    fakes::FakeTrayPresence tray;
    fakes::FakeLaunchMonitor launches;
    fakes::FakeWindowCloser windows;
    const Bundle& bundle;

    Scene(const QTemporaryDir& icons, std::initializer_list<const char*> installed, const Bundle& texts)
        : bundle(texts) {
        Preferences(defaults, applications).registerDefaults();
        for (const char* id : installed) {
            for (const Player& player : Players::all()) {
                if (player.id != id) continue;
                const QString name = QString::fromStdString(player.name);
                const QColor colour = QColor::fromHsv(static_cast<int>(qHash(name) % 360), 170, 190);
                applications.install(id, Icon{Icon::Source::file, makeIcon(icons, name, colour).toStdString()});
            }
        }
    }
};

bool save(QWidget* window, const QString& path) {
    settle();
    const QPixmap shot = window->grab();
    if (!shot.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), shot.width(), shot.height());
    return true;
}

QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x45, 0x45, 0x45));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Mid, QColor(0x5a, 0x5a, 0x5a));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0xee, 0xee, 0xee, 140));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return dark;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build-screens");
    if (!QDir().mkpath(out)) return 1;
    QTemporaryDir icons;
    bool ok = true;
    const fakes::FakeBundle english;
    const QtBundle german(QLocale(QLocale::German));

    struct Variant {
        const char* suffix;
        bool dark;
        const Bundle& texts;
    };
    for (const Variant& variant : {Variant{"", false, english}, Variant{"-dark", true, english},
                                   Variant{"-de", false, german}}) {
        QApplication::setPalette(variant.dark ? darkPalette() : QApplication::style()->standardPalette());
        const QString suffix = QString::fromLatin1(variant.suffix);
        const Bundle& texts = variant.texts;

        {
            Scene scene(icons, {"com.tidal.desktop", "com.deezer.deezer-desktop"}, texts);
            // Apple Music as a user may have it: one client twice, another caught only when the desktop starts it.
            scene.launches.setWatchedEntries({{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::everywhere},
                                              {"cider", "Cider", Packaging::package, LaunchCoverage::everywhere},
                                              {"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly}});
            QElapsedTimer timer;
            timer.start();
            SettingsWindowController settings(scene.applications, scene.launcher, scene.defaults, scene.bundle,
                                              scene.loginItems, scene.tray, scene.launches, scene.windows);
            settings.show(SettingsPane::general);
            settle();
            std::printf("settings window built and shown in %.1f ms\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
            ok &= save(settings.window(), out + "/settings-general" + suffix + ".png");
            settings.show(SettingsPane::player);
            ok &= save(settings.window(), out + "/settings-player-without-spotify" + suffix + ".png");
        }
        {
            Scene scene(icons, {"com.spotify.client", "com.qobuz.desktop"}, texts);
            SettingsWindowController settings(scene.applications, scene.launcher, scene.defaults, scene.bundle,
                                              scene.loginItems, scene.tray, scene.launches, scene.windows);
            settings.show(SettingsPane::player);
            ok &= save(settings.window(), out + "/settings-player-with-spotify" + suffix + ".png");
        }
        {
            Scene scene(icons, {"com.spotify.client", "com.tidal.desktop", "com.deezer.deezer-desktop",
                                "com.amazon.music", "com.qobuz.desktop"}, texts);
            SettingsWindowController settings(scene.applications, scene.launcher, scene.defaults, scene.bundle,
                                              scene.loginItems, scene.tray, scene.launches, scene.windows);
            settings.show(SettingsPane::player);
            ok &= save(settings.window(), out + "/settings-player-all-installed" + suffix + ".png");
        }
        {
            Scene scene(icons, {"com.spotify.client", "com.deezer.deezer-desktop"}, texts);
            WelcomeWindowController welcome(scene.applications, scene.defaults, scene.bundle, scene.loginItems, scene.tray, [] {});
            welcome.show();
            ok &= save(welcome.window(), out + "/welcome" + suffix + ".png");
        }
    }

    // Without a tray, an alert, and the About panel: light, in English.
    QApplication::setPalette(QApplication::style()->standardPalette());
    {
        Scene scene(icons, {"com.tidal.desktop"}, english);
        scene.tray.set(false);
        SettingsWindowController settings(scene.applications, scene.launcher, scene.defaults, scene.bundle, scene.loginItems,
                                          scene.tray, scene.launches, scene.windows);
        settings.show(SettingsPane::general);
        settle();
        ok &= save(settings.window(), out + "/settings-general-no-tray.png");
    }
    {
        Scene scene(icons, {}, english);
        scene.tray.set(false);
        WelcomeWindowController welcome(scene.applications, scene.defaults, scene.bundle, scene.loginItems, scene.tray, [] {});
        welcome.show();
        ok &= save(welcome.window(), out + "/welcome-no-tray-nothing-chosen.png");
    }
    {
        QtAlerts alerts;
        alerts.onShown = [&](QMessageBox& box) {
            settle();
            ok &= save(&box, out + "/alert-no-player.png");
            box.close();
        };
        alerts.show({"No music player selected",
                     "Kestrune left Apple Music open. Choose a player in Kestrune Settings, or get Spotify.",
                     {"Open Settings", "Get Spotify", "Cancel"}},
                    [](int) {});
    }
    {
        AboutDialog about(aboutPanel(english), "Version %@", [](const std::string&) {});
        about.show();
        settle();
        ok &= save(&about, out + "/about.png");
    }
    return ok ? 0 : 1;
}
