#pragma once

#include "core/Preferences.h"
#include "core/SettingsModel.h"
#include "platform/Bundle.h"
#include "platform/LoginItemService.h"
#include "platform/UserDefaults.h"
#include "platform/ApplicationCatalogue.h"
#include "platform/ApplicationLauncher.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrune {

class FormSection;
class RadioMarkStyle;

// The Player pane: the installed players to choose from, the note on automatic
// playback, "Get Spotify…" while Spotify is missing, and the supported players that
// are not installed. The picker shows the player redirection would open and writes
// "playerID" only when the user picks a row.
class PlayerSettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 460;

    PlayerSettingsView(UserDefaults& defaults, ApplicationCatalogue& applications, ApplicationLauncher& launcher,
                       const Bundle& bundle, LoginItemService& loginItems, QWidget* parent = nullptr);

    SettingsModel& model() { return model_; }
    // The picker's rows, in order; at most one is checked.
    QList<QRadioButton*> playerRows() const;
    QPushButton* getSpotifyButton() const { return getSpotify_; }
    QWidget* getSpotifySection() const;
    QWidget* alsoSupportedSection() const;
    QLabel* alsoSupportedLabel() const { return alsoSupported_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void scheduleSync();
    void rebuildRows();

    UserDefaults& defaults_;
    ApplicationCatalogue& applications_;
    ApplicationLauncher& launcher_;
    Preferences preferences_;
    SettingsModel model_;
    FormSection* pickerSection_;
    FormSection* spotifySection_;
    FormSection* alsoSupportedSection_;
    QButtonGroup* picker_;
    RadioMarkStyle* markStyle_;  // the rows' style, owned by the pane
    QList<QWidget*> pickerRows_;
    QStringList shownIDs_;
    QPushButton* getSpotify_;
    QLabel* alsoSupported_;
    bool syncScheduled_ = false;
    Subscription defaultsObserver_;
    Subscription modelObserver_;
};

}  // namespace kestrune
