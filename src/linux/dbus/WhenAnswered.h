#pragma once

#include <QDBusPendingCallWatcher>
#include <QObject>

#include <utility>

namespace kestrune {

// Runs `answered` with the typed reply (a QDBusPendingReply<…>) once the call ends, on
// `owner`'s thread. The answer is dropped when `owner` is destroyed first: whoever asked no
// longer waits for it.
template <typename Reply, typename Function>
void whenAnswered(const QDBusPendingCall& call, QObject* owner, Function&& answered) {
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [answered = std::forward<Function>(answered)](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         answered(Reply(*finished));
                     });
}

}  // namespace kestrune
