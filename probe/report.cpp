/*
 * Assembles the probe's JSON report by joining strings, with one helper for each top-level member
 * that needs more than a single value. Text from outside goes through jsonString or jsonValue,
 * which do the escaping, while the punctuation and indentation are written here by hand. Lists put
 * one compact object on each line so that the report stays readable. The tick member comes last
 * and repeats the decision together with the sentence from reason().
 */
#include "probe/report.h"

#include <vector>

#include "follower/event.h"
#include "probe/json_text.h"
#include "probe/reason.h"

namespace sf::probe {

namespace {

// A member's value, or null.
std::string member(const Value& entry, std::string_view key) {
  // A missing key and a key holding null both print as null.
  const Value* value = entry.member(key);
  return value ? jsonValue(*value) : "null";
}

std::string window(const Value& entry) {
  // An entry of an unexpected kind is printed as it is, so the report shows what made the tick
  // reject the list.
  if (!entry.dictionary()) {
    return jsonValue(entry);
  }
  std::string out = R"({"owner":)" + member(entry, platform::windowOwnerPidKey) + R"(,"layer":)" +
                    member(entry, platform::windowLayerKey) + R"(,"bounds":)" +
                    member(entry, platform::windowBoundsKey);
  // Only where the desktop names classes.
  if (entry.member(platform::windowClassKey) != nullptr) {
    // Tested by the key's presence, so a window without a class prints "class":null where the
    // desktop names classes.
    out += R"(,"class":)" + member(entry, platform::windowClassKey);
  }
  return out + "}";
}

// Items one per line under a member, or "[]" when there are none.
std::string list(const std::vector<std::string>& items) {
  if (items.empty()) {
    return "[]";
  }
  std::string out = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    // JSON allows no comma after the last item. The four spaces here and the two before the
    // closing bracket match the indentation report() gives its members.
    out += "    " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
  }
  return out + "  ]";
}

std::string applications(const std::vector<platform::RunningApplication>& apps) {
  std::vector<std::string> items;
  for (const auto& app : apps) {
    items.push_back(R"({"pid":)" + std::to_string(app.processIdentifier) + R"(,"terminated":)" +
                    (app.isTerminated ? "true" : "false") + "}");
  }
  return list(items);
}

std::string windows(const Value& windowList) {
  const auto* entries = windowList.array();
  // Without a list the value itself is printed, so a desktop that gave no answer shows null and
  // one without windows shows [].
  if (!entries) {
    return jsonValue(windowList);
  }
  std::vector<std::string> items;
  for (const Value& entry : *entries) {
    items.push_back(window(entry));
  }
  return list(items);
}

std::string screens(const std::vector<platform::Screen>& screenList) {
  std::vector<std::string> items;
  for (const auto& screen : screenList) {
    items.push_back(R"({"frame":)" + jsonRect(screen.frame) + R"(,"visibleFrame":)" +
                    jsonRect(screen.visibleFrame) + "}");
  }
  return list(items);
}

std::string display(const std::optional<platform::DisplayStatus>& status) {
  if (!status) {
    return "null";
  }
  std::string out = R"({"name":)" + (status->name ? jsonString(*status->name) : "null") +
                    R"(,"reached":)" + (status->unreachable ? "false" : "true");
  // The problem member appears only beside "reached":false.
  if (status->unreachable) {
    out += R"(,"problem":)" + jsonString(*status->unreachable);
  }
  return out + "}";
}

std::string tick(const DesktopLook& look, platform::ProcessId parentPID,
                 const TickDecision& decision) {
  // eventText is inserted without quoting, so it must return a complete JSON value; passing it
  // through jsonString would turn the event into a string. The check's name and the reason are
  // plain text and do need the quoting.
  return R"({"parentPid":)" + std::to_string(parentPID) + R"(,"check":)" +
         jsonString(tickCheckName(decision.check)) + R"(,"reason":)" +
         jsonString(reason(look, parentPID, decision)) + R"(,"ends":)" +
         (decision.terminate ? "true" : "false") + R"(,"settingsWindow":)" +
         (decision.settingsWindow ? jsonRect(*decision.settingsWindow) : "null") + R"(,"line":)" +
         (decision.event ? eventText(*decision.event) : "null") + "}";
}

}  // namespace

std::string report(std::string_view version, const DesktopLook& look, platform::ProcessId parentPID,
                   const TickDecision& decision) {
  const auto& frontmost = look.frontmostApplication;
  std::string out = "{\n";
  out += "  \"version\": " + jsonString(version) + ",\n";
  out += "  \"display\": " + display(look.display) + ",\n";
  out += "  \"settingsApplications\": " + applications(look.settingsApplications) + ",\n";
  out += "  \"frontmostApplication\": " + (frontmost ? std::to_string(*frontmost) : "null") + ",\n";
  out += "  \"windows\": " + windows(look.windowList) + ",\n";
  out += "  \"screens\": " + screens(look.screens) + ",\n";
  // The last member takes no comma; one added after it must move the comma here.
  out += "  \"tick\": " + tick(look, parentPID, decision) + "\n";
  return out + "}\n";
}

}  // namespace sf::probe
