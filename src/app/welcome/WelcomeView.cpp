#include "WelcomeView.h"

#include "common/GroupedForm.h"
#include "common/IconLoader.h"
#include "common/Switch.h"
#include "core/AppConstants.h"
#include "core/Keys.h"
#include "core/LoginItem.h"
#include "settings/PlayerLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kestrune {

WelcomeView::WelcomeView(UserDefaults& defaults, ApplicationCatalogue& applications, const Bundle& bundle,
                         LoginItemService& loginItems, TrayPresence& tray, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      applications_(applications),
      preferences_(defaults, applications),
      loginItems_(loginItems),
      onDone_(std::move(onDone)),
      tray_(tray) {
    auto text = [&](EnglishText english) { return QString::fromStdString(localized(bundle, english)); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* icon = new QLabel(this);
    icon->setPixmap(IconLoader::application().pixmap(QSize(72, 72)));
    icon->setFixedSize(72, 72);
    icon->setScaledContents(true);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    // The heading is the window's title too, which is how a screen reader names the window.
    setWindowTitle(text(Kestrune::tr("Welcome to Kestrune")));
    auto* title = new QLabel(windowTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    layout->addWidget(title);

    trayText_ = text(Kestrune::tr("When Apple Music opens on its own, Kestrune closes it and opens your music player instead. "
                                  "It runs from the ♪ icon in the tray."));
    // Without a tray there is no icon to point at: the way back is the applications menu.
    noTrayText_ = text(Kestrune::tr("When Apple Music opens on its own, Kestrune closes it and opens your music player instead. "
                                    "To change your choice later, open Kestrune from the applications menu."));
    explanation_ = new QLabel(this);
    explanation_->setTextFormat(Qt::PlainText);
    explanation_->setWordWrap(true);
    explanation_->setAlignment(Qt::AlignHCenter);
    TextStyle::makeSecondary(explanation_);
    layout->addWidget(explanation_);

    auto* form = new GroupedForm(this);
    form->layout()->setContentsMargins(0, 0, 0, 0);
    FormSection* section = form->addSection();
    picker_ = new QComboBox;
    // Shown while no player is chosen, so the picker is never an empty box.
    picker_->setPlaceholderText(text(Kestrune::tr("Choose a player")));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setAccessibleName(text(Kestrune::tr("Player")));
    section->addLabeledRow(text(Kestrune::tr("Player")), picker_);
    openAtLogin_ = section->addSwitchRow(text(Kestrune::tr("Open at Login")));
    // A form of a fixed height, its rows in the middle.
    auto* formFrame = new QWidget(this);
    formFrame->setFixedHeight(120);
    auto* formLayout = new QVBoxLayout(formFrame);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(form, 0, Qt::AlignVCenter);
    layout->addWidget(formFrame);

    getStarted_ = new QPushButton(text(Kestrune::tr("Get Started")), this);
    getStarted_->setDefault(true);
    getStarted_->setAutoDefault(true);
    // The large control size: taller and wider than an ordinary button.
    getStarted_->setMinimumHeight(getStarted_->sizeHint().height() + 8);
    getStarted_->setMinimumWidth(getStarted_->sizeHint().width() + 24);
    layout->addWidget(getStarted_, 0, Qt::AlignHCenter);

    setFixedWidth(width);

    // Only a pick by the user writes; the fallback player is shown, not stored.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        defaults_.setString(Keys::playerID, picker_->itemData(index).toString().toStdString());
    });
    connect(openAtLogin_, &Switch::clicked, this, [this](bool on) { state_.setOpenAtLogin(on); });
    state_.changed = [this] {
        const QSignalBlocker block(openAtLogin_);
        openAtLogin_->setChecked(state_.openAtLogin());
    };
    connect(getStarted_, &QPushButton::clicked, this, &WelcomeView::getStarted);

    // A player picked elsewhere (the tray menu) shows here at once.
    defaultsObserver_ = defaults.observeChanges([this] { sync(); });
    trayObserver_ = tray_.observeChanges([this] { showTrayState(); });
    // A player installed or removed while the window is open joins or leaves the picker.
    applicationsObserver_ = applications_.observeChanges([this] { refreshPlayers(); });
    showTrayState();
    refreshPlayers();
}

void WelcomeView::stopObserving() {
    defaultsObserver_.reset();
    trayObserver_.reset();
    applicationsObserver_.reset();
}

void WelcomeView::refreshPlayers() {
    auto available = Players::available(applications_);
    std::vector<std::string> before, after;
    for (const Player& player : available_) before.push_back(player.id);
    for (const Player& player : available) after.push_back(player.id);
    if (before != after || picker_->count() == 0) {
        available_ = std::move(available);
        const QSignalBlocker block(picker_);
        picker_->clear();
        for (const Player& player : available_) PlayerLabel(player, applications_).addTo(*picker_);
    }
    sync();
}

void WelcomeView::showTrayState() { explanation_->setText(tray_.available() ? trayText_ : noTrayText_); }

void WelcomeView::getStarted() {
    // Only ever switched on here: leaving the switch off keeps whatever is registered.
    if (state_.openAtLogin()) LoginItem(loginItems_).set(true);
    if (onDone_) onDone_();
}

void WelcomeView::sync() {
    const auto selected = preferences_.selectedPlayer();
    const int index = selected ? picker_->findData(QString::fromStdString(selected->id)) : -1;
    const QSignalBlocker block(picker_);
    picker_->setCurrentIndex(index);
}

}  // namespace kestrune
