#pragma once

// What a desktop model answers with nothing kept between queries, built from nothing as a
// first query builds it: the reference that the kept answers, and other models, are compared
// with.

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/value.h"
#include "platform/x11/applications.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/window_list.h"

namespace sf::test {

inline Value freshWindowList(const platform::x11::DesktopModel& model) {
  return platform::x11::WindowListCache().windowList(model);
}

inline std::vector<platform::RunningApplication> freshRunningApplications(
    const platform::x11::DesktopModel& model, std::string_view bundleIdentifier) {
  return platform::x11::RunningApplicationsCache().runningApplications(model, bundleIdentifier);
}

// The clients the model knows, in order of their ids.
inline std::vector<xcb_window_t> knownClients(const platform::x11::DesktopModel& model) {
  std::vector<xcb_window_t> named = model.clientList();
  named.insert(named.end(), model.stackingList().begin(), model.stackingList().end());
  if (model.activeWindow()) {
    named.push_back(*model.activeWindow());
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  std::erase_if(named, [&model](xcb_window_t id) { return model.client(id) == nullptr; });
  return named;
}

}  // namespace sf::test
