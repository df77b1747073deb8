#pragma once

// The bundle a test passes as --app-bundle: an empty directory "Parent.app" in a temporary
// directory of its own, removed with it, beside which a test may make other paths.

#include <string>

#include "testing/child_process.h"

namespace sf::test {

class ParentBundle {
 public:
  ParentBundle();
  ParentBundle(const ParentBundle&) = delete;
  ParentBundle& operator=(const ParentBundle&) = delete;

  // The bundle.
  const std::string& path() const { return path_; }
  // The directory that holds it.
  const std::string& directory() const { return directory_.path(); }

 private:
  TemporaryDirectory directory_;
  std::string path_;
};

}  // namespace sf::test
