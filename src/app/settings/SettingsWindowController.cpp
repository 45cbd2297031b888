#include "SettingsWindowController.h"

#include "GeneralSettingsView.h"
#include "PlayerSettingsView.h"
#include "SettingsWindow.h"
#include "common/IconLoader.h"
#include "core/AppConstants.h"
#include "core/Keys.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

namespace kestrune {

namespace {

// The frame's size is known once the window has been on screen; before that, its content's.
void centre(QWidget& window, const QScreen& screen) {
    const QSize size = window.frameGeometry().size();
    window.move(screen.availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace

SettingsWindowController::SettingsWindowController(ApplicationCatalogue& applications, ApplicationLauncher& launcher,
                                                   UserDefaults& defaults, const Bundle& bundle,
                                                   LoginItemService& loginItems)
    : applications_(applications), launcher_(launcher), defaults_(defaults), bundle_(bundle), loginItems_(loginItems) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::build() {
    window_ = std::make_unique<SettingsWindow>(defaults_);
    // Read before any tab exists: adding the tabs selects the first one, and every
    // selection is stored.
    const auto stored = defaults_.integerForKey(Keys::settingsPane);

    const auto general = QString::fromStdString(localized(bundle_, Kestrune::tr("General")));
    const auto player = QString::fromStdString(localized(bundle_, Kestrune::tr("Player")));
    auto* generalPane = new GeneralSettingsView(defaults_, applications_, bundle_, loginItems_);
    if (launchesWatched_) generalPane->setLaunchesWatched(launchesWatched_);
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

    if (!window_->isVisible()) {
        // Take the selected pane's size now, so the window is centred at the size it shows with.
        window_->layout()->activate();
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) centre(*window_, *screen);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QWidget* SettingsWindowController::window() const { return window_.get(); }

SettingsWindow* SettingsWindowController::settingsWindow() const { return window_.get(); }

}  // namespace kestrune
