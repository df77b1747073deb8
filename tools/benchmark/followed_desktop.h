#pragma once

// A desktop a benchmark run follows on: its X session, and the Settings window, which the run
// moves between its home and a place 40 pixels right of it.

#include "testing/x_session.h"

namespace sf::benchmark {

class FollowedDesktop {
 public:
  virtual ~FollowedDesktop() = default;

  virtual test::XSession& session() = 0;
  // Moves the Settings window to its home (false) or 40 pixels right of it (true).
  virtual void moveSettings(bool shifted) = 0;
  // Puts the Settings window home and waits until it is there.
  virtual void settleSettings() = 0;
};

}  // namespace sf::benchmark
