#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace kestrune {

// Qt's own texts in the user's language: the standard buttons (Close, OK, Cancel), the
// names of keys in shortcuts, the context menus of text fields. Kestrune's texts go
// through its bundle; these come from Qt's catalogue (qtbase_<language>.qm), installed
// beside Qt. Installed into the application while this lives; a language Qt has no
// catalogue for leaves its English texts.
class QtTranslations final {
public:
    explicit QtTranslations(const QLocale& locale = QLocale::system(), const QString& folder = defaultFolder());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    bool isLoaded() const { return installed_; }
    static QString defaultFolder();

private:
    QTranslator translator_;
    bool installed_ = false;
};

}  // namespace kestrune
