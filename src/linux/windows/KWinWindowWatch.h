#pragma once

#include "linux/windows/WindowWatch.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTemporaryFile>

#include <memory>
#include <string>
#include <vector>

namespace kestrune {

class KWinWindowWatch;

// The object the watching script in KWin calls, on the session bus: a window of the names
// asked for was added. Calls from anyone but KWin are ignored.
class KWinWatchReplies final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.kestrune.Kestrune.WindowWatchReplies")
public:
    explicit KWinWatchReplies(KWinWindowWatch& watch) : watch_(watch) {}

public Q_SLOTS:
    void Started();
    // `x11Window` is the window's X11 id, "0" for a Wayland one.
    void Added(const QString& resourceName, const QString& resourceClass, const QString& desktopFileName,
               const QString& x11Window);

private:
    bool fromKWin() const;
    KWinWindowWatch& watch_;
};

// Follows the windows KWin adds, Wayland and Xwayland ones alike, through a script of our
// own that stays loaded in KWin (org.kde.KWin /Scripting) while this lives and calls back
// for each window one of `names` names (a WM_CLASS part, an app_id, compared without case
// as KWin lowercases WM_CLASS). Loaded again when KWin starts again.
class KWinWindowWatch final : public WindowWatch {
public:
    KWinWindowWatch(std::vector<std::string> names, bool includingOpen, SeenHandler seen);
    ~KWinWindowWatch() override;

    // The script, with the request written into it as JSON, never as code of its own. For
    // the tests.
    static QByteArray script(const std::vector<std::string>& names, bool includingOpen, const QString& service,
                             const QString& path);

private:
    friend class KWinWatchReplies;
    void askOwner();
    void load(const QString& owner);
    void run(int id, bool underScripting);
    void unload();

    std::vector<std::string> names_;
    bool includingOpen_;
    SeenHandler seen_;
    QDBusConnection bus_;
    QString path_, plugin_;
    QString kwinOwner_;
    KWinWatchReplies replies_;
    bool registered_ = false, loaded_ = false;
    std::unique_ptr<QTemporaryFile> file_;
    QDBusServiceWatcher kwinWatcher_;
    std::unique_ptr<QObject> context_;  // for the replies of calls under way; a new one per load
};

}  // namespace kestrune
