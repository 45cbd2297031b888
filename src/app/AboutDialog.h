#pragma once

#include "core/AboutPanel.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace kestrune {

// The About panel: the application's icon and name, its version and the centred credits, whose
// link opens through `openURL` (the desktop's default handler).
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const AboutPanel& panel, const std::string& versionFormat, std::function<void(const std::string&)> openURL);

    QLabel* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* creditsLabel() const { return credits_; }
    QPushButton* closeButton() const { return close_; }

    static QString creditsHtml(const AboutPanel& panel);

private:
    QLabel* name_;
    QLabel* version_;
    QLabel* credits_;
    QPushButton* close_;
};

}  // namespace kestrune
