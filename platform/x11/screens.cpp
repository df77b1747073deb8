#include "platform/x11/screens.h"

#include <optional>

#include "platform/x11/monitors.h"
#include "platform/x11/properties.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

namespace {

// The current desktop's work area, in root coordinates.
std::optional<Rect> workArea(const xcb_get_property_reply_t* currentDesktop,
                             const xcb_get_property_reply_t* workAreas) {
  const std::uint32_t desktop = firstValue32(currentDesktop, XCB_ATOM_CARDINAL).value_or(0);
  const auto values = values32(workAreas, XCB_ATOM_CARDINAL);
  if (desktop >= values.size() / 4) {
    return std::nullopt;
  }
  const auto* area = &values[std::size_t{desktop} * 4];
  return Rect{static_cast<double>(area[0]), static_cast<double>(area[1]),
              static_cast<double>(area[2]), static_cast<double>(area[3])};
}

}  // namespace

Rect bottomLeftSpace(const Rect& rootRect, const Rect& primary) {
  return {rootRect.x - primary.x, primary.maxY() - rootRect.maxY(), rootRect.width,
          rootRect.height};
}

std::vector<Screen> screens(Connection& connection) {
  xcb_connection_t* c = connection.get();
  const auto& atoms = connection.atoms();
  MonitorsRequest monitorsRequest(connection);
  const auto rootCookie = xcb_get_geometry(c, connection.root());
  const auto desktopCookie =
      requestProperty(c, connection.root(), atoms._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1);
  const auto workAreaCookie =
      requestProperty(c, connection.root(), atoms._NET_WORKAREA, XCB_ATOM_CARDINAL);
  if (!connection.roundTrip()) {
    return {};
  }
  auto monitors = monitorsRequest.monitors();
  const auto root = takeReply(xcb_get_geometry_reply(c, rootCookie, nullptr));
  const auto desktop = takeReply(xcb_get_property_reply(c, desktopCookie, nullptr));
  const auto workAreas = takeReply(xcb_get_property_reply(c, workAreaCookie, nullptr));
  if (monitors.empty()) {
    if (!root || root->width == 0 || root->height == 0) {
      return {};
    }
    monitors.push_back({0, 0, static_cast<double>(root->width), static_cast<double>(root->height)});
  }

  const auto area = workArea(desktop.get(), workAreas.get());
  const Rect& primary = monitors.front();
  std::vector<Screen> result;
  for (const Rect& monitor : monitors) {
    const auto visible = area ? intersection(monitor, *area) : std::nullopt;
    result.push_back(
        {bottomLeftSpace(monitor, primary), bottomLeftSpace(visible.value_or(monitor), primary)});
  }
  return result;
}

}  // namespace sf::platform::x11
