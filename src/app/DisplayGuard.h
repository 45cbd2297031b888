#pragma once

#include "CommandLine.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Why there is no display to start on, judged from the environment alone; nullopt when
// there may be one, or when -platform or QT_QPA_PLATFORM tell Qt where to draw.
std::optional<std::string> missingDisplay(const CommandLine& commandLine);

// Qt aborts (status 134, "Reinstalling the application may fix this problem") when its
// platform plugin cannot open the display, for instance when DISPLAY names a server
// that is gone. While the guard is armed, that fatal message becomes one line on stderr
// and exit status 1; the messages Qt prints on the way are held back and passed on
// once the application object exists.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // The application object exists: back to Qt's own handling.
    void disarm();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler previous_ = nullptr;
    bool armed_ = false;
    struct Held {
        QtMsgType type;
        std::string category;
        QString message;
    };
    std::vector<Held> held_;
};

}  // namespace kestrune
