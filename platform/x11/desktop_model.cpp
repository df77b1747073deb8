#include "platform/x11/desktop_model.h"

#include <xcb/randr.h>

#include "platform/x11/connection.h"
#include "platform/x11/model/event_handlers.h"
#include "platform/x11/model/first_read.h"
#include "platform/x11/model/model_reads.h"
#include "platform/x11/model/model_state.h"
#include "platform/x11/model/request_batch.h"
#include "platform/x11/model/safety_net.h"
#include "platform/x11/model/window_membership.h"

// How the model stays right and cheap. Every window is selected for the events that change
// what is kept of it in the same batch that reads it, so no change between the read and the
// selection is lost; each event then makes the model read again only what it changed (a
// property), or changes the model by itself (model/event_handlers.h). An update with nothing
// new sends no request and waits for nothing. Reads go in batches, a few outstanding at once
// (model/request_batch.h); a crowded desktop's first read answers about the followed
// application first (model/first_read.h); a safety net reads the essentials again now and then
// (model/safety_net.h); model/window_membership.h says which windows are kept.

namespace sf::platform::x11 {

namespace {

constexpr std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE |
                                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// Batches one update may run: enough for two full reads of the longest lists, a bound on an
// update that a server keeps busy.
constexpr int maxBatchesPerUpdate = 2 * static_cast<int>(maxListedWindows / windowsPerBatch) + 64;

void selectRoot(const ModelState& model) {
  xcb_connection_t* c = model.connection->get();
  const xcb_window_t root = model.connection->root();
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
  if (model.randrFirstEvent) {
    xcb_randr_select_input(c, root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  }
}

}  // namespace

struct DesktopModel::Parts {
  ModelState model;
  BatchPipeline batches;
  FirstReadPlan firstRead;
  SafetyNet safetyNet;
  EventDrain events;
  std::chrono::steady_clock::time_point lastUpdate;
  bool firstReadDone = false;

  // Counts the first read as done once nothing it put off is left.
  void noteFirstReadDone() {
    if (!firstReadDone && !firstRead.looking() && !firstRead.pending()) {
      firstReadDone = true;
      markX11FirstReadDone(std::chrono::steady_clock::now());
    }
  }

  // Where the clients the lists newly name wait.
  WindowQueue& newClients() { return firstRead.looking() ? firstRead.looks() : model.toRead; }

  // Everything stale, in one batch as far as it takes.
  void addRequests(Batch& batch) {
    addRootReads(model, batch);
    addWindowReads(model, batch);
    firstRead.addLooks(model, batch);
    addPropertyRereads(model, batch);
  }

  void takeReplies(Batch& batch) { x11::takeReplies(model, batch, newClients()); }

  // The next batch of a run, with what comes before it: clients that came to matter to the
  // followed application, windows no longer needed, and deferred clients while a slice lasts.
  void fill(Batch& batch, std::optional<std::chrono::steady_clock::time_point> deferredUntil) {
    if (model.followedChanged && !firstRead.looking()) {
      firstRead.readFollowedNow(model);
    }
    if (model.structureChanged) {
      collectUnused(model);
    }
    if (deferredUntil && model.toRead.empty() &&
        std::chrono::steady_clock::now() < *deferredUntil) {
      firstRead.takeDeferred(model);
    }
    addRequests(batch);
  }
};

DesktopModel::DesktopModel() : parts_(std::make_unique<Parts>()) {}
DesktopModel::~DesktopModel() = default;

bool DesktopModel::start(Connection& connection, std::chrono::steady_clock::time_point now,
                         FirstRead first) {
  parts_->model.starting = true;
  const bool read = startReading(connection, now, first);
  parts_->model.starting = false;
  if (read) {
    parts_->noteFirstReadDone();
  }
  return read;
}

bool DesktopModel::startReading(Connection& connection, std::chrono::steady_clock::time_point now,
                                FirstRead first) {
  ModelState& m = parts_->model;
  FirstReadPlan& plan = parts_->firstRead;
  m.connection = &connection;
  m.properties = PropertyTable(connection.atoms());
  m.randrFirstEvent = connection.randrFirstEvent();
  m.markRootStale(ReadReason::firstRead);
  parts_->safetyNet.start(now);
  parts_->lastUpdate = now;
  if (first == FirstRead::whole) {
    // Selected before anything is read, in the same batch: a change after the selection
    // comes as an event, one before it is in the replies.
    selectRoot(m);
    return runBatches();
  }
  // The root is read unselected first, to see how crowded the desktop is: its selection costs
  // the server a pass over every window there is.
  const auto begun = std::chrono::steady_clock::now();
  plan.startLooking();
  Batch root;
  parts_->addRequests(root);
  if (!connection.roundTrip()) {
    return false;
  }
  parts_->takeReplies(root);
  if (plan.looksWaiting() <= crowdedDesktop) {
    // Read whole in less than a tick: the root selected, then read again with every window.
    plan.stopLooking();
    m.toRead.takeAll(plan.looks());
    selectRoot(m);
    m.markRootStale(ReadReason::firstRead);
    return runBatches();
  }
  if (!runBatches()) {
    return false;
  }
  // Every client's class and pid is known: those that matter are read whole before the first
  // answer, the others deferred.
  plan.stopLooking();
  plan.readFollowedNow(m);
  if (!runBatches()) {
    return false;
  }
  // Selected now, and not waited for: the server goes over the windows while the first answer
  // is given.
  selectRoot(m);
  plan.rootSelected(now, std::chrono::steady_clock::now() - begun);
  return connection.flush();
}

bool DesktopModel::update(std::chrono::steady_clock::time_point now) {
  ModelState& m = parts_->model;
  if (m.connection == nullptr || !m.connection->usable()) {
    return false;
  }
  if (parts_->batches.hasAhead() && !parts_->batches.takeAhead(*m.connection, [this](Batch& batch) {
        parts_->takeReplies(batch);
      })) {
    return false;
  }
  const bool ticking = now - parts_->lastUpdate <= tickingUpdates;
  parts_->lastUpdate = now;
  parts_->events.drain(m);
  // A server that went away shows as the end of the connection while its events are read.
  if (!m.connection->usable()) {
    return false;
  }
  const bool nothingElse = !pending() && !parts_->firstRead.pending();
  if (parts_->safetyNet.cast(m, now) && nothingElse && ticking) {
    return parts_->batches.sendAhead(*m.connection,
                                     [this](Batch& batch) { parts_->addRequests(batch); });
  }
  if (!runBatches(parts_->firstRead.sliceDue(m, now))) {
    return false;
  }
  parts_->noteFirstReadDone();
  return true;
}

bool DesktopModel::firstReadDone() const {
  return parts_->firstReadDone;
}

bool DesktopModel::runBatches(std::optional<std::chrono::steady_clock::time_point> deferredUntil) {
  ModelState& m = parts_->model;
  if (!pending() && !(deferredUntil && parts_->firstRead.deferredLeft())) {
    return true;  // the usual update: nothing to read, nothing to send
  }
  const bool answered = parts_->batches.run(
      *m.connection, maxBatchesPerUpdate,
      [this, deferredUntil](Batch& batch) { parts_->fill(batch, deferredUntil); },
      [this](Batch& batch) { parts_->takeReplies(batch); });
  if (!answered) {
    return false;
  }
  if (m.structureChanged) {
    collectUnused(m);
  }
  // Requests without replies (windows no longer followed) go out without a wait.
  if (m.unflushed) {
    m.unflushed = false;
    return m.connection->flush();
  }
  return true;
}

bool DesktopModel::pending() const {
  const ModelState& m = parts_->model;
  return m.structureChanged || m.unflushed || m.monitorsStale || m.rootSizeStale ||
         m.followedChanged || !m.toRead.empty() || !m.toReread.empty() ||
         parts_->firstRead.looksLeft() || m.rootPropertyStale();
}

void DesktopModel::follow(std::string_view className) {
  ModelState& m = parts_->model;
  if (m.followed == className) {
    return;
  }
  m.followed = className;
  m.followedChanged = true;
  m.followedWindows.clear();
  for (const auto& [id, w] : m.windows) {
    if (m.isFollowed(id)) {
      m.followedWindows.push_back(id);
    }
  }
}

const std::vector<xcb_window_t>& DesktopModel::clientList() const {
  return parts_->model.clientList.windows;
}

const std::vector<xcb_window_t>& DesktopModel::stackingList() const {
  return parts_->model.stackingList.windows;
}

bool DesktopModel::clientListCut() const {
  return parts_->model.clientList.cut;
}

std::optional<xcb_window_t> DesktopModel::activeWindow() const {
  return parts_->model.activeWindow;
}

std::optional<std::uint32_t> DesktopModel::currentDesktop() const {
  return parts_->model.currentDesktop;
}

const std::vector<std::uint32_t>& DesktopModel::workAreas() const {
  return parts_->model.workAreas;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> DesktopModel::rootSize() const {
  return parts_->model.rootSize;
}

const std::vector<Rect>& DesktopModel::monitors() const {
  return parts_->model.monitors;
}

const ClientWindow* DesktopModel::client(xcb_window_t window) const {
  const ModelState& m = parts_->model;
  const TrackedWindow* w = m.find(window);
  return w != nullptr && w->isClient() && w->placementKnown ? &m.state(*w).properties : nullptr;
}

std::optional<RootGeometry> DesktopModel::rootGeometry(xcb_window_t window) const {
  const ModelState& m = parts_->model;
  const TrackedWindow* client = m.find(window);
  if (client == nullptr || !client->isClient()) {
    return std::nullopt;
  }
  RootGeometry g{
      0, 0, client->placement.width, client->placement.height, client->placement.border, true};
  const bool whole = walkOut(m, window, [&g](xcb_window_t, const TrackedWindow& w) {
    if (!w.placementKnown) {
      return false;
    }
    // The window's inner corner: its outer corner from its parent's inner corner, plus the
    // border.
    g.x += std::int64_t{w.placement.x} + w.placement.border;
    g.y += std::int64_t{w.placement.y} + w.placement.border;
    g.viewable = g.viewable && w.placement.mapped;
    return true;
  });
  return whole ? std::optional<RootGeometry>(g) : std::nullopt;
}

void DesktopModel::forEachWindowAround(xcb_window_t window,
                                       const std::function<void(xcb_window_t)>& visit) const {
  walkOut(parts_->model, window, [&visit](xcb_window_t at, const TrackedWindow& w) {
    visit(at);
    return w.placementKnown;
  });
}

const ModelChanges& DesktopModel::changes() const {
  return parts_->model.changes;
}

}  // namespace sf::platform::x11
