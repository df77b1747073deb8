#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/posix/write_all.h"

extern char** environ;

namespace sf::test {

using namespace std::chrono_literals;

namespace {

// Resetting to -1 makes a second call harmless; closing the same number twice could hit a
// descriptor opened in between.
void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Inherited variables that the options mention are dropped first, and those with a value are then
// added. With A set to "1" and B to nothing, the child sees A=1 once and no B.
std::vector<std::string> mergedEnvironment(const ChildProcess::Options& options) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool overridden = false;
    for (const auto& [key, value] : options.environment) {
      overridden = overridden || key == name;
    }
    if (!overridden) {
      merged.emplace_back(text);
    }
  }
  for (const auto& [key, value] : options.environment) {
    if (value) {
      merged.push_back(key + "=" + *value);
    }
  }
  return merged;
}

// A pipe whose ends are not inherited by the programs spawned later: each child gets only the
// ends duplicated onto its standard streams. pipe2(O_CLOEXEC) would do it in one call, but
// macOS has no pipe2; no other thread spawns meanwhile, so nothing leaks between the calls.
bool closeOnExecPipe(int (&fds)[2]) {
  if (::pipe(fds) != 0) {
    return false;
  }
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    // The caller's cleanup closes whatever is not negative, so closed ends must not keep their
    // numbers.
    fds[0] = fds[1] = -1;
    return false;
  }
  return true;
}

// The posix_spawn functions return the error number instead of setting errno, so the result itself
// goes to strerror.
void check(int result, const char* what) {
  if (result != 0) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(result));
  }
}

}  // namespace

ChildProcess::ChildProcess(Options options) {
  // A child that stopped reading must make write() fail, not kill the test. The child gets
  // the default action back, as from any parent that did not ask for more.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if ((!options.inputFile && !closeOnExecPipe(in)) ||
      (!options.discardOutput && (!closeOnExecPipe(out) || !closeOnExecPipe(err)))) {
    for (int fd : {in[0], in[1], out[0], out[1]}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
    throw std::runtime_error("pipe failed");
  }
  if (options.outputUnread) {
    closeFd(out[0]);  // before the child can write anything
  }
  posix_spawn_file_actions_t actions;
  check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  if (options.inputFile) {
    posix_spawn_file_actions_addopen(&actions, 0, options.inputFile->c_str(), O_RDONLY, 0);
  } else {
    // The duplicate does not inherit the close-on-exec flag, so the child keeps streams 0 to 2
    // while the original pipe ends vanish at exec.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  }
  if (options.discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  }

  posix_spawnattr_t attributes;
  check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
  // An ignored signal stays ignored across exec, so SIGPIPE has to be named here for the child to
  // get its default action.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The pointers refer to the strings in `options`, and those below to `environment`; both must
  // stay unchanged until the spawn call returns. Each array ends with a null pointer, as exec
  // requires.
  for (auto& a : options.arguments) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  auto environment = mergedEnvironment(options);
  std::vector<char*> envp;
  for (auto& e : environment) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  const int spawned =
      ::posix_spawnp(&pid_, options.program ? options.program->c_str() : argv.front(), &actions,
                     &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must give up the child's ends. While it held the writing end of the output itself,
  // reading would never come to an end.
  for (int fd : {in[0], out[1], err[1]}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  input_ = in[1];
  output_ = out[0];
  error_ = err[0];
  // The destructor does not run when a constructor throws, so the descriptors are closed by hand
  // before check() throws.
  if (spawned != 0) {
    closeFd(input_);
    closeFd(output_);
    closeFd(error_);
    check(spawned, "posix_spawnp");
  }
}

ChildProcess::~ChildProcess() {
  // With a stored status the child has been reaped and its pid may belong to another process, so
  // it is neither killed nor waited for.
  if (!status_) {
    ::kill(pid_, SIGKILL);
    int raw = 0;
    // A signal can interrupt the wait; giving up then would leave a zombie.
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
  closeFd(input_);
  closeFd(output_);
  closeFd(error_);
}

bool ChildProcess::write(std::string_view bytes) {
  return platform::writeAll(input_, bytes);
}

// With the last writing end closed, the child reads end of file once it has consumed what was
// written.
void ChildProcess::closeInput() {
  closeFd(input_);
}
void ChildProcess::closeOutput() {
  closeFd(output_);
}

// Makes one attempt to add up to 4096 bytes to the buffer. False means timeout, end or error; only
// the end or a failed read sets outputEnded_, so a later call can go on after a timeout.
bool ChildProcess::fillOutput(std::chrono::steady_clock::time_point deadline) {
  if (outputEnded_ || output_ < 0) {
    return false;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  pollfd fd{output_, POLLIN, 0};
  // A negative timeout would make poll wait forever, so a deadline already passed counts as 0 and
  // just looks once.
  const int ready = ::poll(&fd, 1, static_cast<int>(std::max<long>(left.count(), 0)));
  if (ready <= 0) {
    return false;
  }
  char buffer[4096];
  const ssize_t count = ::read(output_, buffer, sizeof buffer);
  if (count <= 0) {
    outputEnded_ = true;
    return false;
  }
  outputBuffer_.append(buffer, static_cast<std::size_t>(count));
  return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The buffer is searched before the deadline matters, so lines already read are returned even
    // after a timeout or the end. One read may bring several lines; the rest waits here for the
    // next call.
    const auto feed = outputBuffer_.find('\n');
    if (feed != std::string::npos) {
      std::string line = outputBuffer_.substr(0, feed);
      outputBuffer_.erase(0, feed + 1);
      return line;
    }
    if (!fillOutput(deadline)) {
      return std::nullopt;
    }
  }
}

std::vector<std::string> ChildProcess::readLinesUntilEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> lines;
  while (std::chrono::steady_clock::now() < deadline) {
    auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
    if (!line) {
      break;
    }
    lines.push_back(std::move(*line));
  }
  // A last line without a line feed is kept as it stands, so that tests see it.
  if (outputEnded_ && !outputBuffer_.empty()) {
    // After a timeout the unfinished line stays in the buffer instead, because its remainder may
    // still arrive.
    lines.push_back(std::move(outputBuffer_));
    outputBuffer_.clear();
  }
  return lines;
}

// Stops at the end of the pipe or after 100 ms without data, so a silent descendant holding the
// writing end cannot block it. What is read is consumed: a second call returns only later text.
std::string ChildProcess::standardError() {
  std::string text;
  if (error_ < 0) {
    return text;
  }
  for (;;) {
    pollfd fd{error_, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) {
      break;
    }
    char buffer[4096];
    const ssize_t count = ::read(error_, buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

// Looks before it checks the deadline, so a timeout of 0 still notices a child that has ended. The
// status is stored because a child can be reaped only once; later calls return it at once.
std::optional<ExitStatus> ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int raw = 0;
    const pid_t done = ::wait4(pid_, &raw, WNOHANG, &usage_);
    if (done == pid_) {
      // exit(3) gives {true, 3, 0}, and death by SIGKILL gives {false, 0, 9}.
      status_ = WIFEXITED(raw) ? ExitStatus{true, WEXITSTATUS(raw), 0}
                               : ExitStatus{false, 0, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
      break;
    }
    if (done < 0 && errno != EINTR) {
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  return status_;
}

// Not a pure query: if the child has ended, this reaps it and fills the status and usage.
bool ChildProcess::running() {
  return !wait(0ms).has_value();
}

void ChildProcess::signal(int number) {
  if (!status_) {
    ::kill(pid_, number);
  }
}

bool readUntil(ChildProcess& process, const std::string& wanted, std::vector<std::string>& lines,
               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // One deadline covers all lines, so a child that keeps printing other lines cannot prolong the
    // wait. The lines read so far stay in `lines` on failure.
    if (left <= 0ms) {
      return false;
    }
    const auto line = process.readLine(left);
    if (!line) {
      return false;
    }
    lines.push_back(*line);
    if (*line == wanted) {
      return true;
    }
  }
}

TemporaryDirectory::TemporaryDirectory() {
  // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds the
  // real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "sf-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // Taking an error code keeps a failed removal from throwing out of the destructor, which would
  // end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace sf::test
