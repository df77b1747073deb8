#pragma once

// Internal to the desktop model: what a batch asks of the server for the model (the root's
// stale properties, its size and monitors, the windows to read, the clients' stale
// properties), and how the replies update the model.

#include <xcb/xcb.h>

#include "platform/x11/model/model_state.h"
#include "platform/x11/model/request_batch.h"

namespace sf::platform::x11 {

// The root's stale properties, its size and its monitors.
void addRootReads(ModelState& model, Batch& batch);
// Windows waiting for their whole read (toRead), each selected in the same batch, so that no
// change between the read and the selection is lost; their properties are then stale.
void addWindowReads(ModelState& model, Batch& batch);
// The stale properties of clients (toReread).
void addPropertyRereads(ModelState& model, Batch& batch);
// Asks for one property of a client (at full length when it was long), dated by its sequence.
void readProperty(ModelState& model, Batch& batch, xcb_window_t id, TrackedWindow& window,
                  ClientProperty property);

// Applies the replies of a batch; clients that the lists newly name wait in `newClients`.
void takeReplies(ModelState& model, Batch& batch, WindowQueue& newClients);

}  // namespace sf::platform::x11
