// Closes an identity's windows with the closer Kestrune picks for this session, and prints
// what became of them: "closed TITLE", "stayed TITLE", "none found" or "no way", one per line.
//
//   window_close_probe [--x11-class NAME]... [--app-id NAME]... [--wait MILLISECONDS] [--ready-file PATH]
//
// --ready-file: created once the request is under way (for the benchmark, which maps the
// window after that).
#include "linux/windows/WindowSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace kestrune;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    WindowIdentity identity;
    std::chrono::milliseconds wait{2000};
    QString readyFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--x11-class") == 0) identity.x11Classes.emplace_back(argv[i + 1]);
        else if (std::strcmp(argv[i], "--app-id") == 0) identity.waylandAppIds.emplace_back(argv[i + 1]);
        else if (std::strcmp(argv[i], "--wait") == 0) wait = std::chrono::milliseconds(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--ready-file") == 0) readyFile = QString::fromLocal8Bit(argv[i + 1]);
    }
    const auto closer = makeWindowCloser(SessionFacts::fromEnvironment());
    closer->closeWindows(identity, wait, [](WindowCloseReport report) {
        for (const auto& title : report.closed) std::printf("closed %s\n", title.c_str());
        for (const auto& title : report.stayed) std::printf("stayed %s\n", title.c_str());
        if (report.noWayOnThisDesktop) std::printf("no way\n");
        if (report.noneFound()) std::printf("none found\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    if (!readyFile.isEmpty()) {
        // After the closer's first look at the windows, which the event loop runs.
        QTimer::singleShot(50, [readyFile] {
            QFile file(readyFile);
            file.open(QIODevice::WriteOnly);
        });
    }
    return app.exec();
}
