#include "Version.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace kestrune {
namespace {

std::int64_t componentValue(std::string_view piece) {
    std::string_view digits = piece;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return 0;
    // from_chars takes a leading minus but not a plus, and the minus keeps INT64_MIN in range.
    const std::string_view parsed = piece.front() == '+' ? digits : piece;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    return error == std::errc{} && end == parsed.data() + parsed.size() ? value : 0;
}

icu::BreakIterator* graphemeIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

}  // namespace

std::vector<std::int64_t> versionComponents(std::string_view text) {
    std::vector<std::int64_t> components;
    auto addPiece = [&](std::size_t from, std::size_t to) {
        if (to > from) components.push_back(componentValue(text.substr(from, to - from)));
    };

    icu::BreakIterator* graphemes = graphemeIterator();
    UErrorCode status = U_ZERO_ERROR;
    // UText over UTF-8 reports boundaries as byte offsets and reads invalid bytes as U+FFFD.
    UText* utext = graphemes ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status) : nullptr;
    if (!utext || U_FAILURE(status)) {
        if (utext) utext_close(utext);
        return components;
    }
    graphemes->setText(utext, status);

    std::size_t pieceStart = 0;
    for (int32_t start = graphemes->first(), end = graphemes->next(); end != icu::BreakIterator::DONE;
         start = end, end = graphemes->next()) {
        // Only U+002E itself is canonically equivalent to a full stop, so a splitting
        // character is exactly the one-byte cluster ".".
        if (end - start == 1 && text[static_cast<std::size_t>(start)] == '.') {
            addPiece(pieceStart, static_cast<std::size_t>(start));
            pieceStart = static_cast<std::size_t>(end);
        }
    }
    addPiece(pieceStart, text.size());
    utext_close(utext);
    return components;
}

bool isVersion(std::string_view candidate, std::string_view newerThan) {
    const auto mine = versionComponents(candidate);
    const auto theirs = versionComponents(newerThan);
    const std::size_t n = std::max(mine.size(), theirs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t a = i < mine.size() ? mine[i] : 0;
        const std::int64_t b = i < theirs.size() ? theirs[i] : 0;
        if (a != b) return a > b;
    }
    return false;
}

}  // namespace kestrune
