#pragma once

// What settings-follower tells its parent, as typed events, and how its lines read.
//
// The helper's standard output is a sequence of lines, each ended by a line feed:
//
//   output    = 'ready' LF *(event LF)
//   event     = hidden / placement
//   hidden    = '{"visible":false}'
//   placement = '{"height":' size ',"visible":true,"width":' size
//               ',"x":' integer ',"y":' integer '}'
//   integer   = '0' / ['-'] nonzero *digit    ; a signed 64-bit value
//   size      = nonzero *digit                ; a positive signed 64-bit value
//
// (ABNF, text in single quotes standing for itself, byte for byte; nonzero is 1 to 9.)
// Nothing else: no spaces, no other keys, the keys in this order. x and y are the panel's
// top-left corner in points from the primary screen's top-left corner, y downwards; width and
// height are 368 and 264 in this version. The format is versioned with the package: a change to
// it is a change of the major version.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace settings_follower {

// The helper has started; the first line, and only the first.
struct Ready {
  friend bool operator==(const Ready&, const Ready&) = default;
};

// The panel should be hidden.
struct Hidden {
  friend bool operator==(const Hidden&, const Hidden&) = default;
};

// The panel should show, its top-left corner at (x, y).
struct Placement {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// How the helper process ended: an exit code, or the signal it died of. Neither is known only
// when it could not be reaped even after SIGKILL.
struct ExitStatus {
  std::optional<int> code = {};
  std::optional<int> signal = {};
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// Why the session ended, as far as the parent can know: the helper does not say why.
enum class EndReason {
  closed,        // the parent closed it (Session::close or the destructor)
  settingsGone,  // it ended by itself, status 0, after a hidden line: Settings quit (on X11 also:
                 // the display went away), or Settings did not run within 10 s of the start
  lifetimeOver,  // it ended by itself, status 0, 300 s or more after the start
  outputEnded,   // it ended by itself, status 0, for a reason the parent cannot tell (the
                 // --parent-pid process ended, or its input was closed by someone else)
  rejected,      // status 2 and no output: it rejected its command line (the bundle's path)
  signaled,      // it died of a signal the session did not send
  failed,        // it exited with another status
  stuck,         // it did not exit within its deadline after its output ended: the session
                 // killed it
  badOutput,     // it wrote what the line format does not allow: the session killed it
};

// The last event of a session; nothing follows it.
struct Ended {
  EndReason reason = EndReason::closed;
  ExitStatus status = {};
  // For badOutput: the line (or the unfinished end of the output) that did not parse, cut at
  // 256 bytes; empty otherwise.
  std::string badLine = {};
  // From the start to when the end was seen.
  std::chrono::steady_clock::duration elapsed{};
  friend bool operator==(const Ended&, const Ended&) = default;
};

using Event = std::variant<Ready, Hidden, Placement, Ended>;

// The event one line carries (without its line feed): Ready, Hidden or Placement; nothing when
// the line is not one the format allows.
std::optional<Event> parseLine(std::string_view line);

// The line of an event as the helper writes it, without the line feed; empty for Ended.
std::string lineOf(const Event& event);

// The reason's name, as written above ("settingsGone"), for logs.
std::string_view nameOf(EndReason reason);

}  // namespace settings_follower
