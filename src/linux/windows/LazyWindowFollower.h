#pragma once

#include "linux/windows/WindowFollowing.h"
#include "linux/windows/WindowSession.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kestrune {

// The module's window follower, loaded only when there is something to follow: windows are
// to be followed (redirection is on), a web app of Apple Music is installed, and the session
// has a window system to follow. Until then nothing of the window systems is mapped, as
// with LazyWindowCloser, whose module this is. While the module cannot be loaded nothing is
// followed, said on stderr; the next start or change of the entries tries again.
class LazyWindowFollower final : public WindowFollowing {
public:
    LazyWindowFollower(SessionFacts session, QStringList modulePaths, Identities identities);
    ~LazyWindowFollower() override;

    void observeWindowLaunches(MappedHandler handler) override;
    void startFollowing(bool includingOpen) override;
    void stopFollowing() override;
    void identitiesChanged() override;
    bool watching() const override;

    // Whether the module has been loaded for this follower.
    bool loaded() const { return follower_ != nullptr; }

private:
    // Loads the module's follower when there is something to follow; false otherwise.
    bool follower();

    SessionFacts session_;
    QStringList modulePaths_;
    Identities identities_;
    MappedHandler handler_;
    bool following_ = false;
    std::unique_ptr<WindowFollowing> follower_;
};

}  // namespace kestrune
