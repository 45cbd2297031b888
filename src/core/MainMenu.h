#pragma once

#include "MenuItem.h"
#include "platform/Bundle.h"

#include <vector>

namespace kestrune {

// The application-wide menu: three untitled top-level items, each holding one submenu
// (the application menu, "Edit", "Window").
std::vector<MenuItem> mainMenu(const Bundle& bundle);

}  // namespace kestrune
