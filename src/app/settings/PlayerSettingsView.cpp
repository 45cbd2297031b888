#include "PlayerSettingsView.h"

#include "PlayerLabel.h"
#include "common/GroupedForm.h"
#include "common/RadioMarkStyle.h"
#include "core/AppConstants.h"
#include "core/Keys.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// A picker row answers a click anywhere on it, not only on its mark and text.
class PickerRow final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

PlayerSettingsView::PlayerSettingsView(UserDefaults& defaults, ApplicationCatalogue& applications,
                                       ApplicationLauncher& launcher, const Bundle& bundle, LoginItemService& loginItems,
                                       QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      applications_(applications),
      launcher_(launcher),
      preferences_(defaults, applications),
      model_(loginItems, applications),
      picker_(new QButtonGroup(this)),
      markStyle_(new RadioMarkStyle) {
    markStyle_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);

    auto text = [&](EnglishText english) { return QString::fromStdString(localized(bundle, english)); };

    pickerSection_ = form->addSection(text(Kestrune::tr("Open Instead of Apple Music")));
    // The picker's own title is not shown; it names the rows for assistive technology.
    pickerSection_->setAccessibleName(text(Kestrune::tr("Player")));
    QLabel* note = pickerSection_->addTextRow(
        text(Kestrune::tr("Spotify starts playing automatically. Other players open without starting playback.")));
    TextStyle::makeCallout(note);
    TextStyle::makeSecondary(note);

    spotifySection_ = form->addSection();
    getSpotify_ = new QPushButton(text(Kestrune::tr("Get Spotify…")));
    // As a settings row: what it is about on the leading side, the action on the trailing side.
    spotifySection_->addLabeledRow(QStringLiteral("Spotify"), getSpotify_);
    connect(getSpotify_, &QPushButton::clicked, this, [this] { launcher_.openURL(Players::spotifyDownloadURL()); });

    alsoSupportedSection_ = form->addSection(text(Kestrune::tr("Also Supported")));
    alsoSupported_ = alsoSupportedSection_->addTextRow({});
    TextStyle::makeSecondary(alsoSupported_);

    setFixedWidth(width);

    // Only a pick by the user writes; showing the fallback player stores nothing.
    connect(picker_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* row) {
        defaults_.setString(Keys::playerID, row->property("playerID").toString().toStdString());
    });

    defaultsObserver_ = defaults.observeChanges([this] { sync(); });
    modelObserver_ = model_.observeWillChange([this] { scheduleSync(); });
    sync();
}

QList<QRadioButton*> PlayerSettingsView::playerRows() const {
    QList<QRadioButton*> rows;
    for (QAbstractButton* button : picker_->buttons()) rows.append(static_cast<QRadioButton*>(button));
    return rows;
}

QWidget* PlayerSettingsView::getSpotifySection() const { return spotifySection_; }
QWidget* PlayerSettingsView::alsoSupportedSection() const { return alsoSupportedSection_; }

void PlayerSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.refresh();
}

void PlayerSettingsView::scheduleSync() {
    if (syncScheduled_) return;
    syncScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        syncScheduled_ = false;
        sync();
    });
}

void PlayerSettingsView::rebuildRows() {
    for (QWidget* row : pickerRows_) delete row;
    pickerRows_.clear();
    shownIDs_.clear();
    int index = 0;
    for (const Player& player : model_.available()) {
        auto* button = new PickerRow;
        button->setStyle(markStyle_);
        const PlayerLabel label(player, applications_);
        label.applyTo(*button);
        button->setProperty("playerID", label.playerID());
        picker_->addButton(button);
        pickerRows_.append(pickerSection_->insertWidgetRow(index++, button, true));
        shownIDs_.append(label.playerID());
    }
}

void PlayerSettingsView::sync() {
    QStringList available;
    for (const Player& player : model_.available()) available.append(QString::fromStdString(player.id));
    if (available != shownIDs_) rebuildRows();

    const auto selected = preferences_.selectedPlayer();
    const QString selectedID = selected ? QString::fromStdString(selected->id) : QString();
    // An exclusive group cannot show "nothing chosen", so let go of exclusivity meanwhile.
    picker_->setExclusive(false);
    for (QAbstractButton* row : picker_->buttons()) row->setChecked(row->property("playerID").toString() == selectedID);
    picker_->setExclusive(true);

    spotifySection_->setVisible(!Players::isSpotifyInstalled(applications_));

    QStringList missing;
    for (const Player& player : model_.unavailable()) missing.append(QString::fromStdString(player.name));
    alsoSupported_->setText(missing.join(QStringLiteral(", ")));
    alsoSupportedSection_->setVisible(!missing.isEmpty());
}

}  // namespace kestrune
