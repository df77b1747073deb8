#pragma once

// How a property's reply updates the desktop model, one function a property (the update of
// its row in the property table): the value is decoded, set where the model keeps it, and the
// change counted; a reply cut short by the first read's length has the property read again at
// full length.

#include <xcb/xcb.h>

namespace sf::platform::x11 {

struct ModelState;
struct TrackedWindow;

void updateClassName(ModelState& model, xcb_window_t id, TrackedWindow& window,
                     const xcb_get_property_reply_t* reply, bool cut);
void updatePid(ModelState& model, xcb_window_t id, TrackedWindow& window,
               const xcb_get_property_reply_t* reply, bool cut);
void updateWindowType(ModelState& model, xcb_window_t id, TrackedWindow& window,
                      const xcb_get_property_reply_t* reply, bool cut);
void updateWindowState(ModelState& model, xcb_window_t id, TrackedWindow& window,
                       const xcb_get_property_reply_t* reply, bool cut);
void updateFrameExtents(ModelState& model, xcb_window_t id, TrackedWindow& window,
                        const xcb_get_property_reply_t* reply, bool cut);

void updateClientList(ModelState& model, const xcb_get_property_reply_t* reply, bool tail);
void updateStackingList(ModelState& model, const xcb_get_property_reply_t* reply, bool tail);
void updateActiveWindow(ModelState& model, const xcb_get_property_reply_t* reply, bool tail);
void updateCurrentDesktop(ModelState& model, const xcb_get_property_reply_t* reply, bool tail);
void updateWorkAreas(ModelState& model, const xcb_get_property_reply_t* reply, bool tail);

}  // namespace sf::platform::x11
