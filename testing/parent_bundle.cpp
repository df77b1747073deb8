/*
 * Makes the empty bundle directory; directory_ is declared before path_, so the temporary
 * directory exists by then.
 */
#include "testing/parent_bundle.h"

#include <filesystem>

namespace sf::test {

ParentBundle::ParentBundle() : path_(directory_.path() + "/Parent.app") {
  std::filesystem::create_directory(path_);
}

}  // namespace sf::test
