#pragma once

#include <QApplication>
#include <QEvent>

namespace kestrune {

// Runs what the widgets queued: posted events, then the deletions that processEvents()
// leaves to a running event loop.
inline void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace kestrune
