#pragma once

// Ending a stand-in application (a settings-window process) on a session with a window
// manager. The server hands the next client the freed client slot, so the next stand-in's
// windows get the same ids; the window manager's late clean-up of an old window (erasing its
// state, restoring its old geometry) would then hit the new one. Ending a stand-in therefore
// waits until the window manager let go of its windows.

#include <xcb/xcb.h>

#include <chrono>
#include <vector>

#include "testing/child_process.h"
#include "testing/x_client.h"

namespace sf::test {

// Kills the process, reaps it, and waits until none of its windows is in the client list.
// True then, and when the server is gone; false when the window manager did not let go of
// them within the timeout.
bool endStandIn(ChildProcess& process, XClient& client, const std::vector<xcb_window_t>& windows,
                std::chrono::milliseconds timeout = std::chrono::seconds{10});

}  // namespace sf::test
