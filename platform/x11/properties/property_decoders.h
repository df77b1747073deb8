#pragma once

// What a read of a window's property says, decoded from its reply alone: no server, no state.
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

// The longest property read (WM_CLASS, _NET_WM_STATE, _NET_WM_WINDOW_TYPE, the root's lists):
// a bound on what another client can make this process allocate. Beyond it a property is read
// as far as the bound.
inline constexpr std::uint32_t maxPropertyBytes = 1 << 20;

// The most windows taken from one of the root's client lists: as many as the longest property
// read holds. A longer list is cut so that the front-most windows stay: the stacking list
// (bottom to top) keeps its end; the client list (oldest first) keeps its start, and the
// windows at the top of the stacking list that it lacks are counted as clients all the same.
inline constexpr std::uint32_t maxListedWindows = maxPropertyBytes / 4;

// WM_CLASS's class (its second string), read whole (a NUL or the end of the property ends it
// within the bytes read); nothing when it is absent, malformed, cut off by the bound, or longer
// than maxClassBytes.
std::optional<std::string_view> decodeClassName(const xcb_get_property_reply_t* reply);

// _NET_WM_PID.
std::optional<std::uint32_t> decodePid(const xcb_get_property_reply_t* reply);

// The layer _NET_WM_WINDOW_TYPE gives (the first type listed that is known here decides, as
// EWMH lists them in order of preference; none known: an ordinary window); nothing for a
// desktop window.
std::optional<std::int16_t> decodeTypeLayer(const xcb_ewmh_connection_t& atoms,
                                            const xcb_get_property_reply_t* reply);

// What _NET_WM_STATE says of a window.
struct WindowState {
  bool hidden = false;  // _NET_WM_STATE_HIDDEN
  bool above = false;   // _NET_WM_STATE_ABOVE
  friend bool operator==(const WindowState&, const WindowState&) = default;
};
WindowState decodeState(const xcb_ewmh_connection_t& atoms, const xcb_get_property_reply_t* reply);

// _NET_FRAME_EXTENTS: left, right, top, bottom; zeros when absent, not four CARDINALs, or one
// beyond maxFrameExtent.
std::array<std::uint16_t, 4> decodeFrameExtents(const xcb_get_property_reply_t* reply);

// A list of windows, each once: at its first place, or at its last (`keepLast`, for the
// stacking list, whose last place is the top).
std::vector<xcb_window_t> decodeWindowList(const xcb_get_property_reply_t* reply, bool keepLast);

// A single WINDOW (_NET_ACTIVE_WINDOW) or CARDINAL (_NET_CURRENT_DESKTOP).
std::optional<xcb_window_t> decodeWindow(const xcb_get_property_reply_t* reply);
std::optional<std::uint32_t> decodeCardinal(const xcb_get_property_reply_t* reply);

// All the CARDINALs of a property (_NET_WORKAREA); empty when it holds none.
std::vector<std::uint32_t> decodeCardinals(const xcb_get_property_reply_t* reply);

}  // namespace sf::platform::x11
