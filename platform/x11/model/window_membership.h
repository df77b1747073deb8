#pragma once

// Internal to the desktop model: which windows it keeps. The clients are the windows the
// root's lists and its active window name; around each, the windows it lies in (a window
// manager's frames) up to the root. A window that is neither is let go, its events unselected.

#include <xcb/xcb.h>

#include "platform/x11/model/model_state.h"

namespace sf::platform::x11 {

// After the lists or the active window changed: windows no longer named stop being clients;
// newly named ones wait in `newClients` for their read.
void listsChanged(ModelState& model, WindowQueue& newClients);

// Lets go of the windows that are neither clients nor around one, nor waiting for their
// first read.
void collectUnused(ModelState& model);

// Drops a window that is gone, or never was one. A client is kept in mind: its id may come
// back as a new window.
void forget(ModelState& model, xcb_window_t window);

// A listed client whose window went away and is created again under the same id, while the
// window manager's lists stay as they were (X clients choose their windows' ids): read as a
// new window, selection and all.
void createdAgain(ModelState& model, xcb_window_t window, std::uint32_t sequence);

}  // namespace sf::platform::x11
