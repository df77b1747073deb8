// settings-follower-probe on an Xvfb server managed by openbox, under a 25 px top bar, with a
// stand-in Settings window: what it prints of the desktop and of the tick, and the cause it
// names for each way a desktop keeps the panel hidden. Also without a display to reach.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/example_desktop.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

// The probe's output with this parent pid, run with these options; it ends at once with status
// 0 and writes nothing on standard error.
std::string probe(ChildProcess::Options options, std::int32_t parentPid) {
  options.arguments = {SF_PROBE_BINARY, "--parent-pid", std::to_string(parentPid)};
  ChildProcess probe(std::move(options));
  std::string out;
  for (const auto& line : probe.readLinesUntilEnd(10s)) {
    out += line + "\n";
  }
  EXPECT_EQ(probe.wait(5s), exitedWith(0));
  EXPECT_EQ(probe.standardError(), "");
  return out;
}

// The line of one member of the probe's output.
std::string memberLine(const std::string& out, const std::string& member) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  \"" + member + "\": ")) {
      return line;
    }
  }
  return "no " + member + " line";
}

class ProbeOnX11 : public ::testing::Test {
 protected:
  ProbeOnX11() { settings_ = d_.openSettings(frame_); }

  std::string probe(std::int32_t parentPid) {
    return test::probe(s_.session().onDisplay({}), parentPid);
  }

  std::string tickLine(std::int32_t parentPid) { return memberLine(probe(parentPid), "tick"); }

  ExampleDesktop d_;
  DesktopSession& s_ = d_.session();
  AppWindows settings_;
  const Rect frame_{200, 100, 500, 400};
};

TEST_F(ProbeOnX11, PrintsTheDesktopAndThePlacement) {
  const std::string settings = std::to_string(settings_.pid());
  const std::string parent = std::to_string(::getpid());
  // Window bounds from the screen's top-left corner; screens from its bottom-left corner, the
  // top bar taking the top 25 px of the visible frame.
  EXPECT_EQ(probe(::getpid()),
            "{\n"
            "  \"version\": \"" SF_VERSION
            "\",\n"
            "  \"display\": {\"name\":\"" +
                s_.session().display() +
                "\",\"reached\":true},\n"
                "  \"settingsApplications\": [\n"
                "    {\"pid\":" +
                settings +
                ",\"terminated\":false}\n"
                "  ],\n"
                "  \"frontmostApplication\": " +
                settings +
                ",\n"
                "  \"windows\": [\n"
                "    {\"owner\":" +
                std::to_string(d_.topBar().pid()) +
                ",\"layer\":20,\"bounds\":{\"Height\":25,\"Width\":960,\"X\":0,\"Y\":0},"
                "\"class\":\"org.example.TopBar\"},\n"
                "    {\"owner\":" +
                settings +
                ",\"layer\":0,\"bounds\":{\"Height\":400,\"Width\":500,\"X\":200,\"Y\":100},"
                "\"class\":\"com.apple.systempreferences\"}\n"
                "  ],\n"
                "  \"screens\": [\n"
                "    {\"frame\":{\"x\":0,\"y\":0,\"width\":960,\"height\":600},"
                "\"visibleFrame\":{\"x\":0,\"y\":0,\"width\":960,\"height\":575}}\n"
                "  ],\n"
                "  \"tick\": {\"parentPid\":" +
                parent +
                ",\"check\":\"placed\",\"reason\":\"Settings is frontmost and Settings' (pid " +
                settings +
                ") window is at 200,100, 500 x 400: the panel goes 8 points below it, right edges "
                "aligned, inside the visible frame\",\"ends\":false,"
                "\"settingsWindow\":{\"x\":200,\"y\":100,\"width\":500,\"height\":400},"
                "\"line\":{\"height\":264,\"visible\":true,\"width\":368,\"x\":332,\"y\":328}}\n"
                "}\n");
}

// The start of a tick line, up to its reason; what follows is the same for every hidden look.
std::string hiddenTick(std::int32_t parentPid, const std::string& check,
                       const std::string& reason) {
  return R"(  "tick": {"parentPid":)" + std::to_string(parentPid) + R"(,"check":")" + check +
         R"(","reason":")" + reason +
         R"(","ends":false,"settingsWindow":null,"line":{"visible":false}})";
}

TEST_F(ProbeOnX11, NamesTheCheckThatHidesThePanel) {
  // A process that has been reaped: its pid names no process.
  ChildProcess gone({{"true"}});
  ASSERT_EQ(gone.wait(5s), exitedWith(0));
  const std::string goneTick =
      R"(  "tick": {"parentPid":)" + std::to_string(gone.pid()) +
      R"(,"check":"parent gone","reason":"no signal can be sent to the parent (pid )" +
      std::to_string(gone.pid()) +
      R"(): it has ended, or it belongs to another user","ends":true,"settingsWindow":null,)"
      R"("line":null})";
  EXPECT_EQ(tickLine(gone.pid()), goneTick);

  const std::string settings = std::to_string(settings_.pid());
  const auto other = s_.open({"--class", "org.example.Other", "--geometry", "300x200+600+300"});
  d_.activate(other);
  EXPECT_EQ(tickLine(::getpid()),
            hiddenTick(::getpid(), "not frontmost",
                       "the frontmost application is pid " + std::to_string(other.pid()) +
                           "; it must be Settings (pid " + settings + ") or the parent (pid " +
                           std::to_string(::getpid()) + ")"));

  settings_.end();  // killed: its windows go with its connection
  ASSERT_TRUE(waitUntil([&] { return !s_.client().viewable(settings_.window()); }));
  EXPECT_EQ(tickLine(::getpid()),
            hiddenTick(::getpid(), "settings not running",
                       "no window's class is com.apple.systempreferences; classes seen: "
                       "org.example.TopBar, org.example.Other"));
}

// Settings' window 8 points too narrow to be its main window.
TEST_F(ProbeOnX11, NamesTheWidthOfANarrowSettingsWindow) {
  d_.moveTo(settings_, {200, 100, 292, 400});
  EXPECT_EQ(tickLine(::getpid()),
            hiddenTick(::getpid(), "no settings window",
                       "the widest Settings window on layer 0 is 292 points wide; it must be "
                       "wider than 300"));
}

// A window whose class is one letter short of Settings' bundle identifier. The classes are
// named front to back, the top bar's first (a dock stays above).
TEST_F(ProbeOnX11, ListsTheClassesSeenWhenNoneIsSettings) {
  settings_.end();
  ASSERT_TRUE(waitUntil([&] { return !s_.client().viewable(settings_.window()); }));
  const auto nearly =
      s_.open({"--class", "com.apple.systempreference", "--geometry", "500x400+200+100"});
  d_.activate(nearly);
  const std::string out = probe(::getpid());
  EXPECT_EQ(memberLine(out, "tick"),
            hiddenTick(::getpid(), "settings not running",
                       "no window's class is com.apple.systempreferences; classes seen: "
                       "org.example.TopBar, com.apple.systempreference"));
  EXPECT_NE(out.find(R"("class":"com.apple.systempreference"})"), std::string::npos) << out;
}

// A second Settings process in front: the first one listed is the one that counts.
TEST_F(ProbeOnX11, NamesTheSettingsThatCountsWhenTwoRun) {
  const auto second = d_.openSettings({300, 150, 500, 400});
  EXPECT_EQ(tickLine(::getpid()),
            hiddenTick(::getpid(), "not frontmost",
                       "2 Settings applications run; the first listed (pid " +
                           std::to_string(settings_.pid()) + ") is not frontmost, pid " +
                           std::to_string(second.pid()) + " is"));
}

// Without a display to reach the probe says so, where the desktop alone would look like one
// without Settings. No X server listens on display 65000: private servers take the lowest
// free numbers.
TEST(ProbeWithoutDisplay, SaysWhyTheDisplayCannotBeReached) {
  const std::string nobody =
      "no X server answers there (nothing listens, or it refused or closed the connection)";
  const std::string garbled =
      "that is no display name (host:number or :number, then .screen if needed)";
  const struct {
    std::optional<std::string> display;
    std::string displayLine;
    std::string reason;
  } cases[] = {
      {":65000", R"(  "display": {"name":":65000","reached":false,"problem":")" + nobody + R"("},)",
       "the display :65000 cannot be reached: " + nobody},
      {"garbage",
       R"(  "display": {"name":"garbage","reached":false,"problem":")" + garbled + R"("},)",
       "the display garbage cannot be reached: " + garbled},
      {std::nullopt,
       R"(  "display": {"name":null,"reached":false,"problem":")" + garbled + R"("},)",
       "DISPLAY is not set, so there is no display to reach"},
      {"", R"(  "display": {"name":null,"reached":false,"problem":")" + garbled + R"("},)",
       "DISPLAY is not set, so there is no display to reach"},
  };
  for (const auto& c : cases) {
    const std::string out = probe({.environment = {{"DISPLAY", c.display}}}, ::getpid());
    const std::string name = c.display ? *c.display : "unset";
    EXPECT_EQ(memberLine(out, "display"), c.displayLine) << name;
    EXPECT_EQ(memberLine(out, "windows"), R"(  "windows": null,)") << name;
    EXPECT_EQ(memberLine(out, "tick"), hiddenTick(::getpid(), "settings not running", c.reason))
        << name;
  }
}

// --version alone prints the build's version; any other command line it does not take
// prints the usage message.
TEST(ProbeCommandLine, PrintsTheVersionOrTheUsage) {
  const std::string usage = "usage: settings-follower-probe [--parent-pid <pid> | --version]\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> output;
    std::string error;
  } cases[] = {
      {{"--version"}, 0, {SF_VERSION}, ""},
      {{"--version", "--parent-pid", "1"}, 2, {}, usage},
      {{"--parent-pid", "1", "--version"}, 2, {}, usage},
      {{"--parent-pid", "12x"}, 2, {}, usage},
      {{"--parent-pid"}, 2, {}, usage},
      {{"--verbose"}, 2, {}, usage},
      {{"--parent-pid", "1", "extra"}, 2, {}, usage},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {SF_PROBE_BINARY};
    std::string name;
    for (const auto& argument : c.arguments) {
      arguments.push_back(argument);
      name += argument + " ";
    }
    ChildProcess probe({.arguments = arguments, .environment = {{"DISPLAY", std::nullopt}}});
    EXPECT_EQ(probe.readLinesUntilEnd(10s), c.output) << name;
    EXPECT_EQ(probe.wait(5s), exitedWith(c.status)) << name;
    EXPECT_EQ(probe.standardError(), c.error) << name;
  }
}

}  // namespace
}  // namespace sf::test
