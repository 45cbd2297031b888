#include "GeneralSettingsView.h"

#include "common/GroupedForm.h"
#include "common/Switch.h"
#include "core/AppConstants.h"
#include "core/AppleMusicFound.h"
#include "core/EntryDistinction.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {

// How many clients show before the list scrolls: with dozens installed, the switches
// below must stay within reach.
constexpr int clientsShownAtOnce = 4;
// The grouped form's margins on either side of its cards.
constexpr int formMargins = 40;

// The clients, one above the other, with the card's hairline between them.
class ClientRows final : public QWidget {
public:
    explicit ClientRows(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(1);
    }
    QVBoxLayout* rows() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlpha(28);
        painter.setPen(QPen(line, 1));
        for (int i = 1; i < layout_->count(); ++i) {
            const QWidget* row = layout_->itemAt(i)->widget();
            if (!row) continue;
            const int y = row->geometry().top() - 1;
            painter.drawLine(12, y, width() - 12, y);
        }
    }

private:
    QVBoxLayout* layout_;
};

}  // namespace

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
    clientScroll_ = new QScrollArea;
    clientScroll_->setFrameShape(QFrame::NoFrame);
    clientScroll_->setWidgetResizable(true);
    clientScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clientScroll_->viewport()->setAutoFillBackground(false);
    clientRows_ = new ClientRows(clientScroll_);
    clientScroll_->setWidget(clientRows_);
    QWidget* listRow = appleMusicSection_->addWidgetRow(clientScroll_, true);
    listRow->layout()->setContentsMargins(0, 0, 0, 0);
    listRow->setMinimumHeight(0);
    listRow->setVisible(false);
    noAppleMusic_ = appleMusicSection_->addTextRow(text(Kestrune::tr("No Apple Music application is installed.")));
    TextStyle::makeSecondary(noAppleMusic_);

    FormSection* startup = form->addSection();
    openAtLogin_ = startup->addSwitchRow(text(Kestrune::tr("Open at Login")));
    showMenuBarIcon_ = startup->addSwitchRow(text(Kestrune::tr("Show in Tray")));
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
    // Spoken of the clients it is about, never of Apple Music as a whole: the rows below may
    // say that others are caught whenever they start.
    const auto text = kestrune::launchNotice(bundle_, launches_.coverage(), model_.appleMusic());
    if (text) launchNotice_->setText(QString::fromStdString(*text));
    launchNotice_->parentWidget()->setVisible(text.has_value());
}

void GeneralSettingsView::updateAppleMusic() {
    const auto notice = kestrune::webAppNotice(model_.appleMusic(), windows_.canCloseWindows(), windows_.canCloseWaylandWindows());
    if (notice) {
        // Where the user can do something about it, the pane says what.
        const std::string command = windows_.turnOnCommand();
        webAppNotice_->setText(QString::fromStdString(
            command.empty() ? localized(bundle_, *notice) : formatted(localized(bundle_, webAppTurnOnNotice), {command})));
    }
    webAppNotice_->parentWidget()->setVisible(notice.has_value());
    // Rebuilt only when the list changed, so that a sync for anything else leaves the rows be.
    if (model_.appleMusic() == appleMusicShown_) return;
    appleMusicShown_ = model_.appleMusic();
    for (const AppleMusicRow& row : appleMusicRows_) delete row.name->parentWidget();
    appleMusicRows_.clear();
    auto* rows = static_cast<ClientRows*>(clientRows_)->rows();
    for (const WatchedEntry& entry : appleMusicShown_) {
        auto* content = new QWidget(clientRows_);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(2);
        auto* name = new QLabel(QString::fromStdString(entry.name), content);
        name->setTextFormat(Qt::PlainText);
        // The packaging's and the coverage's texts, each translated on its own, and between them
        // what tells the row apart from the others (a web app's browser and profile).
        QString detailText = QString::fromStdString(localized(bundle_, packagingText(entry.packaging)));
        if (const std::string distinction = entryDistinction(bundle_, entry, appleMusicShown_); !distinction.empty())
            detailText += QStringLiteral(" · ") + QString::fromStdString(distinction);
        detailText += QStringLiteral(" · ") + QString::fromStdString(localized(bundle_, caughtText(entry.coverage)));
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
        rows->addWidget(content);
        appleMusicRows_.push_back({name, detail});
    }
    rows->activate();
    // As tall as the first few rows, at the width they get beside the scroll bar the rest need.
    const bool scrolls = rows->count() > clientsShownAtOnce;
    const int rowWidth = width - formMargins - (scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
    int shown = 0;
    for (int i = 0; i < std::min<int>(clientsShownAtOnce, rows->count()); ++i)
        shown += rows->itemAt(i)->widget()->heightForWidth(rowWidth) + rows->spacing();
    clientScroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    clientScroll_->setFixedHeight(std::max(0, shown - rows->spacing()));
    clientScroll_->parentWidget()->setVisible(!appleMusicRows_.empty());
    noAppleMusic_->parentWidget()->setVisible(appleMusicRows_.empty());
    updateLaunchNotice();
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
