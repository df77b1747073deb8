#pragma once

namespace sf::platform {

// Gives each of descriptors 0, 1 and 2 that is not open a stand-in that behaves as a stream
// that is gone: standard input at its end, standard output and standard error failing every
// write (EPIPE; SIGPIPE is ignored). Without them the next descriptor the process opens (the
// X server's socket, say) would take the number, and what the
// process reads from or writes to that stream would go to it instead. Called once, before the
// process opens anything or starts a thread.
void holdStandardStreams();

}  // namespace sf::platform
