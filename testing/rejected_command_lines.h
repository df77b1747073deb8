#pragma once

// The command lines the helper rejects, each named by what is wrong with it: one table for
// the test of the check on the fake platform and the test of the real binary, which make the
// paths below exist (or not) each in its own way.

#include <string>
#include <vector>

namespace sf::test {

struct CommandLinePaths {
  std::string bundle;     // exists, ends with ".app"
  std::string otherApp;   // exists, ends with ".app"
  std::string upperCase;  // an existing file ending with ".APP"
  std::string directory;  // an existing directory whose name does not end with ".app"
  std::string missing;    // ends with ".app"; nothing there
  std::string dangling;   // ends with ".app"; a symbolic link to nothing, where links can be
};

struct NamedCommandLine {
  std::string name;
  std::vector<std::string> arguments;  // after the program
};

inline std::vector<NamedCommandLine> rejectedCommandLines(const CommandLinePaths& p) {
  const std::string& bundle = p.bundle;
  return {
      {"nothing", {}},
      {"no bundle option", {"--permission", "screen"}},
      {"bundle option last", {"--app-bundle"}},
      {"bundle option last after a permission", {"--permission", "screen", "--app-bundle"}},
      {"permission takes the next option as its word",
       {"--permission", "--app-bundle", p.otherApp}},
      {"only the first permission counts",
       {"--app-bundle", bundle, "--permission", "audio", "--permission", "screen"}},
      {"only the first bundle counts",
       {"--app-bundle", p.missing, "--permission", "screen", "--app-bundle", bundle}},
      {"existing file ending .APP", {"--app-bundle", p.upperCase, "--permission", "screen"}},
      {"trailing slash", {"--app-bundle", bundle + "/", "--permission", "screen"}},
      {"missing bundle", {"--app-bundle", p.missing, "--permission", "screen"}},
      {"dangling link", {"--app-bundle", p.dangling, "--permission", "screen"}},
      {"path beyond PATH_MAX",
       {"--app-bundle", "/" + std::string(8000, 'a') + ".app", "--permission", "screen"}},
      {"empty bundle", {"--app-bundle", "", "--permission", "screen"}},
      {"existing directory not ending .app",
       {"--app-bundle", p.directory, "--permission", "screen"}},
      {"option in capitals", {"--APP-BUNDLE", bundle, "--permission", "screen"}},
      {"option=value form", {"--app-bundle=" + bundle, "--permission=screen"}},
      {"permission with a blank", {"--app-bundle", bundle, "--permission", "screen "}},
      {"permission capitalised", {"--app-bundle", bundle, "--permission", "Screen"}},
      {"permission in capitals", {"--app-bundle", bundle, "--permission", "SCREEN"}},
      {"permission empty", {"--app-bundle", bundle, "--permission", ""}},
      {"permission missing", {"--app-bundle", bundle}},
      {"permission option last", {"--app-bundle", bundle, "--permission"}},
  };
}

}  // namespace sf::test
