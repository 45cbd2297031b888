#include "GeneralSettingsView.h"

#include "common/GroupedForm.h"
#include "common/Switch.h"
#include "core/AppConstants.h"
#include "core/AppleMusicFound.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrune {

GeneralSettingsView::GeneralSettingsView(UserDefaults& defaults, ApplicationCatalogue& applications,
                                         const Bundle& bundle, LoginItemService& loginItems, TrayPresence& tray,
                                         LaunchMonitor& launches, const WindowCloser& windows, QWidget* parent)
    : QWidget(parent),
      preferences_(defaults, applications),
      model_(loginItems, applications, launches),
      tray_(tray),
      bundle_(bundle),
      launches_(launches),
      windows_(windows) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);

    auto text = [&](EnglishText english) { return QString::fromStdString(localized(bundle, english)); };

    FormSection* redirect = form->addSection();
    active_ = redirect->addSwitchRow(text(Kestrune::tr("Redirect Apple Music")));
    QLabel* redirectNote =
        redirect->addTextRow(text(Kestrune::tr("When Apple Music opens, Kestrune closes it and opens your player.")));
    TextStyle::makeCallout(redirectNote);
    TextStyle::makeSecondary(redirectNote);
    // The note under a switch is what a screen reader says after the switch's name.
    active_->setAccessibleDescription(redirectNote->text());
    launchNotice_ = redirect->addTextRow(text(launchesNotWatchedNotice));
    TextStyle::makeCallout(launchNotice_);
    updateLaunchNotice();
    webAppNotice_ = redirect->addTextRow(text(webAppNotClosableNotice));
    TextStyle::makeCallout(webAppNotice_);
    webAppNotice_->parentWidget()->setVisible(false);

    appleMusicSection_ = form->addSection(text(Kestrune::tr("Apple Music Applications")));
    noAppleMusic_ = appleMusicSection_->addTextRow(text(Kestrune::tr("No Apple Music application is installed.")));
    TextStyle::makeSecondary(noAppleMusic_);

    FormSection* startup = form->addSection();
    openAtLogin_ = startup->addSwitchRow(text(Kestrune::tr("Open at Login")));
    showMenuBarIcon_ = startup->addSwitchRow(text(Kestrune::tr("Show in Menu Bar")));
    iconNoteText_ = text(Kestrune::tr("If you hide the icon, open Kestrune again to show these settings."));
    noTrayText_ = text(Kestrune::tr(
        "This desktop shows no tray icons. To show these settings, open Kestrune from the applications menu."));
    iconNote_ = startup->addTextRow(iconNoteText_);
    TextStyle::makeCallout(iconNote_);
    TextStyle::makeSecondary(iconNote_);

    // Shown only while the preferences cannot be saved, so that a change that will not
    // outlive this run does not pass for a saved one.
    saveWarning_ = new QLabel(text(Kestrune::tr("Your settings can't be saved. Changes last until you quit Kestrune.")), this);
    saveWarning_->setWordWrap(true);
    TextStyle::makeCallout(saveWarning_);
    layout->addWidget(saveWarning_);

    setFixedWidth(width);

    connect(active_, &Switch::clicked, this, [this](bool on) { preferences_.setActive(on); });
    connect(showMenuBarIcon_, &Switch::clicked, this, [this](bool on) { preferences_.setShowMenuBarIcon(on); });
    connect(openAtLogin_, &Switch::clicked, this, [this](bool on) { model_.setOpenAtLogin(on); });

    // A write from anywhere (the tray menu, another process) shows at once.
    defaultsObserver_ = defaults.observeChanges([this] { sync(); });
    // The model announces a change before it makes it, so read it once the change is done.
    modelObserver_ = model_.observeWillChange([this] { scheduleSync(); });
    trayObserver_ = tray_.observeChanges([this] { sync(); });
    coverage_ = launches_.observeCoverage([this] { updateLaunchNotice(); });
    sync();
}

void GeneralSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.refresh();
}

void GeneralSettingsView::updateLaunchNotice() {
    // The whole row: a hidden label alone would leave an empty row in the card.
    const auto notice = launchCoverageNotice(launches_.coverage());
    if (notice) launchNotice_->setText(QString::fromStdString(localized(bundle_, *notice)));
    launchNotice_->parentWidget()->setVisible(notice.has_value());
}

void GeneralSettingsView::updateAppleMusic() {
    const auto notice = kestrune::webAppNotice(model_.appleMusic(), windows_.canCloseWindows(), windows_.canCloseWaylandWindows());
    if (notice) webAppNotice_->setText(QString::fromStdString(localized(bundle_, *notice)));
    webAppNotice_->parentWidget()->setVisible(notice.has_value());
    // Rebuilt only when the list changed, so that a sync for anything else leaves the rows be.
    if (model_.appleMusic() == appleMusicShown_) return;
    appleMusicShown_ = model_.appleMusic();
    for (const AppleMusicRow& row : appleMusicRows_) delete row.name->parentWidget()->parentWidget();
    appleMusicRows_.clear();
    for (const WatchedEntry& entry : appleMusicShown_) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* name = new QLabel(QString::fromStdString(entry.name), content);
        name->setTextFormat(Qt::PlainText);
        // The packaging's and the coverage's texts, each translated on its own.
        const QString detailText = QString::fromStdString(localized(bundle_, packagingText(entry.packaging))) +
                                   QStringLiteral(" · ") + QString::fromStdString(localized(bundle_, caughtText(entry.coverage)));
        auto* detail = new QLabel(detailText, content);
        detail->setTextFormat(Qt::PlainText);
        detail->setWordWrap(true);
        TextStyle::makeCallout(detail);
        // One not caught stands out from those that are.
        if (entry.coverage != LaunchCoverage::nowhere) TextStyle::makeSecondary(detail);
        layout->addWidget(name);
        layout->addWidget(detail);
        // Two entries of one client in one packaging differ only by their desktop IDs.
        content->setToolTip(QString::fromStdString(entry.desktopID));
        appleMusicSection_->insertWidgetRow(static_cast<int>(appleMusicRows_.size()), content, true);
        appleMusicRows_.push_back({name, detail});
    }
    noAppleMusic_->parentWidget()->setVisible(appleMusicRows_.empty());
}

void GeneralSettingsView::scheduleSync() {
    if (syncScheduled_) return;
    syncScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        syncScheduled_ = false;
        sync();
    });
}

void GeneralSettingsView::sync() {
    const QSignalBlocker blockActive(active_), blockLogin(openAtLogin_), blockIcon(showMenuBarIcon_);
    active_->setChecked(preferences_.isActive());
    openAtLogin_->setChecked(model_.openAtLogin());
    showMenuBarIcon_->setChecked(preferences_.showMenuBarIcon());
    saveWarning_->setVisible(preferences_.defaults().lastWriteFailed());
    iconNote_->setText(tray_.available() ? iconNoteText_ : noTrayText_);
    showMenuBarIcon_->setAccessibleDescription(iconNote_->text());
    updateAppleMusic();
}

}  // namespace kestrune
