#pragma once

// The follower wants the path of the parent's application bundle, which must exist and end
// with ".app". A real parent passes its own; the demo makes an empty "Demo.app" directory in a
// fresh temporary directory and removes both when it ends.

#include <string>

namespace sf::demo {

class DemoBundle {
 public:
  DemoBundle();  // throws std::system_error when the directories cannot be made
  ~DemoBundle();
  DemoBundle(const DemoBundle&) = delete;
  DemoBundle& operator=(const DemoBundle&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace sf::demo
