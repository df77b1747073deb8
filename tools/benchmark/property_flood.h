#pragma once

// Another client busy with the other windows: it changes a property of its own on each of them
// in turn, at a steady rate, from a connection and a thread of its own. Every client that
// selects property changes on those windows (the followers, the window manager) hears of each
// change; nobody reads the property.

#include <xcb/xcb.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace sf::benchmark {

class PropertyFlood {
 public:
  // No thread and no connection when `perSecond` is 0.
  PropertyFlood(const std::string& display, std::vector<xcb_window_t> windows, int perSecond);
  ~PropertyFlood();  // stops the changes
  PropertyFlood(const PropertyFlood&) = delete;
  PropertyFlood& operator=(const PropertyFlood&) = delete;

  // The changes made a second so far, as the server took them.
  double achievedPerSecond() const;

 private:
  void run(const std::string& display);

  std::vector<xcb_window_t> windows_;
  int perSecond_;
  std::atomic<bool> stop_ = false;
  std::atomic<double> achieved_ = 0;
  std::thread thread_;
};

}  // namespace sf::benchmark
