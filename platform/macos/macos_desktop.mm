#include "platform/macos/macos_desktop.h"

#import <AppKit/AppKit.h>
#import <CoreGraphics/CoreGraphics.h>

#include <memory>
#include <type_traits>

#include "platform/macos/cf_value.h"
#include "platform/macos/cg_rect.h"

namespace sf::platform {

namespace {

// On-screen windows only, front to back, without the desktop picture and icons.
constexpr auto windowListOptions = static_cast<CGWindowListOption>(
    kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements);
static_assert(windowListOptions == 17);

}  // namespace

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
  if (list == nullptr) {
    return {};
  }
  // kCGWindowBounds stays the dictionary the window server gives; the logic reads it.
  return valueFromCoreFoundation(list.get());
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

}  // namespace sf::platform
