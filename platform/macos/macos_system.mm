#include "platform/macos/macos_system.h"

#import <Foundation/Foundation.h>

namespace sf::platform {

bool MacSystem::fileExists(const std::string& path) {
  // No file-system path holds a NUL byte; the conversion below would stop at it.
  if (path.find('\0') != std::string::npos) {
    return false;
  }
  @autoreleasepool {
    NSFileManager* files = [NSFileManager defaultManager];
    NSString* name = [files stringWithFileSystemRepresentation:path.c_str() length:path.size()];
    return name != nil && [files fileExistsAtPath:name];
  }
}

// Standard output is written with write(2) on descriptor 1, not with NSFileHandle: writeData:
// raises an Objective-C exception when the parent has closed its end of the pipe, and an
// exception nobody catches ends the process with a crash. write(2), with SIGPIPE ignored,
// returns an error that the caller acts upon (the follower then terminates normally).
// Each line goes out in one call, repeated only for what a short write left over.
bool MacSystem::writeStandardOutput(std::string_view bytes) {
  return posix_.writeStandardOutput(bytes);
}

void MacSystem::writeStandardError(std::string_view bytes) {
  posix_.writeStandardError(bytes);
}

void MacSystem::silenceStandardError() {
  posix_.silenceStandardError();
}

std::optional<std::string> MacSystem::readStandardInputLine() {
  return posix_.readStandardInputLine();
}

bool MacSystem::canSignal(ProcessId pid) {
  return posix_.canSignal(pid);
}

ProcessId MacSystem::parentProcessId() {
  return posix_.parentProcessId();
}

double MacSystem::now() {
  // clock_gettime(CLOCK_MONOTONIC): on macOS it counts the time the machine slept, and no
  // change of the wall clock moves it.
  return posix_.now();
}

void MacSystem::exitNow(int status) {
  posix_.exitNow(status);
}

}  // namespace sf::platform
