#pragma once

// What a read of a window's property says, decoded from its reply alone: no server, no model.
// Each decoder checks the reply (present, of the type and format asked for, as long as it
// claims) before it reads from it.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sf::platform::x11 {

// The longest WM_CLASS class kept. Bundle identifiers are far shorter; a longer class names
// no application.
inline constexpr std::size_t maxClassBytes = 4096;

// The largest frame extent taken as meant; a larger one is read as no extents at all.
inline constexpr std::uint32_t maxFrameExtent = 32767;

// A value decoded from a read, or nothing when the read was cut short by the length first
// asked for and the property is to be read again at full length.
template <class T>
using Decoded = std::optional<T>;

// True when a read of this type asked for fewer values than the property holds (a read of
// another type gives no value at all, so it is never cut short).
bool cutShort(const xcb_get_property_reply_t* reply, xcb_atom_t type);

// WM_CLASS's class (its second string), nothing when it is absent, malformed or longer than
// maxClassBytes.
Decoded<std::optional<std::string_view>> decodeClassName(const xcb_get_property_reply_t* reply,
                                                         bool cut);

// _NET_WM_PID.
std::optional<std::uint32_t> decodePid(const xcb_get_property_reply_t* reply);

// The layer _NET_WM_WINDOW_TYPE gives (the first type listed that is known here decides, as
// EWMH lists them in order of preference; none known: an ordinary window); nothing for a
// desktop window.
Decoded<std::optional<std::int16_t>> decodeTypeLayer(const xcb_ewmh_connection_t& atoms,
                                                     const xcb_get_property_reply_t* reply,
                                                     bool cut);

// What _NET_WM_STATE says of a window.
struct WindowState {
  bool hidden = false;  // _NET_WM_STATE_HIDDEN
  bool above = false;   // _NET_WM_STATE_ABOVE
  friend bool operator==(const WindowState&, const WindowState&) = default;
};
Decoded<WindowState> decodeState(const xcb_ewmh_connection_t& atoms,
                                 const xcb_get_property_reply_t* reply, bool cut);

// _NET_FRAME_EXTENTS: left, right, top, bottom; zeros when absent, not four CARDINALs, or one
// beyond maxFrameExtent.
std::array<std::uint16_t, 4> decodeFrameExtents(const xcb_get_property_reply_t* reply);

// A list of windows, each once: at its first place, or at its last (`keepLast`, for the
// stacking list, whose last place is the top).
std::vector<xcb_window_t> decodeWindowList(const xcb_get_property_reply_t* reply, bool keepLast);

// True when the list read holds exactly these windows in this order: the usual answer to a
// read again, found without building anything.
bool sameWindowList(const xcb_get_property_reply_t* reply, const std::vector<xcb_window_t>& list);

// A single WINDOW (_NET_ACTIVE_WINDOW) or CARDINAL (_NET_CURRENT_DESKTOP).
std::optional<xcb_window_t> decodeWindow(const xcb_get_property_reply_t* reply);
std::optional<std::uint32_t> decodeCardinal(const xcb_get_property_reply_t* reply);

// All the CARDINALs of a property (_NET_WORKAREA); empty when it holds none.
std::vector<std::uint32_t> decodeCardinals(const xcb_get_property_reply_t* reply);

}  // namespace sf::platform::x11
