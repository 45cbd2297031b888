// How every text and control of Kestrune's windows stands out, read from the windows' own
// pixels under a desktop's real colour scheme: 4.5:1 for text, 3:1 for the parts of a control
// that show its state. One run per scheme (--scheme=NAME), on an X server, because the
// offscreen platform loads no desktop theme: the scheme reaches Qt as it does on the desktop,
// through the desktop's own settings files, never as a palette the test makes.
//
//   window_contrast_tests --scheme=plain|breeze|breeze-dark|gnome-dark|high-contrast

#include "settings/SettingsWindowController.h"
#include "welcome/WelcomeWindowController.h"

#include "AboutDialog.h"
#include "FakeApplicationCatalogue.h"
#include "FakeApplicationLauncher.h"
#include "FakeLaunchMonitor.h"
#include "FakeServices.h"
#include "FakeWindowCloser.h"
#include "QtAlerts.h"
#include "Settle.h"
#include "common/Switch.h"
#include "core/AboutPanel.h"
#include "core/Keys.h"
#include "core/Preferences.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace kestrune {
namespace {

// ---- the desktop's settings, written where the desktop writes them ----

struct SchemeSetup {
    const char* desktop;      // XDG_CURRENT_DESKTOP, or none
    const char* kdeColours;   // a KDE colour scheme made the user's kdeglobals, or none
    bool gnomeDark = false;   // GNOME's "prefer dark" preference
};

const std::map<std::string, SchemeSetup>& schemes() {
    static const std::map<std::string, SchemeSetup> all{
        {"plain", {nullptr, nullptr}},
        {"breeze", {"KDE", "/usr/share/color-schemes/BreezeLight.colors"}},
        {"breeze-dark", {"KDE", "/usr/share/color-schemes/BreezeDark.colors"}},
        {"gnome-dark", {"GNOME", nullptr, true}},
        {"high-contrast", {"KDE", KESTRUNE_SOURCE_DIR "/tests/app/schemes/HighContrastDark.colors"}},
    };
    return all;
}

std::string schemeName = "plain";

// Before the application object exists: Qt reads the desktop's theme as it starts.
bool prepareScheme(const std::string& name, const QString& home) {
    const auto it = schemes().find(name);
    if (it == schemes().end()) {
        std::fprintf(stderr, "unknown scheme %s\n", name.c_str());
        return false;
    }
    const SchemeSetup& setup = it->second;
    const QString config = home + QStringLiteral("/.config");
    QDir().mkpath(config);
    setenv("HOME", qPrintable(home), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(config), 1);
    unsetenv("QT_QPA_PLATFORMTHEME");
    unsetenv("QT_STYLE_OVERRIDE");
    unsetenv("KDE_FULL_SESSION");
    unsetenv("KDE_SESSION_VERSION");
    unsetenv("GTK_THEME");
    if (setup.desktop)
        setenv("XDG_CURRENT_DESKTOP", setup.desktop, 1);
    else
        unsetenv("XDG_CURRENT_DESKTOP");
    if (setup.kdeColours) {
        setenv("KDE_FULL_SESSION", "true", 1);
        setenv("KDE_SESSION_VERSION", "5", 1);
        // Plasma writes the chosen scheme's groups into kdeglobals, which is what Qt reads.
        if (!QFile::copy(QString::fromLatin1(setup.kdeColours), config + QStringLiteral("/kdeglobals"))) {
            std::fprintf(stderr, "cannot read the colour scheme %s (plasma-workspace installs it)\n", setup.kdeColours);
            return false;
        }
    }
    if (setup.gnomeDark) {
        // Where GNOME Settings keeps "Dark" for GTK applications and the settings portal.
        QDir().mkpath(config + QStringLiteral("/glib-2.0/settings"));
        QFile keyfile(config + QStringLiteral("/glib-2.0/settings/keyfile"));
        if (!keyfile.open(QIODevice::WriteOnly)) return false;
        keyfile.write("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\ngtk-theme='Adwaita-dark'\n");
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("GTK_THEME", "Adwaita:dark", 1);
    }
    return true;
}

// ---- reading contrast from pixels ----

double luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb commonest(const QImage& shot, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[shot.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) best = it.key(), most = it.value();
    return best;
}

// The colour that stands out most from `background`: a glyph's fully covered pixels carry
// the text's own colour, its antialiased edges only less of it.
QRgb strongest(const QImage& shot, const QRect& area, QRgb background) {
    QRgb best = background;
    double most = 1;
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (const double c = contrast(pixel, background); c > most) best = pixel, most = c;
        }
    return best;
}

struct Reading {
    QString what;
    double ratio;
    double required;
};

QString describe(const QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    else if (auto* box = qobject_cast<const QComboBox*>(widget)) text = box->currentText().isEmpty() ? box->placeholderText() : box->currentText();
    if (text.isEmpty()) text = widget->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), text.left(40));
}

// Every visible text and control of `window`, as drawn.
std::vector<Reading> readWindow(QWidget* window) {
    settle();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<Reading> readings;
    const auto place = [window](const QWidget* widget, const QRect& rect) {
        return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
    };
    const auto text = [&](const QWidget* widget, const QRect& rect, const QString& what) {
        const QRect area = place(widget, rect);
        if (area.width() < 2 || area.height() < 2) return;
        const QRgb background = commonest(shot, area);
        readings.push_back({what, contrast(strongest(shot, area, background), background), 4.5});
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->text().isEmpty()) text(label, label->contentsRect(), describe(label));
        } else if (auto* toggle = qobject_cast<Switch*>(widget)) {
            // Its track against what is around it, and its knob against its track.
            const QRect area = place(toggle, toggle->rect());
            const QRgb around = commonest(shot, area.adjusted(-3, -3, 3, 3).intersected(QRect(area.left() - 3, area.top() - 3, area.width() + 6, 3)));
            const int h = area.height();
            const QRect band(area.left() + h / 2, area.top() + h / 3, area.width() - h, h / 3);
            const QRgb track = commonest(shot, band);
            readings.push_back({describe(toggle) + QStringLiteral(" track"), contrast(track, around), 3});
            readings.push_back({describe(toggle) + QStringLiteral(" knob"), contrast(strongest(shot, band, track), track), 3});
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            option.icon = radio->icon();
            option.iconSize = radio->iconSize();
            const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
            QRect contents = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            if (!radio->icon().isNull()) contents.setLeft(contents.left() + radio->iconSize().width() + 4);
            text(radio, contents, describe(radio));
            const QRgb background = commonest(shot, place(radio, radio->rect()));
            readings.push_back({describe(radio) + QStringLiteral(" mark"),
                                contrast(strongest(shot, place(radio, indicator), background), background), 3});
        } else if (qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget)) {
            text(widget, widget->rect().adjusted(4, 4, -4, -4), describe(widget));
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            QRect field = widget->rect().adjusted(4, 4, -4, -4);
            if (!box->itemIcon(box->currentIndex()).isNull()) field.setLeft(field.left() + box->iconSize().width() + 4);
            text(box, field, describe(box));
        }
    }
    return readings;
}

// Every reading below its mark, and the lowest of text and of controls, for the record.
void expectReadable(const char* window, const std::vector<Reading>& readings) {
    ASSERT_FALSE(readings.empty()) << window << ": nothing measured";
    double lowestText = 99, lowestPart = 99;
    for (const Reading& reading : readings) {
        double& lowest = reading.required > 4 ? lowestText : lowestPart;
        lowest = std::min(lowest, reading.ratio);
        EXPECT_GE(reading.ratio, reading.required)
            << schemeName << ", " << window << ": " << qPrintable(reading.what) << " stands out at " << reading.ratio << ":1";
    }
    const QString parts = lowestPart < 99 ? QString::number(lowestPart, 'f', 2) + QStringLiteral(":1") : QStringLiteral("none");
    std::printf("contrast %s %s: text %.2f:1, controls %s (lowest of %zu)\n", schemeName.c_str(), window, lowestText,
                qPrintable(parts), readings.size());
}

class WindowContrastTest : public testing::Test {
protected:
    WindowContrastTest() {
        Preferences(defaults, applications).registerDefaults();
        defaults.setBool(Keys::onboarded, true);
    }

    fakes::FakeApplicationCatalogue applications;
    fakes::FakeApplicationLauncher launcher;
    fakes::MemoryDefaults defaults;
    fakes::FakeBundle bundle;
    fakes::FakeLoginItemService loginItems;
    fakes::FakeTrayPresence tray;
    fakes::FakeLaunchMonitor launches;
    fakes::FakeWindowCloser windows;
};

TEST_F(WindowContrastTest, SettingsPanesReadInTheDesktopScheme) {
    applications.install("com.tidal.desktop");
    applications.install("com.deezer.deezer-desktop");
    defaults.setString(Keys::playerID, "com.tidal.desktop");
    // A client of each way of being caught, and the notices that come with them.
    launches.setCoverage(LaunchCoverage::unitsOnly);
    windows.possible = false;
    launches.setWatchedEntries({{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::everywhere},
                                {"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly},
                                {"chromium-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp,
                                 LaunchCoverage::nowhere}});
    SettingsWindowController settings(applications, launcher, defaults, bundle, loginItems, tray, launches, windows);
    settings.show(SettingsPane::general);
    expectReadable("General", readWindow(settings.window()));
    settings.show(SettingsPane::player);
    expectReadable("Player", readWindow(settings.window()));
}

TEST_F(WindowContrastTest, WelcomeWindowReadsInTheDesktopScheme) {
    applications.install("com.spotify.client");
    applications.install("com.deezer.deezer-desktop");
    WelcomeWindowController welcome(applications, defaults, bundle, loginItems, tray, [] {});
    welcome.show();
    expectReadable("Welcome", readWindow(welcome.window()));
}

TEST_F(WindowContrastTest, AboutPanelAndAlertReadInTheDesktopScheme) {
    AboutDialog about(aboutPanel(bundle), "Version %@", [](const std::string&) {});
    about.show();
    expectReadable("About", readWindow(&about));

    QtAlerts alerts;
    bool shown = false;
    alerts.onShown = [&](QMessageBox& box) {
        shown = true;
        expectReadable("Alert", readWindow(&box));
        box.close();
    };
    alerts.show({"No music player selected", "Kestrune left Apple Music open.", {"Open Settings", "Cancel"}}, [](int) {});
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--scheme=", 0) == 0) kestrune::schemeName = argument.substr(9);
    }
    QTemporaryDir home;
    if (!home.isValid() || !kestrune::prepareScheme(kestrune::schemeName, home.path())) return 1;
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
