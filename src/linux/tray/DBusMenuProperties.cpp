/*
 * Turns a tray menu item into the property map that dbusmenu hosts read, and gives the value a
 * host assumes for what the map leaves out. dbusMenuProperties() builds the map with the help of
 * the label, shortcut and icon conversions. Flags at their default are omitted, and so is a
 * shortcut or picture that cannot be converted. dbusMenuDefault() has to agree with those
 * omissions, because a host asking for an omitted property is answered from it.
 */
#include "linux/tray/DBusMenuProperties.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>

#include <array>
#include <utility>

namespace kestrune {
namespace {

// Menu icons are drawn at this size; hosts scale the PNG if they want another.
constexpr int iconSize = 16;

// Key names as GDK spells them (hosts parse them with gtk_accelerator_parse or alike).
QString keyName(int key) {
    // Qt's codes for letters and digits equal their character codes, with letters in upper case.
    // Key_Q therefore becomes "Q" and then "q"; a capital would be a different key name.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key)).toLower();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar(key));
    // Function keys are numbered in sequence, so Key_F5 is Key_F1 + 4 and gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    static constexpr std::array<std::pair<int, const char*>, 28> names{{
        {Qt::Key_Comma, "comma"},         {Qt::Key_Period, "period"},       {Qt::Key_Slash, "slash"},
        {Qt::Key_Minus, "minus"},         {Qt::Key_Plus, "plus"},           {Qt::Key_Equal, "equal"},
        {Qt::Key_Semicolon, "semicolon"}, {Qt::Key_Apostrophe, "apostrophe"}, {Qt::Key_BracketLeft, "bracketleft"},
        {Qt::Key_BracketRight, "bracketright"}, {Qt::Key_Backslash, "backslash"}, {Qt::Key_QuoteLeft, "grave"},
        {Qt::Key_Space, "space"},         {Qt::Key_Return, "Return"},       {Qt::Key_Enter, "KP_Enter"},
        {Qt::Key_Escape, "Escape"},       {Qt::Key_Tab, "Tab"},             {Qt::Key_Backspace, "BackSpace"},
        {Qt::Key_Delete, "Delete"},       {Qt::Key_Insert, "Insert"},       {Qt::Key_Home, "Home"},
        {Qt::Key_End, "End"},             {Qt::Key_PageUp, "Page_Up"},      {Qt::Key_PageDown, "Page_Down"},
        {Qt::Key_Left, "Left"},           {Qt::Key_Right, "Right"},         {Qt::Key_Up, "Up"},
        {Qt::Key_Down, "Down"},
    }};
    for (const auto& [qtKey, name] : names) {
        if (qtKey == key) return QString::fromLatin1(name);
    }
    // An empty name makes dbusMenuShortcut() give up the whole shortcut.
    return {};
}

QByteArray iconPng(const QIcon& icon) {
    const QPixmap pixmap = icon.pixmap(QSize(iconSize, iconSize), 1.0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The caller leaves out "icon-data" when this is empty, so an icon that cannot be drawn or
    // encoded does not stop the item from being sent.
    if (pixmap.isNull() || !pixmap.save(&buffer, "PNG")) return {};
    return png;
}

}  // namespace

// Walks the text once and rewrites both escapes together: "Save && &Quit_now" becomes "Save &
// _Quit__now". Doing it in two passes could double an underscore that was just written as a
// mnemonic mark.
QString dbusMenuLabel(const QString& text) {
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'_') {
            // A single underscore would mark the next letter as the mnemonic.
            label += QStringLiteral("__");
        } else if (c == u'&' && i + 1 < text.size()) {
            // Looks one character ahead, which the bound in the condition allows. An '&' at the
            // very end has nothing to mark and is copied as it is by the last branch.
            ++i;
            if (text.at(i) == u'&') {
                label += u'&';
            } else {
                label += u'_';
                --i;  // the mnemonic letter itself is copied on the next turn
            }
        } else {
            label += c;
        }
    }
    return label;
}

// Builds one chord per key combination, modifiers first and the key last: Ctrl+Shift+F5 gives
// "Control", "Shift", "F5", and a two-step sequence gives two chords.
std::optional<DBusMenuShortcut> dbusMenuShortcut(const QKeySequence& sequence) {
    if (sequence.isEmpty()) return std::nullopt;
    DBusMenuShortcut chords;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[static_cast<uint>(i)];
        const QString key = keyName(combination.key());
        // One key without a name drops the whole sequence, since the remaining chords would
        // announce a different shortcut.
        if (key.isEmpty()) return std::nullopt;
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        QStringList chord;
        if (modifiers & Qt::ControlModifier) chord << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier) chord << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier) chord << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier) chord << QStringLiteral("Super");
        chord << key;
        chords << chord;
    }
    return chords;
}

QVariantMap dbusMenuProperties(const TrayMenuItem& item) {
    QVariantMap properties;
    // Set before the separator returns early, so that a hidden separator stays hidden.
    if (!item.visible) properties.insert(QStringLiteral("visible"), false);
    if (item.separator) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    properties.insert(QStringLiteral("label"), dbusMenuLabel(item.text));
    if (!item.enabled) properties.insert(QStringLiteral("enabled"), false);
    if (item.toggle != TrayMenuItem::Toggle::none) {
        properties.insert(QStringLiteral("toggle-type"), item.toggle == TrayMenuItem::Toggle::radio
                                                             ? QStringLiteral("radio")
                                                             : QStringLiteral("checkmark"));
        // Both states are sent, because the default is -1 and not 0: an unchecked item that left
        // this out would read as neither on nor off.
        properties.insert(QStringLiteral("toggle-state"), item.checked ? 1 : 0);
    }
    if (item.submenu) properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (!item.icon.isNull()) {
        // Name and picture are sent independently, so an icon with a theme name still carries its
        // PNG when it can be drawn.
        if (!item.icon.name().isEmpty()) properties.insert(QStringLiteral("icon-name"), item.icon.name());
        if (const QByteArray png = iconPng(item.icon); !png.isEmpty()) properties.insert(QStringLiteral("icon-data"), png);
    }
    if (const auto shortcut = dbusMenuShortcut(item.shortcut)) {
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(*shortcut));
    }
    return properties;
}

// Known names give a valid variant even when the value in it is empty. GetProperty() relies on
// this to tell an omitted property from an unknown one, which it answers with an error.
QVariant dbusMenuDefault(const QString& name) {
    if (name == u"type") return QStringLiteral("standard");
    if (name == u"disposition") return QStringLiteral("normal");
    if (name == u"label" || name == u"icon-name" || name == u"toggle-type" || name == u"children-display") return QString();
    if (name == u"enabled" || name == u"visible") return true;
    if (name == u"toggle-state") return -1;
    if (name == u"icon-data") return QByteArray();
    if (name == u"shortcut") return QVariant::fromValue(DBusMenuShortcut{});
    return {};
}

}  // namespace kestrune
