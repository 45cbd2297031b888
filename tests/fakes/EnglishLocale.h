#pragma once

#include <cstdlib>

namespace kestrune::fakes {

// English throughout, whatever the locale of the machine the tests run on.
inline void useEnglishLocale() {
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
}

}  // namespace kestrune::fakes
