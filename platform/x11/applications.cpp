#include "platform/x11/applications.h"

#include <signal.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/x11/properties.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

namespace {

// A _NET_WM_PID value that can name a process of this system: 0 and values beyond the
// signed range would make kill() address groups of processes.
std::optional<ProcessId> processId(std::optional<std::uint32_t> value) {
  if (!value || *value == 0 ||
      *value > static_cast<std::uint32_t>(std::numeric_limits<ProcessId>::max())) {
    return std::nullopt;
  }
  return static_cast<ProcessId>(*value);
}

Reply<xcb_get_property_reply_t> propertyReply(Connection& connection,
                                              xcb_get_property_cookie_t cookie) {
  return takeReply(xcb_get_property_reply(connection.get(), cookie, nullptr));
}

}  // namespace

std::vector<RunningApplication> runningApplications(Connection& connection,
                                                    std::string_view bundleIdentifier) {
  xcb_connection_t* c = connection.get();
  const auto& atoms = connection.atoms();
  const auto listCookie = requestProperty(c, connection.root(), atoms._NET_CLIENT_LIST,
                                          XCB_ATOM_WINDOW, maxListedWindows);
  if (!connection.roundTrip()) {
    return {};
  }
  const auto clients = values32(propertyReply(connection, listCookie).get(), XCB_ATOM_WINDOW);

  // Every window's class and process id in one batch.
  struct Requests {
    xcb_get_property_cookie_t wmClass;
    xcb_get_property_cookie_t pid;
  };
  std::vector<Requests> requests;
  requests.reserve(clients.size());
  for (const xcb_window_t window : clients) {
    requests.push_back({xcb_icccm_get_wm_class(c, window),
                        requestProperty(c, window, atoms._NET_WM_PID, XCB_ATOM_CARDINAL, 1)});
  }
  if (!connection.roundTrip()) {
    return {};
  }

  std::vector<RunningApplication> applications;
  for (const auto& request : requests) {
    // Both replies are taken before anything is skipped, so none is left behind.
    const auto wmClass = propertyReply(connection, request.wmClass);
    const auto pidReply = propertyReply(connection, request.pid);
    const auto pid = processId(firstValue32(pidReply.get(), XCB_ATOM_CARDINAL));
    if (wmClassName(wmClass.get()) != bundleIdentifier || !pid) {
      continue;
    }
    const bool listed = std::any_of(applications.begin(), applications.end(),
                                    [&](const auto& a) { return a.processIdentifier == *pid; });
    if (!listed) {
      const bool terminated = ::kill(*pid, 0) != 0 && errno == ESRCH;
      applications.push_back({*pid, terminated});
    }
  }
  return applications;
}

std::optional<ProcessId> frontmostApplication(Connection& connection) {
  xcb_connection_t* c = connection.get();
  const auto& atoms = connection.atoms();
  const auto activeCookie =
      requestProperty(c, connection.root(), atoms._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1);
  if (!connection.roundTrip()) {
    return std::nullopt;
  }
  const auto active = firstValue32(propertyReply(connection, activeCookie).get(), XCB_ATOM_WINDOW);
  if (!active || *active == XCB_NONE) {
    return std::nullopt;
  }
  const auto pidCookie = requestProperty(c, *active, atoms._NET_WM_PID, XCB_ATOM_CARDINAL, 1);
  if (!connection.roundTrip()) {
    return std::nullopt;
  }
  return processId(firstValue32(propertyReply(connection, pidCookie).get(), XCB_ATOM_CARDINAL));
}

}  // namespace sf::platform::x11
