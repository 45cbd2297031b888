#pragma once

#include "core/AboutPanel.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;

namespace kestrune {

// The About panel: the application's name, its version and the centred credits, whose
// link opens through `openURL` (the desktop's default handler).
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const AboutPanel& panel, const std::string& versionFormat, std::function<void(const std::string&)> openURL);

    QLabel* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* creditsLabel() const { return credits_; }

    static QString creditsHtml(const AboutPanel& panel);

private:
    QLabel* name_;
    QLabel* version_;
    QLabel* credits_;
};

}  // namespace kestrune
