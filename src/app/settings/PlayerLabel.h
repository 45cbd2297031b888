#pragma once

#include "core/Player.h"
#include "platform/ApplicationCatalogue.h"

#include <QIcon>
#include <QSize>
#include <QString>

class QAbstractButton;
class QComboBox;

namespace kestrune {

// How one player is shown in a list or picker: its name as it stands (names are
// never translated) and its icon at 16x16, or no icon when it has none.
class PlayerLabel {
public:
    static constexpr QSize iconSize{16, 16};

    PlayerLabel(const Player& player, ApplicationCatalogue& applications);

    const QString& title() const { return title_; }
    const QIcon& icon() const { return icon_; }  // null when the player has none
    const QString& playerID() const { return id_; }

    // A button (a picker row) or a pop-up item showing this player; the item's data is the player's id.
    void applyTo(QAbstractButton& button) const;
    void addTo(QComboBox& box) const;

private:
    QString id_;
    QString title_;
    QIcon icon_;
};

}  // namespace kestrune
