/*
 * Checks the sentence that explains a tick's decision. A case takes a copy of one example desktop,
 * in which the panel would be placed, changes it in place, lets decideTick decide from that
 * recorded look and compares the text from reason() word for word. The look goes both to the
 * decision and to the sentence, because reason() finds the details (pids, widths, classes) in the
 * look again. The last test hands it decisions that do not match the look.
 */
#include "probe/reason.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "probe/desktop_look.h"
#include "testing/fake_platform.h"

namespace sf::probe {
namespace {

// No window or application of the example look has this pid. reasonFor lists it as the one living
// process, so another parent pid counts as gone.
constexpr platform::ProcessId parent = 4242;

// The class is a Value, not a string, so that a case can store a null under the class key. That
// differs from an entry without the key, and the two lead to different sentences.
Value window(platform::ProcessId owner, std::int64_t layer, Value::Dictionary bounds,
             Value windowClass) {
  return Value::Dictionary{{std::string(platform::windowOwnerPidKey), owner},
                           {std::string(platform::windowLayerKey), layer},
                           {std::string(platform::windowBoundsKey), std::move(bounds)},
                           {std::string(platform::windowClassKey), std::move(windowClass)}};
}

// Window bounds count y from the top of the screen, while the screens' frames count it from the
// bottom.
Value::Dictionary bounds(double x, double y, double width, double height) {
  return {{"X", x}, {"Y", y}, {"Width", width}, {"Height", height}};
}

// The README's example desktop as the X11 backend describes it: a top bar, then Settings'
// window (pid 812), Settings frontmost.
DesktopLook exampleLook() {
  // The top bar covers y 0 to 25 from the top. The visible frame therefore keeps y 0, its bottom
  // edge, and loses height: 600 - 25 = 575.
  return {{{812, false}},
          812,
          Value::Array{window(790, 20, bounds(0, 0, 960, 25), "org.example.TopBar"),
                       window(812, 0, bounds(200, 100, 500, 400), "com.apple.systempreferences")},
          {{{0, 0, 960, 600}, {0, 0, 960, 575}}},
          platform::DisplayStatus{":5", std::nullopt}};
}

// The Settings window's entry in the example look.
Value::Dictionary& settingsWindow(DesktopLook& look) {
  // Index 1 because the top bar comes first in the list. The look must still hold the example's
  // window list, so a case that replaces the list has to call this before it does.
  return *look.windowList.unsharedArray()->at(1).unsharedDictionary();
}

// Replaces the whole value under the key, or adds the key. New bounds are not merged with the old
// ones: a dictionary with X alone leaves the window without a width.
void setSettingsWindow(DesktopLook& look, std::string_view key, Value value) {
  settingsWindow(look)[std::string(key)] = std::move(value);
}

// The reason for the decision a tick takes from the look, the parent alive.
std::string reasonFor(const DesktopLook& look, platform::ProcessId parentPID) {
  // The desktop answers from the same look that reason() reads below; with two different looks the
  // sentence could contradict the decision.
  RecordedDesktop desktop(look);
  fake::FakeSystem system;
  system.livingProcesses = {parent};
  TickState state{parentPID, system.clock, false};
  return reason(look, parentPID, decideTick(system, desktop, state));
}

// The stages run from a placed panel through the causes that hide it. Where several causes hold at
// once, the expected text also fixes which one is named.
TEST(Reason, NamesWhatSettledTheDecision) {
  const struct {
    const char* what;
    // Edits the look in place; an empty body leaves the example as it is.
    std::function<void(DesktopLook&)> stage;
    const char* reason;
  } cases[] = {
      {"placed", [](DesktopLook&) {},
       "Settings is frontmost and Settings' (pid 812) window is at 200,100, 500 x 400: the panel "
       "goes 8 points below it, right edges aligned, inside the visible frame"},
      {"the parent in front", [](DesktopLook& l) { l.frontmostApplication = parent; },
       "the parent is frontmost and Settings' (pid 812) window is at 200,100, 500 x 400: the "
       "panel goes 8 points below it, right edges aligned, inside the visible frame"},
      {"too narrow",
       [](DesktopLook& l) {
         // Two narrow windows, 292 and 250 wide, show that the sentence names the widest and not
         // the last one seen. The width of 292 fails because it must exceed 300.
         setSettingsWindow(l, platform::windowBoundsKey, bounds(200, 100, 292, 400));
         l.windowList.unsharedArray()->push_back(
             window(812, 0, bounds(0, 0, 250, 100), "com.apple.systempreferences"));
       },
       "the widest Settings window on layer 0 is 292 points wide; it must be wider than 300"},
      {"no width",
       [](DesktopLook& l) {
         // X is a number and Width is absent, which reads as "no width". A Width that is present
         // but is text gets a different sentence, in the next case but two.
         setSettingsWindow(l, platform::windowBoundsKey, Value::Dictionary{{"X", 1}});
       },
       "the bounds of the windows of Settings (pid 812) on layer 0 have no width"},
      {"not on layer 0", [](DesktopLook& l) { setSettingsWindow(l, platform::windowLayerKey, 3); },
       "none of the windows of Settings (pid 812) on screen is on layer 0 (an ordinary window)"},
      {"no window of its own",
       [](DesktopLook& l) { setSettingsWindow(l, platform::windowOwnerPidKey, 999); },
       "Settings (pid 812) has no window on screen"},
      {"bounds not numbers",
       [](DesktopLook& l) {
         // The window keeps its owner and layer, so the text in Width is what settles the
         // decision.
         setSettingsWindow(l, platform::windowBoundsKey, Value::Dictionary{{"Width", "wide"}});
       },
       "the bounds of the windows of Settings (pid 812) on layer 0 are missing or hold a value "
       "that is not a number"},
      {"a rectangle's member missing",
       [](DesktopLook& l) {
         // A width of 500 passes the width check, so the missing Height comes to light only when
         // the rectangle is read. Hence the sentence speaks of a window that is wide enough.
         setSettingsWindow(l, platform::windowBoundsKey,
                           Value::Dictionary{{"X", 1}, {"Y", 1}, {"Width", 500}});
       },
       "the bounds of the first window of Settings (pid 812) wide enough lack X, Y or Height"},
      {"no list", [](DesktopLook& l) { l.windowList = Value(); },
       "the desktop gave no window list"},
      {"an entry no dictionary",
       [](DesktopLook& l) { l.windowList.unsharedArray()->emplace_back(std::int64_t{7}); },
       "an entry of the window list is not a dictionary, so no window counts"},
      {"no screen", [](DesktopLook& l) { l.screens.clear(); }, "the desktop gave no screen"},
      {"class one letter off",
       [](DesktopLook& l) {
         // With pid 812 still listed, Settings would count as running and the classes would not be
         // the cause. The list is emptied along with the change of class.
         l.settingsApplications.clear();
         setSettingsWindow(l, platform::windowClassKey, "com.apple.systempreference");
       },
       "no window's class is com.apple.systempreferences; classes seen: org.example.TopBar, "
       "com.apple.systempreference"},
      {"no classes at all",
       [](DesktopLook& l) {
         // The one window left has the class key with a null in it. The desktop thus does report
         // classes, but there is none to name, which gives "none".
         l.settingsApplications.clear();
         l.windowList = Value::Array{window(790, 20, bounds(0, 0, 960, 25), Value())};
       },
       "no window's class is com.apple.systempreferences; classes seen: none"},
      {"the class without a process", [](DesktopLook& l) { l.settingsApplications.clear(); },
       "a window of class com.apple.systempreferences is on screen but names no process (it has "
       "no usable _NET_WM_PID)"},
      {"a desktop that names no class",
       [](DesktopLook& l) {
         // Here no entry has the class key at all, so the sentence falls back to the bundle
         // identifier and lists no classes.
         l.settingsApplications.clear();
         settingsWindow(l).erase(std::string(platform::windowClassKey));
         // The top bar's entry still has a class and has to go. The copy is taken after the erase
         // above, otherwise the kept entry would carry its class along.
         l.windowList = Value::Array{l.windowList.array()->at(1)};
       },
       "no running application has the bundle identifier com.apple.systempreferences"},
      {"Settings ended", [](DesktopLook& l) { l.settingsApplications.front().isTerminated = true; },
       "the first Settings application listed (pid 812) has ended"},
      {"display unreachable",
       [](DesktopLook& l) {
         // The reset comes first, since it would also wipe the display status set on the next
         // line.
         l = DesktopLook{};
         l.display = platform::DisplayStatus{":698", "nothing there"};
       },
       "the display :698 cannot be reached: nothing there"},
      {"DISPLAY unset",
       [](DesktopLook& l) {
         // Without a display name the sentence says that DISPLAY is not set, and the problem text
         // "no name" does not appear in it.
         l = DesktopLook{};
         l.display = platform::DisplayStatus{std::nullopt, "no name"};
       },
       "DISPLAY is not set, so there is no display to reach"},
      {"a late display: Settings stands, nothing in front",
       [](DesktopLook& l) {
         // Settings is still listed and nothing is frontmost, which alone would give the "no
         // application is frontmost" sentence. The unreachable display takes precedence.
         l.frontmostApplication.reset();
         l.windowList = Value();
         l.screens.clear();
         l.display->unreachable = "late";
       },
       "the display :5 cannot be reached: late"},
      {"a second Settings in front",
       [](DesktopLook& l) {
         // Process 813 is a Settings application too, yet being in front does not help: the first
         // one listed, 812, is the one that counts.
         l.settingsApplications.push_back({813, false});
         l.frontmostApplication = 813;
       },
       "2 Settings applications run; the first listed (pid 812) is not frontmost, pid 813 is"},
      {"another application in front", [](DesktopLook& l) { l.frontmostApplication = 900; },
       "the frontmost application is pid 900; it must be Settings (pid 812) or the parent (pid "
       "4242)"},
      {"nothing in front", [](DesktopLook& l) { l.frontmostApplication.reset(); },
       "no application is frontmost: no window has the keyboard focus, or the one that has it "
       "names no process"},
  };
  for (const auto& c : cases) {
    // A fresh look for each case, so that no stage sees the changes of an earlier one.
    DesktopLook look = exampleLook();
    c.stage(look);
    EXPECT_EQ(reasonFor(look, parent), c.reason) << c.what;
  }
  // The look is the one that gives "placed" for a living parent. Only the pid differs, 4243
  // instead of 4242, so the parent's end outweighs a desktop that is otherwise in order.
  EXPECT_EQ(reasonFor(exampleLook(), parent + 1),
            "no signal can be sent to the parent (pid 4243): it has ended, or it belongs to "
            "another user");
}

// A crowded desktop's classes are cut short in the sentence.
TEST(Reason, NamesAtMostTwelveClasses) {
  DesktopLook look = exampleLook();
  // As long as a Settings application is listed, the sentence would not turn to the classes.
  look.settingsApplications.clear();
  Value::Array windows;
  // Fifteen different classes, c0 to c14: twelve are named and 15 - 12 = 3 are counted as "more".
  for (int i = 0; i < 15; ++i) {
    std::string name = "c";
    name += std::to_string(i);
    windows.push_back(window(900 + i, 0, bounds(0, 0, 400, 400), name));
  }
  // Replaces the example's list entirely, so the top bar's class is neither named nor counted.
  look.windowList = std::move(windows);
  EXPECT_EQ(reasonFor(look, parent),
            "no window's class is com.apple.systempreferences; classes seen: c0, c1, c2, c3, c4, "
            "c5, c6, c7, c8, c9, c10, c11 and 3 more");
}

// A decision that does not fit the look gets no made-up sentence.
TEST(Reason, ADecisionFromAnotherLook) {
  // The example look would indeed be placed, but this decision carries no Settings rectangle (its
  // last member), so there is no position to put into the sentence.
  const TickDecision placed{TickCheck::placed, Event::hidden(), false, std::nullopt};
  EXPECT_EQ(reason(exampleLook(), parent, placed), "the decision was not taken from this look");
  // The decision blames the windows of a Settings application, while the empty look lists no such
  // application whose windows could be described.
  const TickDecision narrow{TickCheck::noSettingsWindow, Event::hidden(), false, std::nullopt};
  EXPECT_EQ(reason(DesktopLook{}, parent, narrow), "the decision was not taken from this look");
}

}  // namespace
}  // namespace sf::probe
