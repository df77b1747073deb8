#include "testing/parent_bundle.h"

#include <filesystem>

namespace sf::test {

ParentBundle::ParentBundle(const std::string& name) : path_(directory_.path() + "/" + name) {
  std::filesystem::create_directory(path_);
}

}  // namespace sf::test
