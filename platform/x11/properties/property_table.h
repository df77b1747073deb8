#pragma once

// The properties the desktop model reads, one table per kind of window, filled once the atoms
// are known: what each read asks for (atom, type, how many values at first), which change of a
// property makes it stale (PropertyNotify of its atom), and how its reply updates the model.
// Adding a property is one row here, a member where the model keeps it, and its decoder.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sf::platform::x11 {

struct ModelState;
struct TrackedWindow;

// The properties of a client window.
enum class ClientProperty : std::uint8_t { wmClass, pid, type, state, extents, count };
inline constexpr std::size_t clientPropertyCount = static_cast<std::size_t>(ClientProperty::count);

// The root's properties.
enum class RootProperty : std::uint8_t {
  clientList,
  stackingList,
  activeWindow,
  currentDesktop,
  workAreas,
  count
};
inline constexpr std::size_t rootPropertyCount = static_cast<std::size_t>(RootProperty::count);

// The longest property read whole (WM_CLASS, _NET_WM_STATE, _NET_WM_WINDOW_TYPE, the root's
// lists): a bound on what another client can make this process allocate. Beyond it a property
// is read as far as the bound.
inline constexpr std::uint32_t maxPropertyBytes = 1 << 20;

// The most windows taken from one of the root's client lists: as many as the longest property
// read holds. A longer list is cut so that the front-most windows stay: the stacking list
// (bottom to top) keeps its end; the client list (oldest first) keeps its start, and the
// windows at the top of the stacking list that it lacks are counted as clients all the same.
inline constexpr std::uint32_t maxListedWindows = maxPropertyBytes / 4;

struct ClientPropertyRead {
  ClientProperty property;
  xcb_atom_t atom;
  xcb_atom_t type;
  // How many values are asked for at first; a longer value is read again at full length (up
  // to maxPropertyBytes).
  std::uint32_t firstValues;
  // Applies a reply to the window; `cut`: the reply was cut short by firstValues.
  void (*update)(ModelState& model, xcb_window_t id, TrackedWindow& window,
                 const xcb_get_property_reply_t* reply, bool cut);
};

struct RootPropertyRead {
  RootProperty property;
  xcb_atom_t atom;
  xcb_atom_t type;
  std::uint32_t values;  // how many are asked for
  // Applies a reply to the model; `tail`: the read of a long list's end.
  void (*update)(ModelState& model, const xcb_get_property_reply_t* reply, bool tail);
};

class PropertyTable {
 public:
  PropertyTable() = default;  // no atoms yet: nothing matches
  explicit PropertyTable(const xcb_ewmh_connection_t& atoms);

  const std::array<ClientPropertyRead, clientPropertyCount>& clientProperties() const {
    return client_;
  }
  const std::array<RootPropertyRead, rootPropertyCount>& rootProperties() const { return root_; }
  const ClientPropertyRead& of(ClientProperty property) const {
    return client_[static_cast<std::size_t>(property)];
  }
  const RootPropertyRead& of(RootProperty property) const {
    return root_[static_cast<std::size_t>(property)];
  }

 private:
  std::array<ClientPropertyRead, clientPropertyCount> client_{};
  std::array<RootPropertyRead, rootPropertyCount> root_{};
};

}  // namespace sf::platform::x11
