/*
 * Holds the applications last recorded for one bundle identifier and gives them out only while the
 * server is late. A late failure keeps the record, any other failure erases it, and an answer ends
 * the lateness but leaves the record for the next one.
 */
#include "platform/x11/server_standing.h"

#include "platform/x11/applications.h"

namespace sf::platform::x11 {

void ServerStanding::answered() {
  late_ = false;
}

void ServerStanding::failed(Connection::Health why) {
  if (why == Connection::Health::late) {
    late_ = true;
    return;
  }
  // Gone: nothing it said stands, not even after it comes back and is late again.
  late_ = false;
  bundleIdentifier_.clear();
  applications_.clear();
}

void ServerStanding::remember(std::string_view bundleIdentifier,
                              const std::vector<RunningApplication>& applications) {
  bundleIdentifier_ = bundleIdentifier;
  applications_ = applications;
}

std::vector<RunningApplication> ServerStanding::runningApplications(
    std::string_view bundleIdentifier, ProcessCheck& processes) const {
  if (!late_ || bundleIdentifier != bundleIdentifier_) {
    return {};
  }
  // A copy is checked, so ends found here are not stored in the record.
  std::vector<RunningApplication> applications = applications_;
  for (auto& application : applications) {
    application.isTerminated =
        application.isTerminated || processEnded(application.processIdentifier, processes);
  }
  return applications;
}

}  // namespace sf::platform::x11
