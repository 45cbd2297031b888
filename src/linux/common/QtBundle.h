#pragma once

#include "platform/Bundle.h"

#include <QLocale>
#include <QTranslator>

namespace kestrune {

// The version this build was made from, and the translations compiled into the
// application (":/i18n/kestrune_<language>.qm"). The English text is the key.
class QtBundle final : public Bundle {
public:
    explicit QtBundle(const QLocale& locale = QLocale::system());

    std::optional<std::string> shortVersion() const override;
    std::optional<std::string> translation(std::string_view english) const override;

    // The context every text of ours is filed under in the .ts files.
    static constexpr const char* context = "Kestrune";

private:
    QTranslator translator_;
};

}  // namespace kestrune
