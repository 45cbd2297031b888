#pragma once

class QWidget;

namespace kestrune {

// Puts a window that is not on screen yet in the middle of the screen under the pointer
// (else the primary screen), at the size its layout gives it.
void centreOnScreen(QWidget& window);

}  // namespace kestrune
