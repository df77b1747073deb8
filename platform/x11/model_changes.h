#pragma once

#include <xcb/xproto.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sf::platform::x11 {

// Counts the desktop model's changes by kind, so that what a reader builds from the model (the
// window list, the screens) is built again only when, and only as far as, a change touched it.
// A count that stands still means nothing of that kind changed.
class ModelChanges {
 public:
  // Which windows are listed, in which order, and what their entries hold besides where they
  // are: the root's lists and active window, a client's properties, a window mapped, unmapped,
  // reparented, come or gone.
  void windowsChanged() { ++windows_; }
  // The monitors, the root's size, the work areas or the current desktop.
  void screensChanged() { ++screens_; }
  // A window moved or was resized, or a client's frame extents changed.
  void placed(xcb_window_t window) {
    log_[placements_ % log_.size()] = window;
    ++placements_;
  }

  std::uint64_t windows() const { return windows_; }
  std::uint64_t screens() const { return screens_; }
  std::uint64_t placements() const { return placements_; }

  // The windows placed since the placements() count `since`, a window once per change; nothing
  // when more changed than the log holds.
  std::optional<std::vector<xcb_window_t>> placedSince(std::uint64_t since) const {
    if (since > placements_ || placements_ - since > log_.size()) {
      return std::nullopt;
    }
    std::vector<xcb_window_t> placed;
    placed.reserve(static_cast<std::size_t>(placements_ - since));
    for (std::uint64_t n = since; n < placements_; ++n) {
      placed.push_back(log_[n % log_.size()]);
    }
    return placed;
  }

 private:
  std::uint64_t windows_ = 0;
  std::uint64_t screens_ = 0;
  std::uint64_t placements_ = 0;
  // The last windows placed, by count modulo the size: a tick's moves fit many times over.
  std::array<xcb_window_t, 64> log_{};
};

}  // namespace sf::platform::x11
