// Renders the settings window (both panes, with and without Spotify, every player
// installed), the welcome window, both without a tray, the alerts and the About panel to PNG
// files, in English, German and French, for a person to look at. The colours are those of
// the desktop it runs in: scripts/screenshots runs it once plain and once under KDE's Breeze
// Dark scheme, which Qt reads as it does on the desktop.
// Usage: settings_screenshots <output folder> [suffix of every file name]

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
#include "core/AppConstants.h"
#include "core/Preferences.h"
#include "core/UpdateCheck.h"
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

// Three rounds, because handling one batch of events may post another: a show asks for a layout,
// and a layout asks for a repaint. The count is fixed, so the call returns even when timers keep
// posting events.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Stand-ins for application icons: a rounded square in the player's colour with its initial.
QString makeIcon(const QTemporaryDir& dir, const QString& name, QColor colour) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill the corners outside the rounded
    // square would show whatever was there.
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
    // The player's name is the file name, so a player installed in several scenes writes the same
    // file again with the same picture.
    const QString path = dir.filePath(name + ".png");
    image.save(path);
    return path;
}

// The state one window is built on. Each block in main that shows the settings or welcome window
// makes its own, so no setting or installed player carries over to the next picture. It is
// declared before the window controller, which is therefore destroyed first.
struct Scene {
    fakes::FakeApplicationCatalogue applications;
    fakes::FakeApplicationLauncher launcher;
    fakes::MemoryDefaults defaults;
    fakes::FakeLoginItemService loginItems;
    fakes::FakeTrayPresence tray;
    fakes::FakeLaunchMonitor launches;
    fakes::FakeWindowCloser windows;
    // Held by reference: the bundle passed in has to outlive the scene, as those in main do by
    // living outside the language loop.
    const Bundle& bundle;

    Scene(const QTemporaryDir& icons, std::initializer_list<const char*> installed, const Bundle& texts)
        : bundle(texts) {
        Preferences(defaults, applications).registerDefaults();
        for (const char* id : installed) {
            // The ID is looked up among the known players to get a name, so an ID that matches
            // none of them installs nothing, without a message.
            for (const Player& player : Players::all()) {
                if (player.id != id) continue;
                const QString name = QString::fromStdString(player.name);
                // The hue comes from the name, so a player keeps its colour in each scene of a
                // run. The remainder is taken before the cast, which holds it within 0 to 359: a
                // hash of 725 gives hue 5. Saturation and value are fixed.
                const QColor colour = QColor::fromHsv(static_cast<int>(qHash(name) % 360), 170, 190);
                applications.install(id, Icon{Icon::Source::file, makeIcon(icons, name, colour).toStdString()});
            }
        }
    }
};

// Reports a failure on stderr and returns false instead of ending the program, so main can go on
// with the remaining pictures.
bool save(QWidget* window, const QString& path) {
    settle();
    // grab has the widget paint itself and its children into a pixmap, so the picture has no
    // window frame and needs no real screen.
    const QPixmap shot = window->grab();
    if (!shot.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), shot.width(), shot.height());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The zero keeps a platform already set in the environment; offscreen is used when there is
    // none. This has to precede QApplication, which loads the platform plugin as it is
    // constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build-screens");
    const QString scheme = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!QDir().mkpath(out)) return 1;
    // The icon files lie here until main returns, so the paths held by the scenes stay good
    // through the whole loop.
    QTemporaryDir icons;
    bool ok = true;
    const fakes::FakeBundle english;
    const QtBundle german(QLocale(QLocale::German));
    const QtBundle french(QLocale(QLocale::French));

    struct Language {
        const char* suffix;
        const Bundle& texts;
    };
    // The language suffix comes first, then the one from the command line: with "-dark" as second
    // argument the German General pane becomes settings-general-de-dark.png.
    for (const Language& language : {Language{"", english}, Language{"-de", german}, Language{"-fr", french}}) {
        const QString suffix = QString::fromLatin1(language.suffix) + scheme;
        const Bundle& texts = language.texts;

        {
            Scene scene(icons, {"com.tidal.desktop", "com.deezer.deezer-desktop"}, texts);
            // Apple Music as a user may have it: one client twice, another caught only when the
            // desktop starts it, and two web apps of two browsers.
            scene.launches.setCoverage(LaunchCoverage::unitsOnly);
            scene.launches.setWatchedEntries(
                {{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::everywhere},
                 {"cider", "Cider", Packaging::package, LaunchCoverage::everywhere},
                 {"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly},
                 {"chromium-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp,
                  LaunchCoverage::unitsOnly},
                 {"brave-blgdilankhbcpipclgpdndahbehalgkh-Profile_1", "Apple Music", Packaging::webApp,
                  LaunchCoverage::unitsOnly}});
            // The time covers building the controller, showing the window and the first settle,
            // but not the grab. 12,500,000 ns prints as 12.5 ms.
            QElapsedTimer timer;
            timer.start();
            SettingsWindowController settings(scene.applications, scene.launcher, scene.defaults, scene.bundle,
                                              scene.loginItems, scene.tray, scene.launches, scene.windows);
            settings.show(SettingsPane::general);
            settle();
            std::printf("settings window built and shown in %.1f ms\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
            // The & does not short-circuit: save runs even after an earlier failure, and one false
            // keeps ok false to the end.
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
        {
            Scene scene(icons, {"com.tidal.desktop"}, texts);
            // The tray goes before the controller is made, so the window opens without one instead
            // of losing it while on screen.
            scene.tray.set(false);
            SettingsWindowController settings(scene.applications, scene.launcher, scene.defaults, scene.bundle,
                                              scene.loginItems, scene.tray, scene.launches, scene.windows);
            settings.show(SettingsPane::general);
            settle();
            ok &= save(settings.window(), out + "/settings-general-no-tray" + suffix + ".png");
        }
        {
            Scene scene(icons, {}, texts);
            scene.tray.set(false);
            WelcomeWindowController welcome(scene.applications, scene.defaults, scene.bundle, scene.loginItems, scene.tray, [] {});
            welcome.show();
            ok &= save(welcome.window(), out + "/welcome-no-tray-nothing-chosen" + suffix + ".png");
        }
        // The alerts: no player chosen, and a newer version.
        const auto text = [&texts](EnglishText english) { return localized(texts, english); };
        const Alert noPlayer{text(Kestrune::tr("No music player selected")),
                             text(Kestrune::tr("Kestrune left Apple Music open. Choose a player in Kestrune Settings, "
                                               "or get Spotify.")),
                             {text(Kestrune::tr("Open Settings")), text(Kestrune::tr("Get Spotify")), text(Kestrune::tr("Cancel"))}};
        const Alert update = decideUpdate(VersionInfo{"9.0", "https://example.org/download"}, texts).alert;
        for (const auto& [alert, name] : {std::pair{noPlayer, "alert-no-player"}, std::pair{update, "alert-update"}}) {
            QtAlerts alerts;
            // Runs with the box on screen, takes the picture and closes the box, so no one has to
            // click. name gets a capture of its own because it is a structured binding, which a
            // lambda could not capture before C++20.
            alerts.onShown = [&, name = name](QMessageBox& box) {
                settle();
                ok &= save(&box, out + "/" + QString::fromLatin1(name) + suffix + ".png");
                box.close();
            };
            alerts.show(alert, [](std::size_t) {});
        }
        {
            AboutDialog about(aboutPanel(texts), localized(texts, Kestrune::tr("Version %@")), [](const std::string&) {});
            about.show();
            settle();
            ok &= save(&about, out + "/about" + suffix + ".png");
        }
    }
    // Status 1 means that the folder could not be made or at least one picture could not be
    // written; in the second case the others were still attempted.
    return ok ? 0 : 1;
}
