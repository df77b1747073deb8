/*
 * Scans the process's status file under /proc and returns its first VmHWM figure; a file that
 * cannot be opened yields no lines and ends in the throw.
 */
#include "testing/peak_resident.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace sf::test {

long peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      // stol skips the blanks and stops at the unit, so "VmHWM:    5120 kB" gives 5120.
      return std::stol(line.substr(6));
    }
  }
  throw std::runtime_error("no peak resident size for process " + std::to_string(pid));
}

}  // namespace sf::test
