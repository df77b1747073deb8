/*
 * Makes the condition variable the loop's wait, with no other tried.
 */
#include "platform/posix/condition_loop_wait.h"

namespace sf::platform {

std::unique_ptr<LoopWait> makeLoopWait() {
  return std::make_unique<ConditionLoopWait>();
}

}  // namespace sf::platform
