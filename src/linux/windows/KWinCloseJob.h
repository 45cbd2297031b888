#pragma once

#include "platform/WindowCloser.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTemporaryFile>
#include <QTimer>

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kestrune {

class KWinCloseJob;

// The object a KWin script calls back, on the session bus: what it found, and what went.
// Calls from anyone but KWin are ignored.
class KWinScriptReplies final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.kestrune.Kestrune.WindowCloseReplies")
public:
    explicit KWinScriptReplies(KWinCloseJob& job) : job_(job) {}

public Q_SLOTS:
    void Started();
    // Whether the script may close the window: `key` is the script's name for it, `x11Window`
    // its X11 id ("0" for a Wayland one).
    bool Found(const QString& key, const QString& x11Window, const QString& caption);
    void Gone(const QString& key);

private:
    bool fromKWin() const;
    KWinCloseJob& job_;
};

// One request to close an identity's windows on KDE Plasma, through KWin's scripting
// interface on the session bus, which Plasma 5.27 offers any client: a script of our own,
// loaded into KWin, closes the matching windows, those open (unless only new ones are
// wanted) and those that map while it runs, and calls back what it found and what went.
// `display` is the X server whose windows KWin also manages (Xwayland, or kwin_x11's): an
// X11 window without WM_DELETE_WINDOW, which KWin would close by killing its client, the
// whole browser, is left open and reported.
class KWinCloseJob {
public:
    // `finished` runs once, after `done`, when the job may be deleted (not from within it).
    KWinCloseJob(const std::string& display, WindowIdentity identity, WindowsToClose which,
                 std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done,
                 std::function<void()> finished);
    ~KWinCloseJob();
    KWinCloseJob(const KWinCloseJob&) = delete;
    KWinCloseJob& operator=(const KWinCloseJob&) = delete;

    // The script this request loads, with the request written into it as JSON, never as
    // code of its own. For the tests.
    static QByteArray script(const WindowIdentity& identity, WindowsToClose which, const QString& service,
                             const QString& path);

private:
    friend class KWinScriptReplies;
    void ownerKnown(const QString& owner);
    void load();
    void run(int id, bool underScripting);
    void started();
    bool found(const QString& key, xcb_window_t x11Window, const QString& caption);
    void gone(const QString& key);
    void finishIfSettled();
    void finish(bool noWay);

    std::string display_;
    WindowIdentity identity_;
    WindowsToClose which_;
    std::function<void(WindowCloseReport)> done_;
    std::function<void()> finished_;
    QDBusConnection bus_;
    QString kwinOwner_;
    QString path_, plugin_;
    KWinScriptReplies replies_;
    bool registered_ = false, loaded_ = false;
    std::unique_ptr<QTemporaryFile> file_;
    xcb_connection_t* x11_ = nullptr;  // made on the first X11 window found
    bool x11Tried_ = false;
    std::map<QString, std::string> asked_;  // by the script's key, with their titles
    WindowCloseReport report_;
    QTimer deadline_;
    QObject context_;  // for the replies of calls under way; destroyed with the job
    bool over_ = false;
};

}  // namespace kestrune
