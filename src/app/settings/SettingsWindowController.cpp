#include "SettingsWindowController.h"

#include "GeneralSettingsView.h"
#include "PlayerSettingsView.h"
#include "SettingsWindow.h"
#include "common/IconLoader.h"
#include "common/WindowPlacement.h"
#include "core/AppConstants.h"
#include "core/Keys.h"

#include <QAction>

namespace kestrune {

SettingsWindowController::SettingsWindowController(ApplicationCatalogue& applications, ApplicationLauncher& launcher,
                                                   UserDefaults& defaults, const Bundle& bundle,
                                                   LoginItemService& loginItems, TrayPresence& tray,
                                                   LaunchMonitor& launches, const WindowCloser& windows)
    : applications_(applications),
      launcher_(launcher),
      defaults_(defaults),
      bundle_(bundle),
      loginItems_(loginItems),
      tray_(tray),
      launches_(launches),
      windows_(windows) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::build() {
    window_ = std::make_unique<SettingsWindow>(defaults_);
    // Read before any tab exists: adding the tabs selects the first one, and every
    // selection is stored.
    const auto stored = defaults_.integerForKey(Keys::settingsPane);

    const auto general = QString::fromStdString(localized(bundle_, Kestrune::tr("General")));
    const auto player = QString::fromStdString(localized(bundle_, Kestrune::tr("Player")));
    auto* generalPane = new GeneralSettingsView(defaults_, applications_, bundle_, loginItems_, tray_, launches_, windows_);
    auto* playerPane = new PlayerSettingsView(defaults_, applications_, launcher_, bundle_, loginItems_);
    window_->addTab(generalPane, general, IconLoader::symbol(QStringLiteral("gearshape")));
    window_->addTab(playerPane, player, IconLoader::symbol(QStringLiteral("music.note")));
    window_->tabAction(0)->setToolTip(general);
    window_->tabAction(1)->setToolTip(player);

    // Anything but a tab's index, negative values included, leaves the first tab selected.
    if (stored >= 0 && stored < window_->tabCount()) window_->select(static_cast<int>(stored));
}

void SettingsWindowController::show(std::optional<SettingsPane> pane) {
    if (!window_) build();
    if (pane) window_->select(static_cast<int>(*pane));
    window_->updateTitle();

    // At the selected pane's size, so the window is centred at the size it shows with.
    if (!window_->isVisible()) {
        window_->fitToPane();
        centreOnScreen(*window_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QWidget* SettingsWindowController::window() const { return window_.get(); }

SettingsWindow* SettingsWindowController::settingsWindow() const { return window_.get(); }

}  // namespace kestrune
