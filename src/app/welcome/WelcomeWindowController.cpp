#include "WelcomeWindowController.h"

#include "WelcomeView.h"
#include "common/WindowPlacement.h"

#include <QDialog>
#include <QVBoxLayout>

namespace kestrune {

WelcomeWindowController::WelcomeWindowController(ApplicationCatalogue& applications, UserDefaults& defaults,
                                                 const Bundle& bundle, LoginItemService& loginItems, TrayPresence& tray,
                                                 std::function<void()> onClose)
    : onClose_(std::move(onClose)),
      window_(new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowCloseButtonHint)),
      self_(std::make_shared<WelcomeWindowController*>(this)) {
    window_->setAttribute(Qt::WA_QuitOnClose, false);

    std::weak_ptr<WelcomeWindowController*> weak = self_;
    view_ = new WelcomeView(defaults, applications, bundle, loginItems, tray, [weak] {
        if (auto self = weak.lock()) (*self)->close();
    });
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    // As wide as the view and as tall as its content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
    window_->setWindowTitle(view_->windowTitle());

    // Every way of closing a dialog (accept, reject, Escape, the close button) ends here.
    QObject::connect(window_, &QDialog::finished, window_, [this] { windowWillClose(); });
}

WelcomeWindowController::~WelcomeWindowController() {
    self_.reset();
    view_->stopObserving();
    window_->disconnect();
    window_->hide();
    window_->deleteLater();
}

void WelcomeWindowController::show() {
    centreOnScreen(*window_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WelcomeWindowController::close() { window_->accept(); }

void WelcomeWindowController::windowWillClose() {
    // Taken out first: the callback may destroy this controller.
    auto callback = std::move(onClose_);
    onClose_ = nullptr;
    if (callback) callback();
}

QWidget* WelcomeWindowController::window() const { return window_; }

}  // namespace kestrune
