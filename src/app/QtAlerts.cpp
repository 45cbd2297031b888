#include "QtAlerts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <vector>

namespace kestrune {

void QtAlerts::activateApplication() { activate_ = true; }

int QtAlerts::runModal(const Alert& alert) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Kestrune"));
    box.setIcon(QMessageBox::NoIcon);
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));

    std::vector<QPushButton*> buttons;
    for (const auto& title : alert.buttons) {
        // One role for all keeps the order we add them in; the style would otherwise sort by role.
        buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::ActionRole));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());  // "Later", "Cancel", or the only button
    }
    if (activate_) {
        activate_ = false;
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    }
    if (onShown) QTimer::singleShot(0, &box, [this, &box] { onShown(box); });
    box.exec();

    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return alertFirstButtonReturn + static_cast<int>(i);
    }
    return alertFirstButtonReturn + static_cast<int>(buttons.size()) - 1;
}

}  // namespace kestrune
