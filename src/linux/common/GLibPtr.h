#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace kestrune {

// How each kind of GLib value is freed. There is no general case: a kind nobody named here
// does not compile, rather than being freed the wrong way.
template <typename T>
struct GLibFree;

template <>
struct GLibFree<char> {
    void operator()(char* text) const { g_free(text); }
};
template <>
struct GLibFree<GError> {
    void operator()(GError* error) const { g_error_free(error); }
};
template <>
struct GLibFree<GKeyFile> {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// GObjects drop their reference. Declared per type, so the type must be a GObject.
#define KESTRUNE_GLIB_OBJECT(Type)                                    \
    template <>                                                        \
    struct GLibFree<Type> {                                            \
        void operator()(Type* object) const { g_object_unref(object); } \
    }

// Owns what GLib hands out, as g_autoptr does for a scope, but also as a member or a return
// value: GLibPtr<char> for strings, GLibPtr<GKeyFile>, GLibPtr<GError>, and GObjects declared
// with KESTRUNE_GLIB_OBJECT where their header is included. A GError filled in through an
// out-parameter is dropped with g_clear_error, GLib's own idiom.
template <typename T>
using GLibPtr = std::unique_ptr<T, GLibFree<T>>;

}  // namespace kestrune
