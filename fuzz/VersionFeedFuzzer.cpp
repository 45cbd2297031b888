// Any body decodes without crashing, and an answer stays within the bounds the alert relies on.
#include "linux/updates/HttpVersionFeed.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kestrune::HttpVersionFeed;
    const auto answer = HttpVersionFeed::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!answer) return 0;
    if (answer->version.size() > HttpVersionFeed::maximumVersion || answer->url.size() > HttpVersionFeed::maximumURL) std::abort();
    if (!answer->url.empty()) {
        const QUrl url(QString::fromStdString(answer->url), QUrl::StrictMode);
        if (!url.isValid() || !url.userInfo().isEmpty()) std::abort();
    }
    return 0;
}
