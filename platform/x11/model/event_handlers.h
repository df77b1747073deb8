#pragma once

// Internal to the desktop model: the events that keep it up to date. The drain reads what the
// server sent, then each event kind has its handler: a change the event carries is applied at
// once (a window moved, mapped, reparented, destroyed), a property it names is marked to be
// read again. An event older than the read it would change is passed over (sequence numbers
// order them), and so is every synthetic event: anyone can send those.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "platform/x11/model/model_state.h"

namespace sf::platform::x11 {

class EventDrain {
 public:
  // Handles the events that have come, within a bound on the time it takes: what is left is
  // read first at the next call.
  void drain(ModelState& model);

 private:
  // A marker sent by a drain that read a socket-full of events: once it is answered, every
  // event the server had for the model when it was sent has been read.
  std::optional<std::uint32_t> marker_;
};

// Applies one event to the model.
void handleEvent(ModelState& model, const xcb_generic_event_t& event);

}  // namespace sf::platform::x11
