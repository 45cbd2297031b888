#include "PlayerLabel.h"

#include "common/IconLoader.h"

#include <QAbstractButton>
#include <QComboBox>

namespace kestrune {

PlayerLabel::PlayerLabel(const Player& player, ApplicationCatalogue& applications)
    : id_(QString::fromStdString(player.id)), title_(QString::fromStdString(player.name)) {
    if (const auto icon = player.icon(applications)) icon_ = IconLoader::load(*icon);
}

void PlayerLabel::applyTo(QAbstractButton& button) const {
    button.setText(title_);
    button.setIcon(icon_);
    button.setIconSize(iconSize);
}

void PlayerLabel::addTo(QComboBox& box) const {
    box.setIconSize(iconSize);
    if (icon_.isNull())
        box.addItem(title_, id_);
    else
        box.addItem(icon_, title_, id_);
}

}  // namespace kestrune
