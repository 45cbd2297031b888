#include "StderrLog.h"

#include <cstdio>
#include <string>

namespace kestrune {

void StderrLog::write(std::string_view line) {
    // A line may quote a window title, which its program chose: it stays one line.
    std::string text(line);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    std::fprintf(stderr, "kestrune: %s\n", text.c_str());
}

}  // namespace kestrune
