#include "tools/demo_parent/follower_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace sf::demo {

namespace {

[[noreturn]] void fail(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

struct Pipe {
  platform::UniqueFd read;
  platform::UniqueFd write;
};

Pipe makePipe() {
  int fds[2];
  if (::pipe(fds) != 0) {
    fail(errno, "pipe");
  }
  Pipe ends{platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
  // Close-on-exec: the child gets only the ends that posix_spawn duplicates onto 0 and 1.
  // Set after pipe() because macOS has no pipe2(); the demo spawns from one thread only, so
  // no child starts between the two calls.
  for (const platform::UniqueFd* end : {&ends.read, &ends.write}) {
    if (::fcntl(end->get(), F_SETFD, FD_CLOEXEC) != 0) {
      fail(errno, "fcntl");
    }
  }
  return ends;
}

}  // namespace

FollowerProcess::FollowerProcess(const std::string& program,
                                 const std::vector<std::string>& arguments) {
  // Writing "close" to a follower that has already gone must fail with EPIPE, not kill us.
  ::signal(SIGPIPE, SIG_IGN);

  Pipe in = makePipe();
  Pipe out = makePipe();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  // Standard error is inherited: the follower's usage message reaches the user directly.

  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : storage) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  const int spawned =
      ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    fail(spawned, program.c_str());
  }
  // Our copies of the child's ends close here (in.read, out.write); we keep the other two.
  input_ = std::move(in.write);
  output_ = std::move(out.read);
}

FollowerProcess::~FollowerProcess() {
  if (!status_) {
    close();
    output_.reset();  // a follower blocked on a full pipe must not hold us up
    wait();
  }
}

std::vector<std::string> FollowerProcess::readLines() {
  std::vector<std::string> lines;
  if (!output_) {
    return lines;
  }
  char buffer[4096];
  ssize_t count = 0;
  do {
    count = ::read(output_.get(), buffer, sizeof buffer);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    // End of output (or a broken pipe, which means the same here): the follower has ended.
    output_.reset();
    if (auto last = lines_.rest()) {
      lines.push_back(std::move(*last));
    }
    return lines;
  }
  lines_.append({buffer, static_cast<std::size_t>(count)});
  while (auto line = lines_.next()) {
    lines.push_back(std::move(*line));
  }
  return lines;
}

void FollowerProcess::close() {
  if (!input_) {
    return;
  }
  // Six bytes into an empty pipe: one write, whole. An error means the follower is gone.
  constexpr std::string_view line = "close\n";
  ssize_t written = 0;
  do {
    written = ::write(input_.get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // Closing our end as well: end of input is a second, equally valid way to say it.
  input_.reset();
}

int FollowerProcess::wait() {
  if (status_) {
    return *status_;
  }
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0) {
    if (errno != EINTR) {
      status_ = 1;
      return *status_;
    }
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return *status_;
}

}  // namespace sf::demo
