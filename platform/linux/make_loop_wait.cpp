/*
 * Prefers the epoll wait and falls back to the condition variable when make() gives nothing.
 */
#include "platform/linux/epoll_loop_wait.h"
#include "platform/posix/condition_loop_wait.h"

namespace sf::platform {

std::unique_ptr<LoopWait> makeLoopWait() {
  if (auto wait = linux_os::EpollLoopWait::make()) {
    return wait;
  }
  return std::make_unique<ConditionLoopWait>();
}

}  // namespace sf::platform
