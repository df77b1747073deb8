/*
 * Explains a tick's decision in words by going back over the look it was taken from. reason()
 * first rejects a decision that does not match the look, then lets an unreached display take
 * precedence over the checks that depend on the desktop, and otherwise hands over to one helper or
 * sentence per check. The helpers don't decide anything again: they take the failed check as given
 * and search the look for what explains it. Several read the first Settings application without
 * testing for one, so they must run behind reason()'s guard.
 */
#include "probe/reason.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "follower/tick_decision.h"
#include "follower/window_search.h"
#include "probe/json_text.h"

namespace sf::probe {

namespace {

// The most classes a sentence names; a crowded desktop has far more.
constexpr std::size_t maxNamedClasses = 12;

std::string pid(platform::ProcessId id) {
  return "pid " + std::to_string(id);
}

// The distinct WM_CLASS classes of the windows listed, in the list's order; nothing when the
// desktop names no class.
std::optional<std::vector<std::string>> classesSeen(const Value& windowList) {
  const Value::Array* entries = windowList.array();
  if (entries == nullptr) {
    return std::nullopt;
  }
  // Set by the key's presence, even with a null value. Windows that all have a null class
  // therefore give an empty vector, reported as "none", while a list without the key, or an empty
  // list, gives nothing and leads to a sentence that does not speak of classes.
  bool named = false;
  std::vector<std::string> classes;
  // The views point into the strings held by windowList, which outlives this set.
  std::set<std::string_view> seen;  // a crowded desktop lists thousands of windows
  for (const Value& entry : *entries) {
    const Value* windowClass = entry.member(platform::windowClassKey);
    named = named || windowClass != nullptr;
    const std::string* text = windowClass != nullptr ? windowClass->string() : nullptr;
    if (text != nullptr && seen.insert(*text).second) {
      classes.push_back(*text);
    }
  }
  return named ? std::optional(classes) : std::nullopt;
}

std::string listed(const std::vector<std::string>& classes) {
  if (classes.empty()) {
    return "none";
  }
  std::string out;
  // With 15 classes the first 12 are named, followed by " and 3 more".
  for (std::size_t i = 0; i < classes.size() && i < maxNamedClasses; ++i) {
    out += (i > 0 ? ", " : "") + classes[i];
  }
  if (classes.size() > maxNamedClasses) {
    out += " and " + std::to_string(classes.size() - maxNamedClasses) + " more";
  }
  return out;
}

// A display not reached hides the panel whatever else the look holds (a late server's
// applications still stand, with nothing in front).
std::optional<std::string> displayNotReached(const DesktopLook& look) {
  if (!look.display || !look.display->unreachable) {
    return std::nullopt;
  }
  if (!look.display->name) {
    return "DISPLAY is not set, so there is no display to reach";
  }
  return "the display " + *look.display->name + " cannot be reached: " + *look.display->unreachable;
}

std::string settingsNotRunning(const DesktopLook& look) {
  const std::string bundle(settingsBundleIdentifier);
  // This runs once the check has failed, so a list that still has entries is taken to mean its
  // first one ended; the flag itself is not read again.
  if (!look.settingsApplications.empty()) {
    return "the first Settings application listed (" +
           pid(look.settingsApplications.front().processIdentifier) + ") has ended";
  }
  const auto classes = classesSeen(look.windowList);
  if (!classes) {
    return "no running application has the bundle identifier " + bundle;
  }
  // Settings has a window here and yet no application was listed, so what is missing is the link
  // from window to process.
  if (std::find(classes->begin(), classes->end(), bundle) != classes->end()) {
    return "a window of class " + bundle +
           " is on screen but names no process (it has no usable _NET_WM_PID)";
  }
  return "no window's class is " + bundle + "; classes seen: " + listed(*classes);
}

std::string notFrontmost(const DesktopLook& look, platform::ProcessId parentPID) {
  const auto& settings = look.settingsApplications;
  const platform::ProcessId settingsPID = settings.front().processIdentifier;
  if (!look.frontmostApplication) {
    return "no application is frontmost: no window has the keyboard focus, or the one that "
           "has it names no process";
  }
  const platform::ProcessId frontmost = *look.frontmostApplication;
  // Needs a non-empty list, as begin() + 1 would otherwise pass the end. With a single application
  // the range is empty and the result false.
  const bool otherSettings =
      std::any_of(settings.begin() + 1, settings.end(),
                  [&](const auto& app) { return app.processIdentifier == frontmost; });
  if (otherSettings) {
    return std::to_string(settings.size()) + " Settings applications run; the first listed (" +
           pid(settingsPID) + ") is not frontmost, " + pid(frontmost) + " is";
  }
  return "the frontmost application is " + pid(frontmost) + "; it must be Settings (" +
         pid(settingsPID) + ") or the parent (" + pid(parentPID) + ")";
}

std::string noSettingsWindow(const DesktopLook& look) {
  const Value::Array* entries = look.windowList.array();
  if (entries == nullptr) {
    return "the desktop gave no window list";
  }
  // One entry of another kind disqualifies the whole list, so this is settled before entries are
  // judged one by one.
  if (!isListOfDictionaries(look.windowList)) {
    return "an entry of the window list is not a dictionary, so no window counts";
  }
  const platform::ProcessId settingsPID = look.settingsApplications.front().processIdentifier;
  const std::string settings = "Settings (" + pid(settingsPID) + ")";
  std::vector<WindowFit> fits;
  std::optional<double> widest;
  for (const Value& entry : *entries) {
    const WindowFit fit = settingsWindowFit(entry, settingsPID);
    fits.push_back(fit);
    if (fit == WindowFit::tooNarrow) {
      // The bounds are dereferenced untested, which relies on settingsWindowFit answering
      // tooNarrow only for an entry that has them. The width may still be missing or not exact as
      // a double; if that holds for all the narrow windows, widest stays empty and the switch
      // below has a sentence for it.
      const Value* width = entry.member(platform::windowBoundsKey)->member("Width");
      const auto number = width != nullptr ? width->exactDouble() : std::nullopt;
      if (number && (!widest || *number > *widest)) {
        widest = number;
      }
    }
  }
  // Reports the window that came closest to fitting. This relies on the enumerators of WindowFit
  // rising from the worst fit to the best, so a new one must be inserted at its proper rank. An
  // empty list counts as having no Settings window.
  const auto best =
      fits.empty() ? WindowFit::notOwned : *std::max_element(fits.begin(), fits.end());
  switch (best) {
    case WindowFit::notOwned:
      return settings + " has no window on screen";
    case WindowFit::notOnLayerZero:
      return "none of the windows of " + settings + " on screen is on layer 0 (an ordinary window)";
    case WindowFit::boundsNotNumbers:
      return "the bounds of the windows of " + settings +
             " on layer 0 are missing or hold a value that is not a number";
    case WindowFit::tooNarrow:
      if (!widest) {
        return "the bounds of the windows of " + settings + " on layer 0 have no width";
      }
      return "the widest Settings window on layer 0 is " + jsonNumber(*widest) +
             " points wide; it must be wider than " + jsonNumber(minSettingsWindowWidth);
    // A window was wide enough and the check failed all the same, which leaves its other bounds to
    // blame.
    case WindowFit::fits:
      break;
  }
  return "the bounds of the first window of " + settings + " wide enough lack X, Y or Height";
}

std::string placed(const DesktopLook& look, const TickDecision& decision) {
  const Rect& w = *decision.settingsWindow;
  const platform::ProcessId settingsPID = look.settingsApplications.front().processIdentifier;
  // An empty optional compares unequal to any pid, so the parent is named whenever the first
  // Settings application is not the one in front.
  const bool settingsFront = look.frontmostApplication == settingsPID;
  return std::string(settingsFront ? "Settings" : "the parent") + " is frontmost and Settings' (" +
         pid(settingsPID) + ") window is at " + jsonNumber(w.x) + "," + jsonNumber(w.y) + ", " +
         jsonNumber(w.width) + " x " + jsonNumber(w.height) +
         ": the panel goes 8 points below it, right edges aligned, inside the visible frame";
}

}  // namespace

std::string reason(const DesktopLook& look, platform::ProcessId parentPID,
                   const TickDecision& decision) {
  // The checks after the first two found Settings running, and a placement has its window:
  // a decision taken from another look has no sentence here.
  const bool settingsFound = !look.settingsApplications.empty();
  // Compares checks by their order in TickCheck, as the display test below does too; reordering
  // the enumerators changes which sentences can appear. The helpers' unguarded front() and
  // dereference of settingsWindow depend on this return.
  if ((decision.check > TickCheck::settingsNotRunning && !settingsFound) ||
      (decision.check == TickCheck::placed && !decision.settingsWindow)) {
    return "the decision was not taken from this look";
  }
  const auto display = displayNotReached(look);
  // A parent that is gone or a lifetime that is over ends the tick whatever the display does, so
  // those two keep their own sentences.
  if (display && decision.check > TickCheck::lifetimeOver) {
    return *display;
  }
  switch (decision.check) {
    case TickCheck::parentGone:
      return "no signal can be sent to the parent (" + pid(parentPID) +
             "): it has ended, or it belongs to another user";
    case TickCheck::lifetimeOver:
      return jsonNumber(maxLifetime) + " s have passed since the start";
    case TickCheck::settingsNotRunning:
      return settingsNotRunning(look);
    case TickCheck::notFrontmost:
      return notFrontmost(look, parentPID);
    case TickCheck::noSettingsWindow:
      return noSettingsWindow(look);
    case TickCheck::notPlaceable:
      return look.screens.empty() ? "the desktop gave no screen"
                                  : "the panel's position lies beyond what an integer holds";
    case TickCheck::placed:
      return placed(look, decision);
  }
  return "";
}

}  // namespace sf::probe
