#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace kestrune {

// The tray icon with its menu. The menu is empty until it is about to open; then
// `menuNeedsUpdate` fills it, every time afresh.
class StatusItem final : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(std::function<void()> menuNeedsUpdate);
    ~StatusItem() override;

    void setLook(bool dimmed, const QString& toolTip);
    bool dimmed() const { return dimmed_; }

    QSystemTrayIcon& tray() { return tray_; }
    QMenu& menu() { return menu_; }

    // Our music-note symbol, drawn light with a dark rim so that it reads on light and
    // dark panels alike; the dimmed variant is the same at reduced opacity. Null if the
    // build left out the drawn images.
    static QIcon icon(bool dimmed);

private:
    QMenu menu_;
    QSystemTrayIcon tray_;
    bool dimmed_ = false;
    bool lookSet_ = false;
};

}  // namespace kestrune
