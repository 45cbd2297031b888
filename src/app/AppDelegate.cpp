#include "AppDelegate.h"

#include "AboutDialog.h"
#include "core/AppConstants.h"
#include "core/Keys.h"
#include "core/MainMenu.h"
#include "core/StatusMenu.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

namespace kestrune {

AppDelegate::AppDelegate(const AppServices& services, WindowFactories windows)
    : services_(services),
      windows_(std::move(windows)),
      platform_{services.workspace, services.defaults, services.queue, services.clock,
                services.play,      services.alerts,   services.bundle, *this},
      preferences_(services.defaults, services.workspace),
      redirector_(platform_),
      updateCheck_(services.versionFeed, services.queue, services.alerts, services.workspace, services.bundle),
      self_(std::make_shared<AppDelegate*>(this)) {}

AppDelegate::~AppDelegate() {
    if (observer_) services_.defaults.removeObserver(observer_);
    if (about_) delete about_.data();
}

void AppDelegate::applicationDidFinishLaunching() {
    preferences_.registerDefaults();
    mainMenu_ = std::make_unique<MainMenuBar>(kestrune::mainMenu(services_.bundle),
                                              [this](MenuAction action, const auto& value) { perform(action, value); });
    updateStatusItemVisibility();
    observer_ = services_.defaults.addObserver([this] { preferencesChanged(); });
    if (!services_.defaults.boolForKey(Keys::onboarded)) showWelcome();
    redirector_.start();
}

bool AppDelegate::applicationShouldHandleReopen() {
    show(std::nullopt);
    return false;
}

void AppDelegate::show(std::optional<SettingsPane> pane) {
    if (!settings_ && windows_.settings) settings_ = windows_.settings();
    if (settings_) settings_->show(pane);
}

void AppDelegate::preferencesChanged() {
    // Never in the writer's call: the refresh runs once the write has returned, one per change.
    std::weak_ptr<AppDelegate*> weak = self_;
    services_.queue.async([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->updateStatusItemVisibility();
        (*self)->updateIcon();
        (*self)->redirector_.resetWarning();
    });
}

void AppDelegate::showWelcome() {
    if (!windows_.welcome) return;
    std::weak_ptr<AppDelegate*> weak = self_;
    UserDefaults& defaults = services_.defaults;
    welcome_ = windows_.welcome([weak, &defaults] {
        defaults.setBool(Keys::onboarded, true);
        if (auto self = weak.lock()) (*self)->welcome_.reset();
    });
    if (welcome_) welcome_->show();
}

std::string AppDelegate::statusTitle() const {
    return StatusMenu(preferences_, services_.workspace, services_.bundle).statusTitle();
}

void AppDelegate::updateStatusItemVisibility() {
    const bool show = preferences_.showMenuBarIcon();
    if (show && !statusItem_) {
        statusItem_ = std::make_unique<StatusItem>([this] { menuNeedsUpdate(); });
        updateIcon();
    } else if (!show && statusItem_) {
        statusItem_.reset();
    }
}

void AppDelegate::updateIcon() {
    if (!statusItem_) return;
    const StatusMenu menu(preferences_, services_.workspace, services_.bundle);
    auto toolTip = menu.toolTip();
    if (launchesWatched_ && !launchesWatched_()) toolTip += "\n" + localized(services_.bundle, launchesNotWatchedNotice);
    statusItem_->setLook(menu.dimmed(), QString::fromStdString(toolTip));
}

void AppDelegate::menuNeedsUpdate() {
    if (!statusItem_) return;
    updateIcon();
    const StatusMenu menu(preferences_, services_.workspace, services_.bundle);
    renderMenu(statusItem_->menu(), menu.items(), [this](MenuAction action, const auto& value) { perform(action, value); });
}

void AppDelegate::perform(MenuAction action, const std::optional<std::string>& value) {
    switch (action) {
        case MenuAction::none: return;
        case MenuAction::showAbout: return showAbout();
        case MenuAction::showSettings: return showSettings();
        case MenuAction::checkForUpdates: return checkForUpdates();
        case MenuAction::toggleActive: return toggleActive();
        case MenuAction::selectPlayer: return selectPlayer(value);
        case MenuAction::getSpotify: return getSpotify();
        case MenuAction::terminate: QCoreApplication::quit(); return;
        case MenuAction::copy:
        case MenuAction::paste:
        case MenuAction::selectAll: {
            // Whatever has the focus answers, as a responder chain would; widgets without the slot ignore it.
            QWidget* focus = QApplication::focusWidget();
            const char* slot = action == MenuAction::copy ? "copy" : action == MenuAction::paste ? "paste" : "selectAll";
            if (focus && focus->metaObject()->indexOfMethod(QByteArray(slot).append("()").constData()) >= 0)
                QMetaObject::invokeMethod(focus, slot);
            return;
        }
        case MenuAction::performClose:
            if (QWidget* window = QApplication::activeWindow()) window->close();
            return;
    }
}

void AppDelegate::toggleActive() { preferences_.setActive(!preferences_.isActive()); }

void AppDelegate::selectPlayer(const std::optional<std::string>& playerID) {
    kestrune::selectPlayer(preferences_, services_.workspace, playerID);
}

void AppDelegate::getSpotify() { services_.workspace.openURL(Players::spotifyDownloadURL()); }

void AppDelegate::showSettings() { show(std::nullopt); }

void AppDelegate::checkForUpdates() { updateCheck_.checkForUpdates(); }

void AppDelegate::showAbout() {
    if (about_) about_->close();  // built anew each time, like the credits
    Workspace& workspace = services_.workspace;
    auto* dialog = new AboutDialog(aboutPanel(services_.bundle), localized(services_.bundle, "Version %@"),
                                   [&workspace](const std::string& url) { workspace.openURL(url); });
    about_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

AboutDialog* AppDelegate::aboutDialog() const { return qobject_cast<AboutDialog*>(about_.data()); }

}  // namespace kestrune
