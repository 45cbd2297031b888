#pragma once

#include <QObject>
#include <QString>

namespace kestrune {

// Gives the application's windows their icon, from the icon theme by `themeName` or else
// from `fallbackFile`, when the first window is about to show. Loading it earlier would
// map the icon theme and the SVG engine (about 2 MB) into a tray process that may never
// open a window.
class WindowIcon final : public QObject {
public:
    WindowIcon(QString themeName, QString fallbackFile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString themeName_;
    QString fallbackFile_;
};

}  // namespace kestrune
