// The desktop as AppKit and the window server report it. Main thread only.

#import <AppKit/AppKit.h>
#import <CoreGraphics/CoreGraphics.h>

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/desktop_factory.h"
#include "platform/macos/cf_value.h"
#include "platform/macos/cg_rect.h"

namespace sf::platform {

namespace {

// On-screen windows only, front to back, without the desktop picture and icons.
constexpr auto windowListOptions = static_cast<CGWindowListOption>(
    kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements);
static_assert(windowListOptions == 17);

// One entry of the window list with the three members the logic reads, filed under its
// names. The window server's keys are the constants CoreGraphics exports, looked up as such:
// their text is not documented. The other members of an entry (name, memory use, sharing
// state, ...) are never converted, which keeps a tick's cost to three lookups a window.
Value windowEntry(CFTypeRef entry) {
  // Anything but a dictionary stays nothing, so the logic sees the list for what it is.
  if (entry == nullptr || CFGetTypeID(entry) != CFDictionaryGetTypeID()) {
    return {};
  }
  const auto dictionary = static_cast<CFDictionaryRef>(entry);
  const std::pair<CFStringRef, std::string_view> members[] = {
      {kCGWindowOwnerPID, windowOwnerPidKey},
      {kCGWindowLayer, windowLayerKey},
      {kCGWindowBounds, windowBoundsKey},
  };
  Value::Dictionary result;
  for (const auto& [serverKey, key] : members) {
    if (const void* member = CFDictionaryGetValue(dictionary, serverKey)) {
      // The bounds stay the dictionary the window server gave; the logic reads it.
      result.emplace(key, valueFromCoreFoundation(member));
    }
  }
  return Value(std::move(result));
}

class MacDesktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override;
  std::optional<ProcessId> frontmostApplication() override;
  Value windowList() override;
  std::vector<Screen> screens() override;
};

// Each query runs in its own autorelease pool: the first tick runs before the main loop,
// which otherwise provides one.

std::vector<RunningApplication> MacDesktop::runningApplications(std::string_view bundleIdentifier) {
  @autoreleasepool {
    NSString* identifier = [[NSString alloc] initWithBytes:bundleIdentifier.data()
                                                    length:bundleIdentifier.size()
                                                  encoding:NSUTF8StringEncoding];
    if (identifier == nil) {
      return {};
    }
    std::vector<RunningApplication> result;
    for (NSRunningApplication* application in
         [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier]) {
      result.push_back(RunningApplication{
          .processIdentifier = application.processIdentifier,
          .isTerminated = static_cast<bool>(application.terminated),
      });
    }
    return result;
  }
}

std::optional<ProcessId> MacDesktop::frontmostApplication() {
  @autoreleasepool {
    NSRunningApplication* application = [NSWorkspace sharedWorkspace].frontmostApplication;
    if (application == nil) {
      return std::nullopt;
    }
    return application.processIdentifier;
  }
}

Value MacDesktop::windowList() {
  // A copy, owned here: released when the conversion is done, or if it throws.
  const std::unique_ptr<std::remove_pointer_t<CFArrayRef>, decltype(&CFRelease)> list(
      CGWindowListCopyWindowInfo(windowListOptions, kCGNullWindowID), &CFRelease);
  if (list == nullptr || CFGetTypeID(list.get()) != CFArrayGetTypeID()) {
    return {};
  }
  const CFIndex count = CFArrayGetCount(list.get());
  Value::Array entries;
  entries.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (CFIndex index = 0; index < count; ++index) {
    entries.push_back(windowEntry(CFArrayGetValueAtIndex(list.get(), index)));
  }
  return Value(std::move(entries));
}

std::vector<Screen> MacDesktop::screens() {
  @autoreleasepool {
    std::vector<Screen> result;
    for (NSScreen* screen in [NSScreen screens]) {
      result.push_back(Screen{
          .frame = rectFromCGRect(screen.frame),
          .visibleFrame = rectFromCGRect(screen.visibleFrame),
      });
    }
    return result;
  }
}

}  // namespace

std::unique_ptr<Desktop> makeDesktop() {
  return std::make_unique<MacDesktop>();
}

}  // namespace sf::platform
