#include "QtBundle.h"

#include "BuildConfig.h"

#include <string>

namespace kestrune {

QtBundle::QtBundle(const QLocale& locale) {
    // No file for the language (English among them) leaves the translator empty: every text falls back to itself.
    (void)translator_.load(locale, QStringLiteral("kestrune"), QStringLiteral("_"), QStringLiteral(":/i18n"));
}

std::optional<std::string> QtBundle::shortVersion() const {
    constexpr std::string_view version = KESTRUNE_VERSION;
    if (version.empty()) return std::nullopt;
    return std::string(version);
}

std::optional<std::string> QtBundle::translation(std::string_view english) const {
    if (translator_.isEmpty()) return std::nullopt;
    const std::string key(english);  // translate() wants a terminated string
    const QString translated = translator_.translate(context, key.c_str());
    if (translated.isEmpty()) return std::nullopt;
    return translated.toStdString();
}

}  // namespace kestrune
