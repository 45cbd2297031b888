#pragma once

// The preferences file without Qt: GLib's key-file format, a bounded non-blocking read and an
// atomic write. Kept free of Qt so that the fuzzer can drive the reader in the Qt-less build.

#include "linux/common/GLibPtr.h"
#include "platform/UserDefaults.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The file holds a few short values; anything bigger is not a preferences file, and reading it
// would cost memory and time at every outside edit.
inline constexpr std::size_t maximumPreferencesFileSize = 1 << 20;

struct PreferencesFileRead {
    enum class Status { ok, missing, refused };
    Status status = Status::missing;
    std::string bytes;
    std::string problem;  // why it was refused
};

// Reads `path` only if it is a regular file of at most maximumPreferencesFileSize bytes,
// opened without blocking, so that a FIFO or a device in its place is refused at once.
PreferencesFileRead readPreferencesFile(const std::string& path);

// Replaces `path` (or the file a symlink there points to) atomically: a temporary file,
// written in full and flushed, renamed over it. On any failure, a full disk included, the old
// file stays as it was and the error is returned.
std::optional<std::string> writePreferencesFile(const std::string& path, std::string_view bytes);

// The parsed file: one [General] group of typed values, with every other group, comment and
// key kept as found. A line the key-file format does not allow is read as a comment, and
// written back as one.
//
//   [General]
//   active=false
//   settingsPane=1
//   playerID=com.spotify.client
//
// Earlier versions wrote the keys without a group and strings in double quotes; such a file is
// converted on reading, and lines of it that cannot be read are kept as comments.
class PreferencesDocument {
public:
    PreferencesDocument();
    ~PreferencesDocument();
    PreferencesDocument(PreferencesDocument&&) noexcept;
    PreferencesDocument& operator=(PreferencesDocument&&) noexcept;

    struct Parsed;
    static Parsed parse(std::string_view bytes);

    // A value whose text does not have the shape of `type` is absent.
    std::optional<DefaultsValue> get(std::string_view key, DefaultsType type) const;
    void set(std::string_view key, const DefaultsValue& value);
    std::string data() const;

private:
    GLibPtr<GKeyFile> file_;
};

struct PreferencesDocument::Parsed {
    std::optional<PreferencesDocument> document;  // none: the text is not a preferences file
    std::string error;                            // why there is no document
    bool converted = false;                       // read in the earlier format
    bool hadSettings = false;                     // ... and it held at least one setting line
    std::size_t unreadableLines = 0;              // lines kept as comments
};

}  // namespace kestrune
