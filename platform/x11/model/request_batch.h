#pragma once

// Internal to the desktop model: requests sent in batches, each ended by a marker, and the
// pipeline that keeps a few batches outstanding so that the server answers the next ones while
// the replies of the first are taken.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/properties/property_table.h"

namespace sf::platform::x11 {

// The most windows whose placements are asked for in one batch (and of a first read's slices,
// the most clients taken at once): the first read of a crowded desktop holds the replies of one
// batch at a time, not of every window.
inline constexpr std::size_t windowsPerBatch = 128;
// The most client properties asked for in one batch.
inline constexpr std::size_t propertyReadsPerBatch = 512;

// The requests of one batch, with what each reply is for.
struct Batch {
  struct RootRead {
    RootProperty property;
    xcb_get_property_cookie_t cookie;
    bool tail;  // the end of a long list
  };
  struct PlacementRead {
    xcb_window_t window;
    std::uint32_t sequence;  // what the placement is dated by
    xcb_get_geometry_cookie_t geometry;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_query_tree_cookie_t tree;
  };
  // Twelve bytes, the type it is read as known by the property: three batches of them are
  // outstanding at once.
  struct PropertyRead {
    xcb_window_t window;
    xcb_get_property_cookie_t cookie;
    ClientProperty property;
    bool fullLength;
  };

  std::vector<RootRead> root;
  std::optional<MonitorsRequest> monitors;
  std::optional<xcb_get_geometry_cookie_t> rootGeometry;
  std::vector<PlacementRead> placements;
  std::vector<PropertyRead> properties;
  std::uint32_t marker = 0;  // the answer after the batch's replies

  bool empty() const {
    return root.empty() && !monitors && !rootGeometry && placements.empty() && properties.empty();
  }
};

class BatchPipeline {
 public:
  // Adds requests to a batch; leaves it empty when nothing is left to ask.
  using Fill = std::function<void(Batch&)>;
  using Take = std::function<void(Batch&)>;

  // Sends batches while fill() gives requests, at most `batchesInFlight` outstanding and
  // `maxBatches` in all, and takes the replies of each in order. False when the connection
  // broke or a batch timed out.
  bool run(Connection& connection, int maxBatches, const Fill& fill, const Take& take);

  // One batch sent without waiting, left for a later update to take: a read whose replies the
  // server has long written when they are taken costs no wait of its own.
  bool sendAhead(Connection& connection, const Fill& fill);
  bool hasAhead() const { return ahead_ != nullptr; }
  // Takes the replies of the batch sent ahead. Before any event is read: libxcb, asked for
  // events, would wait for the rest of a reply that had come in part.
  bool takeAhead(Connection& connection, const Take& take);

 private:
  std::unique_ptr<Batch> ahead_;
};

}  // namespace sf::platform::x11
