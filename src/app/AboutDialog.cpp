#include "AboutDialog.h"

#include "StatusItem.h"
#include "core/AppConstants.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune {

QString AboutDialog::creditsHtml(const AboutPanel& panel) {
    QString html;
    for (const auto& run : panel.credits) {
        QString text = QString::fromStdString(run.text).toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        if (run.link) {
            html += QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromStdString(*run.link).toHtmlEscaped(), text);
        } else {
            html += text;  // the label's own colour: the palette's window text
        }
    }
    return html;
}

AboutDialog::AboutDialog(const AboutPanel& panel, const std::string& versionFormat,
                         std::function<void(const std::string&)> openURL) {
    setWindowTitle(QString::fromStdString(panel.applicationName));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* icon = new QLabel(this);
    icon->setPixmap(StatusItem::icon(false).pixmap(64, 64));
    icon->setAlignment(Qt::AlignHCenter);

    name_ = new QLabel(QString::fromStdString(panel.applicationName), this);
    QFont bold = name_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    name_->setFont(bold);
    name_->setAlignment(Qt::AlignHCenter);

    // The version alone, without a build number after it.
    QString version = QString::fromStdString(formatted(versionFormat, panel.applicationVersion));
    if (!panel.version.empty()) version += QStringLiteral(" (%1)").arg(QString::fromStdString(panel.version));
    version_ = new QLabel(version, this);
    version_->setAlignment(Qt::AlignHCenter);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    credits_ = new QLabel(creditsHtml(panel), this);
    credits_->setTextFormat(Qt::RichText);
    credits_->setWordWrap(true);
    credits_->setAlignment(Qt::AlignHCenter);
    QFont small = QApplication::font();
    small.setPointSize(AboutPanel::creditsPointSize);
    credits_->setFont(small);
    credits_->setForegroundRole(QPalette::WindowText);
    credits_->setOpenExternalLinks(false);
    credits_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    credits_->setFixedWidth(280);
    connect(credits_, &QLabel::linkActivated, this, [openURL = std::move(openURL)](const QString& link) {
        openURL(link.toStdString());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(icon);
    layout->addWidget(name_);
    layout->addWidget(version_);
    layout->addSpacing(6);
    layout->addWidget(credits_, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace kestrune
