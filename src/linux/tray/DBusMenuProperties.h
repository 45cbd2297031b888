#pragma once

#include "linux/tray/DBusMenuTypes.h"
#include "linux/tray/TrayMenu.h"

#include <QKeySequence>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kestrune {

// A Qt text with '&' mnemonics as a menu host reads it: '&x' -> '_x', '&&' -> '&', '_' -> '__'.
QString dbusMenuLabel(const QString& text);

// The shortcut as hosts read it, e.g. Ctrl+Q -> [["Control", "q"]]; nothing when a key has no
// name hosts know, or the sequence is empty.
std::optional<DBusMenuShortcut> dbusMenuShortcut(const QKeySequence& sequence);

// What hosts draw of `item`, only the properties that differ from their defaults.
QVariantMap dbusMenuProperties(const TrayMenuItem& item);

// The value a host assumes for a property an item does not send; invalid for an unknown name.
QVariant dbusMenuDefault(const QString& name);

}  // namespace kestrune
