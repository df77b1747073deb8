#pragma once

#include "platform/services.h"

namespace sf {

// Reads control lines from standard input until it ends or a line is exactly "close", then
// queues the application's termination on the main thread. Every other line is ignored.
// Runs on a background thread and touches nothing of the main thread's.
void readControlInput(platform::Application& application);

}  // namespace sf
