#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>

namespace kestrune {

// Focus across processes: a launcher hands a starting program a token (Wayland's
// xdg-activation token, or an X11 startup-notification ID). A second Kestrune passes
// its token on in Activate's platform data, and the running one spends it on the window
// it brings forward, so that the compositor lets that window take the focus.
struct ActivationToken {
    QString wayland;  // "activation-token"
    QString x11;      // "desktop-startup-id"

    // The tokens this process was started with. Read them before the application object
    // exists: the X11 platform plugin takes DESKTOP_STARTUP_ID out of the environment.
    static ActivationToken fromEnvironment();
    static ActivationToken fromPlatformData(const QVariantMap& platformData);
    QVariantMap platformData() const;

    // Hands the token to the platform plugin named `platformName` so that the next window
    // shown or activated uses it: Qt's Wayland plugin spends XDG_ACTIVATION_TOKEN on the
    // next activation, its X11 plugin takes a startup ID for the next window shown.
    void adopt(const QString& platformName) const;
    // Takes back an adopted token that no window has spent yet.
    void withdraw(const QString& platformName) const;
};

// A token a panel hands the tray item just before a click (ProvideXdgActivationToken), kept
// for the window that click opens: Settings…, About, an alert. The first window shown or
// activated spends it; one left unspent after `lifetime` is dropped, so that a window opened
// later, by nothing the user did, does not take the focus with it.
class PendingActivationToken final : public QObject {
public:
    PendingActivationToken(QString platformName, std::chrono::milliseconds lifetime);
    // A panel does not say which kind it hands over: on X11 it is a startup ID.
    void provide(const QString& token);

private:
    QString platformName_;
    ActivationToken pending_;
    QTimer expiry_;
};

}  // namespace kestrune
