#include "testing/x_session.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace sf::test {

using namespace std::chrono_literals;

namespace {

// Openbox as the tests need it: one desktop, no animation (iconifying is immediate), no
// margins, no key or mouse bindings and no menus that could react to anything, focus given
// to new windows, and the standard theme so that frames have known decorations.
constexpr const char* openboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme>
    <name>Clearlooks</name>
    <keepBorder>yes</keepBorder>
    <animateIconify>no</animateIconify>
  </theme>
  <desktops><number>1</number><firstdesk>1</firstdesk></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse></mouse>
  <menu></menu>
</openbox_config>
)";

// What openbox's start-up command writes once openbox handles events.
constexpr const char* windowManagerReady = "openbox-ready";

enum class LoggedStreams { error, outputAndError };

// Runs the program with standard error, or both output streams, appended to the session's
// log file.
ChildProcess::Options logged(std::vector<std::string> arguments, const std::string& log,
                             LoggedStreams streams = LoggedStreams::error) {
  const char* script = streams == LoggedStreams::error ? "exec \"$@\" 2>>\"$SF_X_SESSION_LOG\""
                                                       : "exec \"$@\" >>\"$SF_X_SESSION_LOG\" 2>&1";
  arguments.insert(arguments.begin(), {"sh", "-c", script, "sh"});
  return {.arguments = std::move(arguments), .environment = {{"SF_X_SESSION_LOG", log}}};
}

}  // namespace

XSession::XSession(Options options) {
  const std::string log = directory_.path() + "/session.log";
  std::vector<std::string> server = {
      "Xvfb",
      "-noreset",
      "-nolisten",
      "tcp",
      "-displayfd",
      "1",
      "-screen",
      "0",
      std::to_string(options.width) + "x" + std::to_string(options.height) + "x24"};
  if (!options.randr) {
    server.insert(server.end(), {"-extension", "RANDR"});
  }
  server.insert(server.end(), options.serverArguments.begin(), options.serverArguments.end());
  auto serverOptions = logged(server, log);
  serverOptions.inputFile = "/dev/null";
  server_ = std::make_unique<ChildProcess>(std::move(serverOptions));
  // The server writes its display number once it accepts connections.
  const auto number = server_->readLine(15s);
  if (!number || number->empty() || number->find_first_not_of("0123456789") != std::string::npos) {
    throw std::runtime_error("Xvfb did not start:\n" + logs());
  }
  display_ = ":" + *number;
  if (options.windowManager) {
    startWindowManager();
  }
}

void XSession::startWindowManager() {
  const std::string config = directory_.path() + "/rc.xml";
  std::ofstream(config) << openboxConfig;
  // Openbox runs its start-up command after it took over the screen and took on the windows
  // that were there, just before it starts handling events. The properties it publishes say
  // less: openbox sets them before that scan, and a window mapped during the scan is left
  // unmanaged until some other event arrives. The command's line lands in the log with
  // openbox's own messages, which go to its standard output.
  auto wmOptions = logged({"openbox", "--sm-disable", "--config-file", config, "--startup",
                           "echo " + std::string(windowManagerReady)},
                          directory_.path() + "/session.log", LoggedStreams::outputAndError);
  wmOptions.environment.emplace_back("DISPLAY", display_);
  wmOptions.inputFile = "/dev/null";
  windowManager_ = std::make_unique<ChildProcess>(std::move(wmOptions));
  const auto ready = [&] {
    // The start-up command's line, whole: at the start of the log or after a line feed.
    std::string log = "\n";
    log += logs();
    std::string line = "\n";
    line += windowManagerReady;
    line += '\n';
    return log.find(line) != std::string::npos;
  };
  if (!waitUntil(ready, 15s) || !windowManager_->running()) {
    throw std::runtime_error("openbox did not start:\n" + logs());
  }
}

XSession::~XSession() {
  // The window manager first, so that it does not see its server vanish; both are asked to
  // end cleanly (the server then removes its lock file) and killed if they do not.
  for (auto* child : {windowManager_.get(), server_.get()}) {
    if (child != nullptr) {
      child->signal(SIGTERM);
      child->signal(SIGCONT);  // a test may have left it stopped
      child->wait(5s);
    }
  }
  windowManager_.reset();
  server_.reset();
  for (const int fd : heldSockets_) {
    ::close(fd);
  }
  if (!heldPath_.empty()) {
    ::unlink(heldPath_.c_str());
  }
}

ChildProcess::Options XSession::onDisplay(std::vector<std::string> arguments) const {
  return {.arguments = std::move(arguments), .environment = {{"DISPLAY", display_}}};
}

std::string XSession::run(std::vector<std::string> arguments, std::chrono::milliseconds timeout) {
  const std::string command = arguments.empty() ? "" : arguments.front();
  auto options = onDisplay(std::move(arguments));
  options.inputFile = "/dev/null";
  ChildProcess child(std::move(options));
  const auto lines = child.readLinesUntilEnd(timeout);
  const auto status = child.wait(timeout);
  if (!status || *status != exitedWith(0)) {
    throw std::runtime_error(command + " failed: " + child.standardError());
  }
  std::string output;
  for (const auto& line : lines) {
    output += line + "\n";
  }
  return output;
}

void XSession::killServer() {
  // A parallel session starting now could be given the dead server's display number, and
  // the dead server's clients would then reconnect to another test's server. A server that
  // picks its own number passes over one whose abstract socket name is bound, and the dead
  // server frees that name the moment it dies: binding it (without listening) keeps the
  // number taken, and a client trying it is refused at once. The bind is tried from the kill
  // on until it holds, so that the name is taken again within microseconds of its release.
  const std::string path = "/tmp/.X11-unix/X" + display_.substr(1);
  const auto name = [&](bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte and is gone with the process that holds it.
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    return std::pair{address, length};
  };
  const int abstractFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (abstractFd < 0) {
    throw std::runtime_error("no socket to hold " + display_ + " with");
  }
  heldSockets_.push_back(abstractFd);
  const auto abstractName = name(true);
  const auto holdAbstract = [&] {
    return ::bind(abstractFd, reinterpret_cast<const sockaddr*>(&abstractName.first),
                  abstractName.second) == 0;
  };
  server_->signal(SIGKILL);
  bool held = false;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Tried at once again while the server dies. A process it started (its keymap compiler) may
  // have inherited the listening socket and hold the name a little longer: after the server is
  // reaped the bind is tried every millisecond until the name is free.
  while (!(held = holdAbstract()) && errno == EADDRINUSE &&
         std::chrono::steady_clock::now() < deadline) {
    if (!server_->running()) {
      std::this_thread::sleep_for(1ms);
    }
  }
  const int error = errno;
  server_->wait(10s);
  if (!held) {
    throw std::runtime_error("the killed server's display " + display_ +
                             " could not be held: " + std::strerror(error));
  }
  // The dead server's socket file, replaced by one that refuses too.
  ::unlink(path.c_str());
  const int fileFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto fileName = name(false);
  if (fileFd >= 0 &&
      ::bind(fileFd, reinterpret_cast<const sockaddr*>(&fileName.first), fileName.second) == 0) {
    heldSockets_.push_back(fileFd);
    heldPath_ = path;
  } else if (fileFd >= 0) {
    ::close(fileFd);
  }
}

std::string XSession::logs() const {
  std::ifstream file(directory_.path() + "/session.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string unusedDisplay() {
  // Xvfb -displayfd takes the lowest free numbers; these are far above them.
  for (int n = 3000 + static_cast<int>(::getpid() % 1000);; ++n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
        !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
      return ":" + number;
    }
  }
}

}  // namespace sf::test
