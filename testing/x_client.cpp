/*
 * Wraps one xcb connection and turns its replies into plain values, with an empty result or false
 * where a window or property cannot be read. Writes and window manager requests end in sync(), so
 * a later read, even from another client, finds them handled by the server. Window manager
 * requests share sendToRoot. Atoms are not cached, so each name used costs a round trip. The
 * ordinary reply calls block without limit; waitUntilUnlisted therefore goes through replyBefore,
 * which gives up at a deadline.
 */
#include "testing/x_client.h"

#include <poll.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace sf::test {

namespace {

// xcb allocates replies with malloc, so they must be released with free and not with delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

XClient::XClient(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
  if (xcb_connection_has_error(connection_) != 0) {
    // xcb_connect returns an object even when it fails, and that object must be released too. The
    // destructor does not run after a throw from the constructor, so it happens here.
    xcb_disconnect(connection_);
    throw std::runtime_error("cannot connect to " + display);
  }
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XClient::~XClient() {
  xcb_disconnect(connection_);
}

xcb_atom_t XClient::atom(std::string_view name) {
  // The 0 asks the server to create the atom if it does not exist yet, so a name nobody has used
  // is no error.
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr));
  if (!reply) {
    throw std::runtime_error("cannot intern " + std::string(name));
  }
  return reply->atom;
}

xcb_window_t XClient::createWindow(const Rect& geometry) {
  const xcb_window_t window = xcb_generate_id(connection_);
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  // The casts drop fractions (10.7 becomes 10) to fit the protocol's 16-bit fields. The border
  // width is 0, so the geometry is also the outer size until a window manager adds a frame.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_,
                    static_cast<std::int16_t>(geometry.x), static_cast<std::int16_t>(geometry.y),
                    static_cast<std::uint16_t>(geometry.width),
                    static_cast<std::uint16_t>(geometry.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_map_window(connection_, window);
  sync();
  return window;
}

void XClient::destroyWindow(xcb_window_t window) {
  xcb_destroy_window(connection_, window);
  sync();
}

void XClient::setProperty32(xcb_window_t window, std::string_view name, std::string_view type,
                            const std::vector<std::uint32_t>& values) {
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), atom(type), 32,
                      static_cast<std::uint32_t>(values.size()), values.data());
  sync();
}

void XClient::setProperty(xcb_window_t window, std::string_view name, std::string_view type,
                          std::uint8_t format, std::string_view bytes) {
  // The length counts items, not bytes: 8 bytes in format 32 are 2 items. The format must be 8, 16
  // or 32, since it is also the divisor.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), atom(type), format,
                      static_cast<std::uint32_t>(bytes.size() / (format / 8)), bytes.data());
  sync();
}

void XClient::deleteProperty(xcb_window_t window, std::string_view name) {
  xcb_delete_property(connection_, window, atom(name));
  sync();
}

std::vector<std::uint32_t> XClient::property32(xcb_window_t window, std::string_view name) {
  // The limit counts units of four bytes, so at most 65536 values are read and a longer property
  // is cut there.
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
      nullptr));
  // An absent property still gets a reply, with format 0, so this test covers it as well as a
  // failed request and the 8-bit and 16-bit formats.
  if (!reply || reply->format != 32) {
    return {};
  }
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 16 bytes make 4 values.
  return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

bool XClient::viewable(xcb_window_t window) {
  const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), nullptr));
  // A window that is mapped under an unmapped ancestor has another state (unviewable) and gives
  // false, as does a window that no longer exists.
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<Rect> XClient::outerFrame(xcb_window_t window) {
  // Climbs from parent to parent until the next one up is the root. A window destroyed on the way
  // makes the query fail and ends the climb with nothing; so does passing the root itself, whose
  // parent is no window.
  for (;;) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree) {
      return std::nullopt;
    }
    if (tree->parent == root_) {
      break;
    }
    window = tree->parent;
  }
  const Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  if (!geometry) {
    return std::nullopt;
  }
  // A child of the root: its position is the outer corner of its border, in root coordinates.
  const double border = geometry->border_width;
  // The reported size leaves the border out, so it is added on both sides: width 400 with border 1
  // gives 402.
  return Rect{static_cast<double>(geometry->x), static_cast<double>(geometry->y),
              geometry->width + 2 * border, geometry->height + 2 * border};
}

void XClient::sendToRoot(xcb_window_t window, std::string_view message,
                         const std::vector<std::uint32_t>& data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(message);
  // A client message carries exactly five 32-bit values. The event starts zeroed, so {3} is sent
  // as 3, 0, 0, 0, 0, and values past the fifth are dropped.
  for (std::size_t i = 0; i < data.size() && i < 5; ++i) {
    event.data.data32[i] = data[i];
  }
  // The event goes to the clients that selected one of these masks on the root, which is how the
  // window manager receives it although it concerns another client's window.
  xcb_send_event(connection_, 0, root_,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  sync();
}

// Source indication 2: a pager, which window managers obey without focus-stealing checks.
void XClient::activate(xcb_window_t window) {
  sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
}

void XClient::minimise(xcb_window_t window) {
  sendToRoot(window, "WM_CHANGE_STATE", {3});  // IconicState (ICCCM)
}

void XClient::close(xcb_window_t window) {
  // Here the timestamp comes first and the source indication second, the reverse of activate.
  sendToRoot(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
}

void XClient::requestFrameExtents(xcb_window_t window) {
  sendToRoot(window, "_NET_REQUEST_FRAME_EXTENTS", {});
}

void XClient::moveFrame(xcb_window_t window, int x, int y) {
  // Gravity 1 (north-west): x and y are the frame's top-left corner; bits 8 and 9 say that
  // only x and y are given; bit 13 says the request comes from a pager.
  const std::uint32_t flags = 1 | (1u << 8) | (1u << 9) | (2u << 12);
  // A negative coordinate travels as its 32-bit pattern: -10 is sent as 0xFFFFFFF6 and read back
  // as signed.
  sendToRoot(window, "_NET_MOVERESIZE_WINDOW",
             {flags, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0});
}

void XClient::moveResizeFrame(xcb_window_t window, const Rect& frame) {
  auto extents = property32(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  // Without extents on the window all four count as 0, and the client gets the full size of the
  // frame.
  extents.resize(4, 0);
  // As moveFrame, with bits 10 and 11 for the width and the height of the client.
  const std::uint32_t flags = 1 | (0xfu << 8) | (2u << 12);
  // The position stays that of the frame while the size is the client's: a 402x325 frame with
  // extents 1, 1, 20, 5 asks for a 400x300 client.
  sendToRoot(window, "_NET_MOVERESIZE_WINDOW",
             {flags, static_cast<std::uint32_t>(static_cast<int>(frame.x)),
              static_cast<std::uint32_t>(static_cast<int>(frame.y)),
              static_cast<std::uint32_t>(frame.width) - extents[0] - extents[1],
              static_cast<std::uint32_t>(frame.height) - extents[2] - extents[3]});
}

// The server handles one client's requests in order, so the answer to this small query proves that
// those sent before it are done. The answer itself is not needed; on a broken connection it is
// null, which free accepts.
void XClient::sync() {
  free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

// The caller owns the returned reply and must free it. The flush comes first because polling for a
// reply does not send buffered requests, and a request still in the buffer would never be
// answered.
void* XClient::replyBefore(unsigned int sequence, std::chrono::steady_clock::time_point deadline) {
  xcb_flush(connection_);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Reads what the server sent without blocking; 1 once the reply, an error or a broken
    // connection settled the request.
    if (xcb_poll_for_reply(connection_, sequence, &reply, &error) != 0) {
      std::free(error);
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) {
      // Tells xcb to throw the reply away should it still arrive; otherwise it would be kept for a
      // caller that no longer asks.
      xcb_discard_reply(connection_, sequence);
      return nullptr;
    }
    // Sleeps until data arrives or time runs out. The cast to milliseconds rounds down, so one is
    // added: with 2.7 ms left it waits 3, not 2. The result of poll is not needed, since each
    // wake-up leads back to the checks above.
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()) + 1);
  }
}

bool XClient::activeOnTop(xcb_window_t window, xcb_window_t ignored) {
  auto stacking = property32(root_, "_NET_CLIENT_LIST_STACKING");
  // The default, XCB_NONE, is no window's id and removes nothing.
  std::erase(stacking, ignored);
  // The stacking list runs from bottom to top, so its last entry is the topmost window. A missing
  // active window property gives an empty vector, which does not equal the expected one.
  return property32(root_, "_NET_ACTIVE_WINDOW") == std::vector<std::uint32_t>{window} &&
         !stacking.empty() && stacking.back() == window;
}

bool XClient::waitUntilUnlisted(const std::vector<xcb_window_t>& windows,
                                std::chrono::milliseconds timeout) {
  // One deadline covers the atom lookup and all reads of the list, however many rounds they take.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  constexpr std::string_view name = "_NET_CLIENT_LIST";
  const Reply<xcb_intern_atom_reply_t> list(static_cast<xcb_intern_atom_reply_t*>(replyBefore(
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data())
          .sequence,
      deadline)));
  // Without a reply: true when the server is gone, false when it did not answer in time.
  const auto gone = [&] { return xcb_connection_has_error(connection_) != 0; };
  if (!list) {
    return gone();
  }
  for (;;) {
    const Reply<xcb_get_property_reply_t> reply(static_cast<xcb_get_property_reply_t*>(replyBefore(
        xcb_get_property(connection_, 0, root_, list->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20)
            .sequence,
        deadline)));
    if (!reply) {
      return gone();
    }
    const auto* begin = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // A property that is absent or not in format 32 gives an empty range, so none of the windows
    // counts as listed.
    const auto* end =
        begin + (reply->format == 32 ? xcb_get_property_value_length(reply.get()) / 4 : 0);
    const bool listed = std::any_of(windows.begin(), windows.end(), [&](xcb_window_t window) {
      return std::find(begin, end, window) != end;
    });
    if (!listed) {
      return true;
    }
    // Checked after the list was examined, so a window that left just in time still gives true.
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace sf::test
