#include "client/src/helper_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "client/src/posix_variant.h"

extern char** environ;

namespace settings_follower::detail {

namespace {

using sf::platform::UniqueFd;

[[noreturn]] void fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// A descriptor numbered 3 or more: in a process whose standard streams are closed, a new pipe
// may take their numbers, and the child's would then be overwritten by one another.
UniqueFd aboveStandardStreams(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) {
    return fd;
  }
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!moved) {
    fail(errno, "fcntl");
  }
  return moved;
}

Pipe closeOnExecPipe() {
  int fds[2];
#if SF_CLIENT_PIPE2
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    fail(errno, "pipe2");
  }
  Pipe ends{UniqueFd(fds[0]), UniqueFd(fds[1])};
#else
  if (::pipe(fds) != 0) {
    fail(errno, "pipe");
  }
  Pipe ends{UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (const UniqueFd* end : {&ends.read, &ends.write}) {
    if (::fcntl(end->get(), F_SETFD, FD_CLOEXEC) != 0) {
      fail(errno, "fcntl");
    }
  }
#endif
  return {aboveStandardStreams(std::move(ends.read)), aboveStandardStreams(std::move(ends.write))};
}

void setFlag(int fd, int flag) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | flag) != 0) {
    fail(errno, "fcntl");
  }
}

// The file actions and attributes of one spawn, released whatever happens.
class SpawnSetUp {
 public:
  SpawnSetUp() {
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
      fail(error, "posix_spawn_file_actions_init");
    }
    if (const int error = posix_spawnattr_init(&attributes); error != 0) {
      posix_spawn_file_actions_destroy(&actions);
      fail(error, "posix_spawnattr_init");
    }
  }
  ~SpawnSetUp() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetUp(const SpawnSetUp&) = delete;
  SpawnSetUp& operator=(const SpawnSetUp&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

void check(int error, const char* what) {
  if (error != 0) {
    fail(error, what);
  }
}

}  // namespace

SpawnedHelper spawnHelper(const std::vector<std::string>& arguments, int errorFd) {
  Pipe in = closeOnExecPipe();
  Pipe out = closeOnExecPipe();
  setFlag(out.read.get(), O_NONBLOCK);
#if SF_CLIENT_NOSIGPIPE_DESCRIPTOR
  if (::fcntl(in.write.get(), F_SETNOSIGPIPE, 1) != 0) {
    fail(errno, "fcntl");
  }
#endif

  SpawnSetUp setUp;
  // Standard error first, while descriptors 0 and 1 are still this process's own.
  if (errorFd < 0) {
    check(posix_spawn_file_actions_addopen(&setUp.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0),
          "posix_spawn_file_actions_addopen");
  } else if (errorFd != STDERR_FILENO) {
    check(posix_spawn_file_actions_adddup2(&setUp.actions, errorFd, STDERR_FILENO),
          "posix_spawn_file_actions_adddup2");
  } else {
#if SF_CLIENT_SPAWN_CLOEXEC_DEFAULT
    // Named, or the flag below would close it too.
    check(posix_spawn_file_actions_addinherit_np(&setUp.actions, STDERR_FILENO),
          "posix_spawn_file_actions_addinherit_np");
#endif
  }
  check(posix_spawn_file_actions_adddup2(&setUp.actions, in.read.get(), STDIN_FILENO),
        "posix_spawn_file_actions_adddup2");
  check(posix_spawn_file_actions_adddup2(&setUp.actions, out.write.get(), STDOUT_FILENO),
        "posix_spawn_file_actions_adddup2");
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#if SF_CLIENT_SPAWN_CLOEXEC_DEFAULT
  // Only the descriptors the file actions name reach the child.
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
#if SF_CLIENT_SPAWN_CLOSEFROM
  check(posix_spawn_file_actions_addclosefrom_np(&setUp.actions, STDERR_FILENO + 1),
        "posix_spawn_file_actions_addclosefrom_np");
#endif
  check(posix_spawnattr_setflags(&setUp.attributes, flags), "posix_spawnattr_setflags");
  sigset_t none;
  sigemptyset(&none);
  check(posix_spawnattr_setsigmask(&setUp.attributes, &none), "posix_spawnattr_setsigmask");
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    sigaddset(&defaults, signal);
  }
  check(posix_spawnattr_setsigdefault(&setUp.attributes, &defaults),
        "posix_spawnattr_setsigdefault");

  std::vector<std::string> storage = arguments;
  std::vector<char*> argv;
  for (auto& argument : storage) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  SpawnedHelper helper;
  const int spawned = ::posix_spawn(&helper.pid, argv.front(), &setUp.actions, &setUp.attributes,
                                    argv.data(), environ);
  if (spawned != 0) {
    fail(spawned, arguments.front());
  }
  // The child's ends close here with `in` and `out`; this process keeps the other two.
  helper.input = std::move(in.write);
  helper.output = std::move(out.read);
  return helper;
}

}  // namespace settings_follower::detail
