#include "ActivationToken.h"

#include <QGuiApplication>
#include <QScreen>
// Private Qt API, in every Qt 6 so far (6.4 to 6.11): the X11 plugin reads DESKTOP_STARTUP_ID
// once, when it starts, and only its native interface takes one later, with the time of the
// click it was made for; QNativeInterface::QX11Application offers neither. The package
// depends on the exact Qt it was built with for it.
#include <qpa/qplatformnativeinterface.h>

namespace kestrune {

namespace {

const QString waylandKey = QStringLiteral("activation-token");
const QString x11Key = QStringLiteral("desktop-startup-id");

// The X11 plugin's startup ID: for the next window shown, which then clears it.
void setX11StartupId(const QByteArray& id) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return;
    using SetStartupId = void (*)(const char*);
    // The plugin hands out every function as void* (*)(); this one takes the ID.
    const auto function = native->nativeResourceFunctionForIntegration("setstartupid");
    auto setStartupId = reinterpret_cast<SetStartupId>(reinterpret_cast<void (*)()>(function));
    if (setStartupId) setStartupId(id.constData());
}

// The time of the click a startup ID was made for ("…_TIME<n>"), as the X server counts it.
// Qt stamps the next window's user time and activation request with it, which is what a
// window manager weighs against the focused window's last input.
void setX11UserTimeFrom(const QByteArray& id) {
    const qsizetype at = id.lastIndexOf("_TIME");
    if (at < 0) return;
    bool ok = false;
    const quint32 time = id.mid(at + 5).toUInt(&ok);
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!ok || time == 0 || !native || !QGuiApplication::primaryScreen()) return;
    using SetAppTime = void (*)(QScreen*, quint32);
    const auto function = native->nativeResourceFunctionForScreen("setapptime");
    auto setAppTime = reinterpret_cast<SetAppTime>(reinterpret_cast<void (*)()>(function));
    if (setAppTime) setAppTime(QGuiApplication::primaryScreen(), time);
}

QByteArray x11StartupId() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    const auto* id = native ? static_cast<const char*>(native->nativeResourceForIntegration("startupid")) : nullptr;
    return id ? QByteArray(id) : QByteArray();
}

}  // namespace

ActivationToken ActivationToken::fromEnvironment() {
    return {qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), qEnvironmentVariable("DESKTOP_STARTUP_ID")};
}

ActivationToken ActivationToken::fromPlatformData(const QVariantMap& platformData) {
    // Only strings: the data comes from whoever calls Activate.
    const auto text = [&](const QString& key) {
        const QVariant value = platformData.value(key);
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    return {text(waylandKey), text(x11Key)};
}

QVariantMap ActivationToken::platformData() const {
    QVariantMap data;
    if (!wayland.isEmpty()) data.insert(waylandKey, wayland);
    if (!x11.isEmpty()) data.insert(x11Key, x11);
    return data;
}

void ActivationToken::adopt(const QString& platformName) const {
    if (platformName.startsWith(QLatin1String("wayland"))) {
        if (!wayland.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", wayland.toUtf8());
        return;
    }
    if (platformName == QLatin1String("xcb") && !x11.isEmpty()) {
        setX11StartupId(x11.toUtf8());
        setX11UserTimeFrom(x11.toUtf8());
    }
}

void ActivationToken::withdraw(const QString& platformName) const {
    if (platformName.startsWith(QLatin1String("wayland"))) {
        // Only while it is still ours: a newer token may have taken its place.
        if (!wayland.isEmpty() && qgetenv("XDG_ACTIVATION_TOKEN") == wayland.toUtf8()) qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    if (platformName == QLatin1String("xcb") && !x11.isEmpty() && x11StartupId() == x11.toUtf8()) setX11StartupId({});
}

PendingActivationToken::PendingActivationToken(QString platformName, std::chrono::milliseconds lifetime)
    : platformName_(std::move(platformName)) {
    expiry_.setSingleShot(true);
    expiry_.setInterval(lifetime);
    connect(&expiry_, &QTimer::timeout, this, [this] {
        pending_.withdraw(platformName_);
        pending_ = {};
    });
}

void PendingActivationToken::provide(const QString& token) {
    pending_ = {token, token};
    pending_.adopt(platformName_);
    expiry_.start();
}

}  // namespace kestrune
