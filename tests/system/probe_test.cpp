// settings-follower-probe on an Xvfb server managed by openbox, under a 25 px top bar, with a
// stand-in Settings window: what it prints of the desktop and of the tick.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/example_desktop.h"
#include "testing/desktop_session.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

class ProbeOnX11 : public ::testing::Test {
 protected:
  ProbeOnX11() { settings_ = d_.openSettings(frame_); }

  // The probe's output with this parent pid; it ends at once with status 0.
  std::string probe(std::int32_t parentPid) {
    ChildProcess probe(
        s_.session().onDisplay({SF_PROBE_BINARY, "--parent-pid", std::to_string(parentPid)}));
    std::string out;
    for (const auto& line : probe.readLinesUntilEnd(10s)) {
      out += line + "\n";
    }
    EXPECT_EQ(probe.wait(5s), exitedWith(0));
    EXPECT_EQ(probe.standardError(), "");
    return out;
  }

  // The line of the tick member.
  std::string tickLine(std::int32_t parentPid) {
    std::istringstream lines(probe(parentPid));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(R"(  "tick": )")) {
        return line;
      }
    }
    return "no tick line";
  }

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
                ",\"layer\":20,\"bounds\":{\"Height\":25,\"Width\":960,\"X\":0,\"Y\":0}},\n"
                "    {\"owner\":" +
                settings +
                ",\"layer\":0,\"bounds\":{\"Height\":400,\"Width\":500,\"X\":200,\"Y\":100}}\n"
                "  ],\n"
                "  \"screens\": [\n"
                "    {\"frame\":{\"x\":0,\"y\":0,\"width\":960,\"height\":600},"
                "\"visibleFrame\":{\"x\":0,\"y\":0,\"width\":960,\"height\":575}}\n"
                "  ],\n"
                "  \"tick\": {\"parentPid\":" +
                parent +
                ",\"check\":\"placed\",\"ends\":false,"
                "\"settingsWindow\":{\"x\":200,\"y\":100,\"width\":500,\"height\":400},"
                "\"line\":{\"height\":264,\"visible\":true,\"width\":368,\"x\":332,\"y\":328}}\n"
                "}\n");
}

TEST_F(ProbeOnX11, NamesTheCheckThatHidesThePanel) {
  // A process that has been reaped: its pid names no process.
  ChildProcess gone({{"true"}});
  ASSERT_EQ(gone.wait(5s), exitedWith(0));
  const std::string goneTick = R"(  "tick": {"parentPid":)" + std::to_string(gone.pid()) +
                               R"(,"check":"parent gone","ends":true,"settingsWindow":null,)"
                               R"("line":null})";
  EXPECT_EQ(tickLine(gone.pid()), goneTick);

  const std::string parent = std::to_string(::getpid());
  const auto other = s_.open({"--class", "org.example.Other", "--geometry", "300x200+600+300"});
  d_.activate(other);
  EXPECT_EQ(tickLine(::getpid()),
            R"(  "tick": {"parentPid":)" + parent +
                R"(,"check":"not frontmost","ends":false,"settingsWindow":null,)"
                R"("line":{"visible":false}})");

  settings_.end();  // killed: its windows go with its connection
  ASSERT_TRUE(waitUntil([&] { return !s_.client().viewable(settings_.window()); }));
  EXPECT_EQ(tickLine(::getpid()),
            R"(  "tick": {"parentPid":)" + parent +
                R"(,"check":"settings not running","ends":false,"settingsWindow":null,)"
                R"("line":{"visible":false}})");
}

}  // namespace
}  // namespace sf::test
