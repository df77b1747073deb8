// A preloaded library (LD_PRELOAD) that counts how often a process waits for the X server:
// every call of libxcb's reply and request-check functions, which Xlib programs go through
// too, and every connection set up (one round trip each). At exit it appends
// "<pid> <waits> <connections>" to the file named by SF_REPLY_COUNT_FILE. It lets the
// benchmark count the same way for the follower and for programs it did not write.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t> replies{0};
std::atomic<std::uint64_t> connections{0};
// xcb_connect may call xcb_connect_to_display_with_auth_info through the same interposed
// symbol: one connection then counts once.
thread_local bool connecting = false;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Report {
  ~Report() {
    const char* path = std::getenv("SF_REPLY_COUNT_FILE");
    if (path == nullptr) {
      return;
    }
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fprintf(file, "%ld %llu %llu\n", static_cast<long>(getpid()),
                   static_cast<unsigned long long>(replies.load()),
                   static_cast<unsigned long long>(connections.load()));
      std::fclose(file);
    }
  }
} report;

}  // namespace

extern "C" {

struct xcb_connection_t;
struct xcb_generic_error_t;
struct xcb_auth_info_t;
struct xcb_void_cookie_t {
  unsigned int sequence;
};

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
  using Function = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
  static const auto real = next<Function>("xcb_wait_for_reply");
  ++replies;
  return real(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, std::uint64_t request, xcb_generic_error_t** e) {
  using Function = void* (*)(xcb_connection_t*, std::uint64_t, xcb_generic_error_t**);
  static const auto real = next<Function>("xcb_wait_for_reply64");
  ++replies;
  return real(c, request, e);
}

xcb_generic_error_t* xcb_request_check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  using Function = xcb_generic_error_t* (*)(xcb_connection_t*, xcb_void_cookie_t);
  static const auto real = next<Function>("xcb_request_check");
  ++replies;
  return real(c, cookie);
}

xcb_connection_t* xcb_connect(const char* display, int* screen) {
  using Function = xcb_connection_t* (*)(const char*, int*);
  static const auto real = next<Function>("xcb_connect");
  ++connections;
  connecting = true;
  xcb_connection_t* connection = real(display, screen);
  connecting = false;
  return connection;
}

xcb_connection_t* xcb_connect_to_display_with_auth_info(const char* display, xcb_auth_info_t* auth,
                                                        int* screen) {
  using Function = xcb_connection_t* (*)(const char*, xcb_auth_info_t*, int*);
  static const auto real = next<Function>("xcb_connect_to_display_with_auth_info");
  if (!connecting) {
    ++connections;
  }
  return real(display, auth, screen);
}

}  // extern "C"
