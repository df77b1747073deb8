#pragma once

// The three things this library does that POSIX leaves to each system, named by what the
// system offers. Everything else in the library is plain POSIX.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

// A pipe's writing end can be told to fail with EPIPE instead of raising SIGPIPE (macOS);
// elsewhere the signal is blocked around the write and taken back.
#if defined(F_SETNOSIGPIPE)
#define SF_CLIENT_NOSIGPIPE_DESCRIPTOR 1
#else
#define SF_CLIENT_NOSIGPIPE_DESCRIPTOR 0
#endif

// posix_spawn can leave out every descriptor not named in its file actions: with a flag
// (macOS), or with an action that closes all from a number on (glibc 2.34 and later).
#if defined(POSIX_SPAWN_CLOEXEC_DEFAULT)
#define SF_CLIENT_SPAWN_CLOEXEC_DEFAULT 1
#define SF_CLIENT_SPAWN_CLOSEFROM 0
#elif defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 34)
#define SF_CLIENT_SPAWN_CLOEXEC_DEFAULT 0
#define SF_CLIENT_SPAWN_CLOSEFROM 1
#endif
#endif
#if !defined(SF_CLIENT_SPAWN_CLOSEFROM)
#error \
    "The helper is started with posix_spawn leaving out every other descriptor, which needs POSIX_SPAWN_CLOEXEC_DEFAULT or posix_spawn_file_actions_addclosefrom_np (glibc 2.34)"
#endif

// A pipe can be made close-on-exec in the call that makes it (Linux), so that no child
// started meanwhile by another thread inherits it; elsewhere FD_CLOEXEC is set right after.
#if defined(__linux__)
#define SF_CLIENT_PIPE2 1
#else
#define SF_CLIENT_PIPE2 0
#endif
