// The application object on macOS: NSApplication's main loop, NSTimer and libdispatch.

#import <AppKit/AppKit.h>
#include <dispatch/dispatch.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/desktop_factory.h"
#include "platform/macos/macos_system.h"
#include "platform/posix/standard_streams.h"
#include "platform/services.h"

namespace sf::platform {

namespace {

// Keeps the process out of App Nap while it lives. The helper has every trait App Nap
// looks for: no window, never frontmost, silent, nothing it draws. A napping process has its
// timers deferred and coalesced by seconds, so the 0.3 s tick would stretch: the panel would
// lag the window and a dead parent would be noticed late. A user-initiated activity keeps App
// Nap away and the timers on time (a 0.3 s tick needs no more: the latency-critical option is
// for the few programs that need the highest timer precision); idle system sleep stays
// allowed, as nothing needs following while the machine sleeps.
class NapPrevention {
 public:
  NapPrevention()
      : activity_([[NSProcessInfo processInfo]
            beginActivityWithOptions:NSActivityUserInitiatedAllowingIdleSystemSleep
                              reason:@"Following the System Settings window every 0.3 s"]) {}
  ~NapPrevention() { [[NSProcessInfo processInfo] endActivity:activity_]; }
  NapPrevention(const NapPrevention&) = delete;
  NapPrevention& operator=(const NapPrevention&) = delete;

 private:
  id<NSObject> activity_;  // strong: the token stands for the activity until it is ended
};

class MacApplication final : public Application {
 public:
  MacApplication() : application_([NSApplication sharedApplication]), desktop_(makeDesktop()) {}

  void setActivationPolicyAccessory() override {
    // The result only says whether the policy changed; there is nothing to do if not.
    (void)[application_ setActivationPolicy:NSApplicationActivationPolicyAccessory];
  }

  // The activity is held here, by the application object, for as long as the main loop
  // runs. terminate: ends the process from inside the loop, which ends the activity with it.
  void run() override {
    napPrevention_.emplace();
    [application_ run];
    napPrevention_.reset();
  }

  void terminate() override {
    if ([application_ isRunning]) {
      [application_ terminate:nil];
      return;
    }
    // Asked before the main loop has started (by the first tick, which runs before it): the
    // request waits on the main queue, which the main loop serves once it runs, so that
    // terminate: always meets a launched application.
    dispatch_async(dispatch_get_main_queue(), ^{
      [NSApp terminate:nil];
    });
  }

  void scheduleRepeatingTimer(double intervalSeconds, std::function<void()> callback) override {
    // Scheduled on the current run loop, which is the main one: callers are on the main
    // thread. The run loop keeps the timer, and nothing invalidates it.
    (void)[NSTimer scheduledTimerWithTimeInterval:intervalSeconds
                                          repeats:YES
                                            block:^(NSTimer* firing) {
                                              (void)firing;
                                              callback();
                                            }];
  }

  void dispatchToMain(std::function<void()> work) override {
    dispatch_async(dispatch_get_main_queue(), ^{
      work();
    });
  }

  void dispatchToBackground(std::function<void()> work) override {
    dispatch_async(dispatch_get_global_queue(static_cast<intptr_t>(QOS_CLASS_DEFAULT), 0), ^{
      work();
    });
  }

  Desktop& desktop() override { return *desktop_; }
  System& system() override { return system_; }

 private:
  NSApplication* application_;  // strong; the shared application, made on construction
  std::unique_ptr<Desktop> desktop_;
  MacSystem system_;
  std::optional<NapPrevention> napPrevention_;
};

}  // namespace

Application& sharedApplication() {
  // Made on first use, on the main thread, and never destroyed: the control reader's thread
  // may still reach it while the process is ending. Before AppKit opens any descriptor (the
  // window server's connection among them), the standard streams' numbers are held: else,
  // started with descriptor 2 closed, such a descriptor could become 2 and then be pointed at
  // /dev/null when standard error is silenced.
  static Application* const application = [] {
    holdStandardStreams();
    return new MacApplication();
  }();
  return *application;
}

}  // namespace sf::platform
