/*
 * Ties a uniquely named directory and the bundle directory inside it to the object's lifetime.
 */
#include "tools/demo_parent/demo_bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace sf::demo {

DemoBundle::DemoBundle() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/demo-parent.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  directory_ = buffer.data();
  path_ = directory_ + "/Demo.app";
  if (::mkdir(path_.c_str(), 0700) != 0) {
    // Saved because rmdir may overwrite errno; a throwing constructor gets no destructor call.
    const int error = errno;
    ::rmdir(directory_.c_str());
    throw std::system_error(error, std::generic_category(), "mkdir");
  }
}

// Inner first: rmdir takes only empty directories.
DemoBundle::~DemoBundle() {
  ::rmdir(path_.c_str());
  ::rmdir(directory_.c_str());
}

}  // namespace sf::demo
