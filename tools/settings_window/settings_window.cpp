// settings-window: a stand-in for the Settings application's window on X11.
//
//   settings-window [--geometry WxH+X+Y] [--class NAME] [--name TITLE] [--type TYPE]
//                   [--above] [--strut-top N] [--pid-less] [--iconic] [--count N]
//                   [--next OPTIONS...]...
//   settings-window --help
//
// Opens N (default 1) windows of class "com.apple.systempreferences" (or NAME), with
// _NET_WM_PID set to this process (unless --pid-less), at the geometry given (default
// 800x600+100+100, asked for as a user-specified position and size). --type sets
// _NET_WM_WINDOW_TYPE (normal, dock, desktop, dialog, utility, menu, dropdown-menu,
// popup-menu, tooltip, notification); --above asks for _NET_WM_STATE_ABOVE; --strut-top
// reserves N pixels along the top of the screen with _NET_WM_STRUT(_PARTIAL); --iconic asks
// the window manager to keep the windows minimised from the start (WM_HINTS). Each --next
// starts the options, from the defaults, of further windows of the same process, opened after
// the windows before it.
//
// Prints "window <id>" (decimal) for each window once it is created, then "mapped" once every
// window not --iconic is mapped. Closing a window (WM_DELETE_WINDOW) destroys it; the program exits
// with status 0 when its last window is gone or its connection is closed (killed), and with 2 on a
// bad command line or 1 when there is no display.

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "window_painter.h"

namespace {

struct Options {
  std::uint16_t width = 800;
  std::uint16_t height = 600;
  std::int16_t x = 100;
  std::int16_t y = 100;
  std::string windowClass = "com.apple.systempreferences";
  std::string name = "System Settings";
  std::string type = "normal";
  bool above = false;
  std::uint32_t strutTop = 0;
  bool withPid = true;
  bool iconic = false;
  int count = 1;
};

constexpr const char* synopsis =
    "usage: settings-window [--geometry WxH+X+Y] [--class NAME] [--name TITLE]\n"
    "  [--type TYPE] [--above] [--strut-top N] [--pid-less] [--iconic] [--count N]\n"
    "  [--next OPTIONS...]...\n";

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "settings-window: %s\n%s", why, synopsis);
  std::exit(2);
}

[[noreturn]] void help() {
  std::fputs(synopsis, stdout);
  std::fputs(
      "A stand-in for the Settings application's window on X11.\n"
      "  --geometry WxH+X+Y  the client area (default 800x600+100+100); the window manager's\n"
      "                      frame adds to it\n"
      "  --class NAME        WM_CLASS class (default com.apple.systempreferences)\n"
      "  --name TITLE        the title (default System Settings)\n"
      "  --type TYPE         _NET_WM_WINDOW_TYPE: normal, dock, desktop, dialog, utility, menu,\n"
      "                      dropdown-menu, popup-menu, tooltip, notification\n"
      "  --above             asks for _NET_WM_STATE_ABOVE\n"
      "  --strut-top N       reserves N pixels along the top of the screen\n"
      "  --pid-less          leaves out _NET_WM_PID\n"
      "  --iconic            starts minimised\n"
      "  --count N           opens N such windows\n"
      "  --next OPTIONS...   further windows of the same process, from the defaults\n"
      "Prints \"window <id>\" for each window, then \"mapped\"; ends when its last window is\n"
      "closed or it is killed.\n",
      stdout);
  std::exit(0);
}

std::optional<long> number(const std::string& text, long min, long max) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// WxH+X+Y or WxH-X-Y style, with signed offsets.
bool parseGeometry(const std::string& text, Options& options) {
  int width = 0, height = 0, x = 0, y = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%dx%d%d%d%c", &width, &height, &x, &y, &end) != 4 || width <= 0 ||
      height <= 0 || width > 32767 || height > 32767 || x < -32768 || x > 32767 || y < -32768 ||
      y > 32767) {
    return false;
  }
  options.width = static_cast<std::uint16_t>(width);
  options.height = static_cast<std::uint16_t>(height);
  options.x = static_cast<std::int16_t>(x);
  options.y = static_cast<std::int16_t>(y);
  return true;
}

// One Options per group of windows; --next starts a group.
std::vector<Options> parse(int argc, char** argv) {
  std::vector<Options> groups(1);
  for (int i = 1; i < argc; ++i) {
    Options& options = groups.back();
    const std::string_view flag = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage("missing value");
      }
      return argv[++i];
    };
    if (flag == "--help") {
      help();
    } else if (flag == "--geometry") {
      if (!parseGeometry(value(), options)) {
        usage("bad --geometry");
      }
    } else if (flag == "--class") {
      options.windowClass = value();
    } else if (flag == "--name") {
      options.name = value();
    } else if (flag == "--type") {
      options.type = value();
    } else if (flag == "--above") {
      options.above = true;
    } else if (flag == "--strut-top") {
      const auto n = number(value(), 0, 32767);
      if (!n) {
        usage("bad --strut-top");
      }
      options.strutTop = static_cast<std::uint32_t>(*n);
    } else if (flag == "--pid-less") {
      options.withPid = false;
    } else if (flag == "--iconic") {
      options.iconic = true;
    } else if (flag == "--count") {
      const auto n = number(value(), 1, 10000);
      if (!n) {
        usage("bad --count");
      }
      options.count = static_cast<int>(*n);
    } else if (flag == "--next") {
      groups.emplace_back();
    } else {
      usage("unknown option");
    }
  }
  return groups;
}

class Client {
 public:
  explicit Client(xcb_connection_t* c)
      : c_(c), screen_(xcb_setup_roots_iterator(xcb_get_setup(c)).data), painter_(c_, screen_) {}

  xcb_atom_t atom(const std::string& name) {
    if (const auto known = atoms_.find(name); known != atoms_.end()) {
      return known->second;
    }
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    return atoms_[name] = reply ? reply->atom : XCB_NONE;
  }

  void setAtoms(xcb_window_t w, const std::string& property, xcb_atom_t type,
                const std::vector<std::uint32_t>& values) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom(property), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
  }

  xcb_window_t create(const Options& o) {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {screen_->white_pixel,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    painter_.add(w, {o.name, o.type == "dock", o.windowClass == "com.apple.systempreferences"},
                 o.width, o.height);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, o.x, o.y, o.width, o.height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    // WM_CLASS is "instance\0class\0"; both parts carry the name.
    std::string wmClass = o.windowClass + '\0' + o.windowClass + '\0';
    xcb_icccm_set_wm_class(c_, w, static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    xcb_icccm_set_wm_name(c_, w, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(o.name.size()),
                          o.name.c_str());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(o.name.size()), o.name.c_str());

    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, o.x, o.y);
    xcb_icccm_size_hints_set_size(&hints, 1, o.width, o.height);
    xcb_icccm_set_wm_normal_hints(c_, w, &hints);
    if (o.iconic) {
      // Mapping an iconic window only asks the window manager to manage it: nothing is
      // drawn, so thousands of them come up in seconds where as many shown take minutes.
      xcb_icccm_wm_hints_t wmHints{};
      xcb_icccm_wm_hints_set_iconic(&wmHints);
      xcb_icccm_set_wm_hints(c_, w, &wmHints);
    }

    deleteWindow_ = atom("WM_DELETE_WINDOW");
    xcb_atom_t protocols[] = {deleteWindow_};
    xcb_icccm_set_wm_protocols(c_, w, atom("WM_PROTOCOLS"), 1, protocols);

    if (o.withPid) {
      setAtoms(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(::getpid())});
    }
    std::string typeName = "_NET_WM_WINDOW_TYPE_" + o.type;
    for (char& ch : typeName) {
      ch = ch == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    setAtoms(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom(typeName)});
    if (o.above) {
      setAtoms(w, "_NET_WM_STATE", XCB_ATOM_ATOM, {atom("_NET_WM_STATE_ABOVE")});
    }
    if (o.strutTop > 0) {
      const auto startX = static_cast<std::uint32_t>(std::max<int>(o.x, 0));
      const std::uint32_t endX = startX + o.width - 1;
      setAtoms(w, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, {0, 0, o.strutTop, 0});
      setAtoms(w, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL,
               {0, 0, o.strutTop, 0, 0, 0, 0, 0, startX, endX, 0, 0});
    }
    xcb_map_window(c_, w);
    return w;
  }

  // Runs until the last window is gone or the connection closes; `unmapped` are the
  // windows "mapped" waits for.
  void run(std::set<xcb_window_t> windows, std::set<xcb_window_t> unmapped) {
    if (unmapped.empty()) {
      std::printf("mapped\n");
      std::fflush(stdout);
    }
    while (!windows.empty()) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(c_),
                                                                       &std::free);
      if (!event) {
        return;  // connection closed: killed by the window manager or the server went away
      }
      switch (event->response_type & 0x7f) {
        case XCB_EXPOSE: {
          const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event.get());
          if (expose->count == 0) {  // the last of a series: the whole window once
            painter_.paint(expose->window);
          }
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event.get());
          painter_.resize(configure->window, configure->width, configure->height);
          break;
        }
        case XCB_MAP_NOTIFY:
          if (unmapped.erase(reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window) > 0 &&
              unmapped.empty()) {
            std::printf("mapped\n");
            std::fflush(stdout);
          }
          break;
        case XCB_CLIENT_MESSAGE: {
          const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
          if (message->format == 32 && message->data.data32[0] == deleteWindow_) {
            xcb_destroy_window(c_, message->window);
          }
          break;
        }
        case XCB_DESTROY_NOTIFY: {
          const xcb_window_t w = reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window;
          windows.erase(w);
          painter_.remove(w);
          break;
        }
        default:
          break;
      }
      xcb_flush(c_);
    }
  }

 private:
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  xcb_atom_t deleteWindow_ = XCB_NONE;
  WindowPainter painter_;
  std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Options> groups = parse(argc, argv);
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(nullptr, nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) != 0) {
    std::fprintf(stderr, "settings-window: cannot open the display\n");
    return 1;
  }
  Client client(connection.get());
  std::set<xcb_window_t> windows;
  std::set<xcb_window_t> shown;
  for (const Options& options : groups) {
    for (int i = 0; i < options.count; ++i) {
      const xcb_window_t w = client.create(options);
      windows.insert(w);
      if (!options.iconic) {
        shown.insert(w);
      }
      std::printf("window %u\n", w);
    }
  }
  xcb_flush(connection.get());
  std::fflush(stdout);
  client.run(windows, shown);
  return 0;
}
