#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace kestrune {

QtTranslations::QtTranslations(const QLocale& locale, const QString& folder) {
    // English has no catalogue: loading fails and Qt keeps its own texts.
    if (translator_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        installed_ = QCoreApplication::installTranslator(&translator_);
}

QtTranslations::~QtTranslations() {
    if (installed_) QCoreApplication::removeTranslator(&translator_);
}

QString QtTranslations::defaultFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

}  // namespace kestrune
