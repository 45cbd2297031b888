#pragma once

#include "core/AppConstants.h"
#include "core/Preferences.h"
#include "core/SettingsModel.h"
#include "platform/Bundle.h"
#include "platform/LaunchMonitor.h"
#include "platform/LoginItemService.h"
#include "platform/TrayPresence.h"
#include "platform/UserDefaults.h"
#include "platform/WindowCloser.h"
#include "platform/ApplicationCatalogue.h"

#include <QLabel>
#include <QWidget>

class QScrollArea;

#include <vector>

namespace kestrune {

class FormSection;
class Switch;

// The General pane: redirection, open at login and the tray icon as switches. The
// two preferences are read from and written to the defaults store directly and
// follow changes made elsewhere at once; "Open at Login" shows what the system reports,
// and a notice says when `launches` cannot see every launch. Under the redirection, the
// Apple Music applications found, each with its packaging and how it is caught.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 460;

    GeneralSettingsView(UserDefaults& defaults, ApplicationCatalogue& applications, const Bundle& bundle,
                        LoginItemService& loginItems, TrayPresence& tray, LaunchMonitor& launches,
                        const WindowCloser& windows, QWidget* parent = nullptr);

    SettingsModel& model() { return model_; }
    Switch* activeSwitch() const { return active_; }
    Switch* openAtLoginSwitch() const { return openAtLogin_; }
    Switch* showMenuBarIconSwitch() const { return showMenuBarIcon_; }
    QLabel* saveWarning() const { return saveWarning_; }
    // Under the icon switch: how to come back to these settings, and whether a tray exists.
    QLabel* iconNote() const { return iconNote_; }
    QLabel* launchNotice() const { return launchNotice_; }
    // Shown while an Apple Music web app is installed that this desktop cannot close.
    QLabel* webAppNotice() const { return webAppNotice_; }

    // One row per Apple Music application found: its name, then "packaging · how it is caught".
    struct AppleMusicRow {
        QLabel* name;
        QLabel* detail;
    };
    FormSection* appleMusicSection() const { return appleMusicSection_; }
    // The rows scroll in here beyond the first few.
    QScrollArea* appleMusicList() const { return clientScroll_; }
    const std::vector<AppleMusicRow>& appleMusicRows() const { return appleMusicRows_; }
    // Shown instead of the rows while none is found.
    QLabel* noAppleMusic() const { return noAppleMusic_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void updateLaunchNotice();
    void updateAppleMusic();
    void scheduleSync();

    Preferences preferences_;
    SettingsModel model_;
    Switch* active_;
    Switch* openAtLogin_;
    Switch* showMenuBarIcon_;
    QLabel* saveWarning_;
    QLabel* iconNote_;
    TrayPresence& tray_;
    const Bundle& bundle_;
    QString iconNoteText_;
    QString noTrayText_;
    LaunchMonitor& launches_;
    QLabel* launchNotice_;
    const WindowCloser& windows_;
    QLabel* webAppNotice_;
    FormSection* appleMusicSection_;
    QLabel* noAppleMusic_;
    QScrollArea* clientScroll_;
    QWidget* clientRows_;
    std::vector<AppleMusicRow> appleMusicRows_;
    std::vector<WatchedEntry> appleMusicShown_;
    bool syncScheduled_ = false;
    Subscription defaultsObserver_;
    Subscription modelObserver_;
    Subscription trayObserver_;
    Subscription coverage_;
};

}  // namespace kestrune
