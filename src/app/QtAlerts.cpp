#include "QtAlerts.h"

#include "common/IconLoader.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <vector>

namespace kestrune {

namespace {

constexpr int minimumWidth = 380;

}  // namespace

QtAlerts::~QtAlerts() {
    // Whatever is still on screen goes without an answer: nobody is left to take it.
    for (const auto& box : open_) {
        if (!box) continue;
        box->disconnect();
        delete box.data();
    }
}

void QtAlerts::activateApplication() { activate_ = true; }

void QtAlerts::show(const Alert& alert, Completion completion) {
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    // Blocks no other window: the tray menu and the settings stay usable meanwhile.
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(QStringLiteral("Kestrune"));
    box->setIconPixmap(IconLoader::dialogPixmap());
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>%1</b>").arg(QString::fromStdString(alert.messageText).toHtmlEscaped()));
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    // What a screen reader says of the alert, as plain text: the heading above is markup.
    box->setAccessibleDescription(QString::fromStdString(alert.messageText) + QLatin1Char('\n') +
                                  QString::fromStdString(alert.informativeText));

    // Wide enough that the body reads as a paragraph, not a column of a few words.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }

    auto buttons = std::make_shared<std::vector<QPushButton*>>();
    for (const auto& title : alert.buttons) {
        // One role for all keeps the order we add them in; the style would otherwise sort by role.
        buttons->push_back(box->addButton(QString::fromStdString(title), QMessageBox::ActionRole));
    }
    if (!buttons->empty()) {
        box->setDefaultButton(buttons->front());
        box->setEscapeButton(buttons->back());  // "Later", "Cancel", or the only button
    }

    // Closing the window by its frame counts as the escape button, as Escape does.
    QObject::connect(box, &QDialog::finished, box, [box, buttons, completion = std::move(completion)] {
        std::size_t chosen = buttons->empty() ? 0 : buttons->size() - 1;
        for (std::size_t i = 0; i < buttons->size(); ++i) {
            if (box->clickedButton() == (*buttons)[i]) chosen = i;
        }
        if (completion) completion(chosen);
    });

    open_.removeIf([](const QPointer<QMessageBox>& open) { return open.isNull(); });
    open_.append(box);
    box->show();
    if (activate_) {
        activate_ = false;
        box->raise();
        box->activateWindow();
    }
    if (onShown) onShown(*box);
}

}  // namespace kestrune
