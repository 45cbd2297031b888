#include "DisplayGuard.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace kestrune {

namespace {

// qInstallMessageHandler takes a plain function; this is the guard it reports to.
DisplayGuard* armedGuard = nullptr;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::optional<std::string> missingDisplay(const CommandLine& commandLine) {
    if (commandLine.platformChosen || isSet("QT_QPA_PLATFORM")) return std::nullopt;
    if (isSet("WAYLAND_DISPLAY") || isSet("DISPLAY")) return std::nullopt;
    return "no display to show the tray icon on (neither WAYLAND_DISPLAY nor DISPLAY is set)";
}

DisplayGuard::DisplayGuard() : armed_(true) {
    armedGuard = this;
    previous_ = qInstallMessageHandler(&DisplayGuard::handle);
}

DisplayGuard::~DisplayGuard() { disarm(); }

void DisplayGuard::disarm() {
    if (!armed_) return;
    armed_ = false;
    armedGuard = nullptr;
    qInstallMessageHandler(previous_);
    for (const Held& held : held_) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
        qt_message_output(held.type, context, held.message);
    }
    held_.clear();
}

void DisplayGuard::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    DisplayGuard* guard = armedGuard;
    if (!guard) return;
    if (type != QtFatalMsg) {
        guard->held_.push_back({type, context.category ? context.category : "", message});
        return;
    }
    // The platform plugin's own complaint says more than Qt's closing advice.
    QString reason = message.section(QLatin1Char('\n'), 0, 0);
    for (const Held& held : guard->held_) {
        if (held.category.starts_with("qt.qpa") && held.type >= QtWarningMsg) {
            reason = held.message;
            break;
        }
    }
    std::fprintf(stderr, "kestrune: cannot open the display: %s\n", qPrintable(reason.trimmed()));
    std::fflush(stderr);
    // Nothing of ours exists yet, and Qt is half made: leave without running destructors.
    std::_Exit(1);
}

}  // namespace kestrune
