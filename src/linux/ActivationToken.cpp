#include "ActivationToken.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

namespace kestrune {

namespace {

const QString waylandKey = QStringLiteral("activation-token");
const QString x11Key = QStringLiteral("desktop-startup-id");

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
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        if (!native) return;
        using SetStartupId = void (*)(const char*);
        // The plugin hands out every function as void* (*)(); this one takes the ID.
        const auto function = native->nativeResourceFunctionForIntegration("setstartupid");
        auto setStartupId = reinterpret_cast<SetStartupId>(reinterpret_cast<void (*)()>(function));
        if (setStartupId) setStartupId(x11.toUtf8().constData());
    }
}

}  // namespace kestrune
