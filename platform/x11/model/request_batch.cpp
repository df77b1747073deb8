#include "platform/x11/model/request_batch.h"

#include <deque>

namespace sf::platform::x11 {

namespace {

// Batches outstanding at once: enough for the server to answer while the model takes the
// replies of one, few enough that their requests fit in the socket. libxcb waits for a socket
// that takes no more, and while it does it reads replies a few at a time as they come.
constexpr std::size_t batchesInFlight = 3;

}  // namespace

bool BatchPipeline::run(Connection& connection, int maxBatches, const Fill& fill,
                        const Take& take) {
  // The batches sent and not yet read, oldest first. While the model takes the replies of the
  // first, the server answers the next ones: a crowded desktop is read at the pace of the
  // slower of the two, not of both one after the other, and the server, finding replies it
  // has not yet handed over, writes them out together rather than one by one. The replies
  // themselves wait in the socket: in memory are those of one batch at a time.
  std::deque<Batch> sent;
  int batches = 0;
  for (;;) {
    while (sent.size() < batchesInFlight && batches < maxBatches) {
      Batch& batch = sent.emplace_back();
      fill(batch);
      if (batch.empty()) {
        sent.pop_back();
        break;
      }
      batch.marker = connection.sendMarker();
      ++batches;
    }
    if (sent.empty()) {
      return true;
    }
    if (!connection.awaitMarker(sent.front().marker)) {
      return false;
    }
    take(sent.front());
    sent.pop_front();
  }
}

bool BatchPipeline::sendAhead(Connection& connection, const Fill& fill) {
  auto batch = std::make_unique<Batch>();
  fill(*batch);
  if (batch->empty()) {
    return true;
  }
  // What did not fit is read by the next update, after this batch.
  batch->marker = connection.sendMarker();
  ahead_ = std::move(batch);
  return connection.flush();
}

bool BatchPipeline::takeAhead(Connection& connection, const Take& take) {
  const std::unique_ptr<Batch> batch = std::move(ahead_);
  if (!connection.awaitMarker(batch->marker, Connection::Gather::lookAtOnce)) {
    return false;
  }
  take(*batch);
  return true;
}

}  // namespace sf::platform::x11
