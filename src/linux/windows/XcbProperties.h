#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::xcbprops {

// Window properties read over xcb, for the closers that look at X11 windows.

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

inline ReplyPtr<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                                   xcb_atom_t type) {
    return owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 4096), nullptr));
}

template <typename Value>
std::vector<Value> values(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8 * sizeof(Value)) return {};
    const auto* first = static_cast<const Value*>(xcb_get_property_value(reply));
    return {first, first + xcb_get_property_value_length(reply) / static_cast<int>(sizeof(Value))};
}

inline std::string text(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply))};
}

}  // namespace kestrune::xcbprops
