#include "AppDelegate.h"

#include "AboutDialog.h"
#include "core/AppConstants.h"
#include "core/AppleMusicFound.h"
#include "core/EntryDistinction.h"
#include "core/Keys.h"
#include "core/MainMenu.h"
#include "core/StatusMenu.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <utility>
#include <vector>

namespace kestrune {

AppDelegate::AppDelegate(const Platform& platform, WelcomeFactory welcome)
    : platform_(platform),
      welcomeFactory_(std::move(welcome)),
      preferences_(platform.defaults, platform.applications),
      redirector_(platform_),
      updateCheck_(platform.versionFeed, platform.queue, platform.alerts, platform.launcher, platform.bundle),
      self_(std::make_shared<AppDelegate*>(this)),
      coverage_(platform.launches.observeCoverage([this] {
          updateIcon();
          publishStatus();
      })),
      watchedEntries_(platform.launches.observeWatchedEntries([this] {
          updateIcon();
          publishStatus();
      })) {
    // At once: the status may be read, and an action asked for, before launching has finished.
    preferences_.registerDefaults();
}

AppDelegate::~AppDelegate() {
    if (about_) delete about_.data();
}

void AppDelegate::applicationDidFinishLaunching() {
    mainMenu_ = std::make_unique<MainMenuBar>(kestrune::mainMenu(platform_.bundle),
                                              [this](MenuAction action, const auto& value) { perform(action, value); });
    updateStatusItemVisibility();
    defaults_ = platform_.defaults.observeChanges([this] { preferencesChanged(); });
    // The tooltip names the player that would open, and an open menu lists the installed ones.
    catalogue_ = platform_.applications.observeChanges([this] {
        menuNeedsUpdate();
        if (statusItem_) statusItem_->menuContentsChanged();
        publishStatus();
    });
    if (!platform_.defaults.boolForKey(Keys::onboarded)) showWelcome();
    redirector_.start();
    publishStatus();
    launched_ = true;
    for (const AppAction action : std::exchange(pendingActions_, {})) perform(action);
}

bool AppDelegate::applicationShouldHandleReopen() {
    showSettings();
    return false;
}

void AppDelegate::preferencesChanged() {
    // Never in the writer's call: the refresh runs once the write has returned, one per change.
    std::weak_ptr<AppDelegate*> weak = self_;
    platform_.queue.async([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->updateStatusItemVisibility();
        (*self)->updateIcon();
        (*self)->redirector_.resetWarning();
        (*self)->publishStatus();
    });
}

InstanceStatus AppDelegate::status() const {
    InstanceStatus status;
    status.redirection = preferences_.isActive();
    if (const auto player = preferences_.selectedPlayer()) status.player = player->name;
    describeLaunches(status, platform_.launches);
    return status;
}

void AppDelegate::setStatusObserver(std::function<void(const InstanceStatus&)> observer) {
    statusObserver_ = std::move(observer);
    publishStatus();
}

void AppDelegate::publishStatus() {
    if (statusObserver_) statusObserver_(status());
}

void AppDelegate::showWelcome() {
    if (!welcomeFactory_) return;
    std::weak_ptr<AppDelegate*> weak = self_;
    UserDefaults& defaults = platform_.defaults;
    welcome_ = welcomeFactory_([weak, &defaults] {
        defaults.setBool(Keys::onboarded, true);
        if (auto self = weak.lock()) (*self)->welcome_.reset();
    });
    if (welcome_) welcome_->show();
}

std::string AppDelegate::statusTitle() const {
    return StatusMenu(preferences_, platform_.applications, platform_.bundle).statusTitle();
}

void AppDelegate::updateStatusItemVisibility() {
    const bool show = preferences_.showMenuBarIcon();
    if (show && !statusItem_) {
        statusItem_ = std::make_unique<StatusItem>([this] { menuNeedsUpdate(); }, trayBus_, panelText_);
        updateIcon();
    } else if (!show && statusItem_) {
        statusItem_.reset();
    }
}

void AppDelegate::updateIcon() {
    if (!statusItem_) return;
    const StatusMenu menu(preferences_, platform_.applications, platform_.bundle);
    std::string text;
    const auto note = [&text](const std::string& line) { text.append(text.empty() ? "" : "\n").append(line); };
    // The entries are described afresh on each call: asked only where it can matter.
    const auto coverage = platform_.launches.coverage();
    // GNOME on Wayland closes only its Xwayland's windows: a web app may stay open there too.
    const bool webAppsMayStayOpen = !platform_.windows.canCloseWaylandWindows();
    const auto entries = coverage != LaunchCoverage::everywhere || webAppsMayStayOpen ? appleMusicFound(platform_.launches)
                                                                                      : std::vector<WatchedEntry>{};
    // The same words as the General pane's.
    if (const auto notice = launchNotice(platform_.bundle, coverage, entries)) note(*notice);
    if (webAppsMayStayOpen) {
        if (const auto notice = webAppNotice(entries, platform_.windows.canCloseWindows(), false))
            note(localized(platform_.bundle, *notice));
    }
    statusItem_->setLook(menu.dimmed(), QString::fromUtf8(StatusMenu::toolTipTitle.data(), qsizetype(StatusMenu::toolTipTitle.size())),
                         QString::fromStdString(menu.statusTitle()), QString::fromStdString(text));
}

void AppDelegate::menuNeedsUpdate() {
    if (!statusItem_) return;
    updateIcon();
    const StatusMenu menu(preferences_, platform_.applications, platform_.bundle);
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

void AppDelegate::perform(AppAction action) {
    if (!launched_) {
        pendingActions_.push_back(action);
        return;
    }
    switch (action) {
        case AppAction::settings: return showSettings();
        case AppAction::toggleRedirection: return toggleActive();
        case AppAction::redirectionOn: return preferences_.setActive(true);
        case AppAction::redirectionOff: return preferences_.setActive(false);
        case AppAction::checkForUpdates: return checkForUpdates();
        case AppAction::about: return showAbout();
        case AppAction::quit: QCoreApplication::quit(); return;
    }
}

void AppDelegate::toggleActive() { preferences_.setActive(!preferences_.isActive()); }

void AppDelegate::selectPlayer(const std::optional<std::string>& playerID) {
    kestrune::selectPlayer(preferences_, platform_.applications, playerID);
}

void AppDelegate::getSpotify() { platform_.launcher.openURL(Players::spotifyDownloadURL()); }

void AppDelegate::showSettings() { platform_.settings.show(std::nullopt); }

void AppDelegate::checkForUpdates() { updateCheck_.checkForUpdates(); }

void AppDelegate::showAbout() {
    if (about_) about_->close();  // built anew each time, like the credits
    ApplicationLauncher& launcher = platform_.launcher;
    auto* dialog = new AboutDialog(aboutPanel(platform_.bundle),
                                   localized(platform_.bundle, Kestrune::tr("Version %@")),
                                   [&launcher](const std::string& url) { launcher.openURL(url); });
    about_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

AboutDialog* AppDelegate::aboutDialog() const { return qobject_cast<AboutDialog*>(about_.data()); }

}  // namespace kestrune
