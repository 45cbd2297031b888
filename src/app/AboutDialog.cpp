#include "AboutDialog.h"

#include "common/IconLoader.h"
#include "core/AppConstants.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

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
    icon->setPixmap(IconLoader::dialogPixmap());
    icon->setAlignment(Qt::AlignHCenter);
    icon->setAccessibleName(QString::fromStdString(panel.applicationName));

    // Sizes from largest to smallest: the name, the version, the credits, whatever the
    // desktop's base font; the credits never larger than the desktop's other texts.
    const QFont versionFont = QApplication::font();
    QFont nameFont = versionFont;
    nameFont.setBold(true);
    nameFont.setPointSizeF(versionFont.pointSizeF() * 1.4);

    name_ = new QLabel(QString::fromStdString(panel.applicationName), this);
    name_->setFont(nameFont);
    name_->setAlignment(Qt::AlignHCenter);

    version_ = new QLabel(QString::fromStdString(formatted(versionFormat, panel.applicationVersion)), this);
    version_->setFont(versionFont);
    version_->setAlignment(Qt::AlignHCenter);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    credits_ = new QLabel(creditsHtml(panel), this);
    credits_->setTextFormat(Qt::RichText);
    credits_->setWordWrap(true);
    credits_->setAlignment(Qt::AlignHCenter);
    QFont small = QApplication::font();
    small.setPointSizeF(std::min<qreal>(small.pointSizeF(), AboutPanel::creditsPointSize));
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
    layout->addSpacing(6);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    close_ = buttons->button(QDialogButtonBox::Close);
    close_->setDefault(true);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace kestrune
