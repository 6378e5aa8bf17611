// The window's inspections: one turn per file, and the file the user left given up.
//
// Inspections of one file take turns: each workspace's panel asks for the snapshot of the file
// it shows, so switching workspaces while a large file is read would otherwise hold the file
// and its snapshot twice at once. Inspections of different files run side by side, so that a
// slow file (a PDF whose parse takes minutes) never holds up another one.
//
// An inspection asked for at least `settle` after another one of a different file supersedes
// it: the user has opened another file. The one superseded is given up at once, queued or
// running: its turn passes on, the parsing child it runs is killed (platform/limited_child.h),
// and its answer is dropped. Inspections asked for within `settle` of one another are panels
// shown together (the source and the produced file of a workspace): none gives up another.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "platform/pipe_io.h"

namespace tovalen::desktop {

// Panels shown together ask within milliseconds of one another; a user opens files further
// apart than this.
inline constexpr std::chrono::milliseconds kInspectionSettle{1000};

class InspectionTurns {
 public:
  explicit InspectionTurns(std::chrono::milliseconds settle = kInspectionSettle) : settle_(settle) {}

  // What a running inspection can ask of its turn.
  class Turn {
   public:
    bool superseded() const { return superseded_.load(); }

   private:
    friend class InspectionTurns;
    std::string file_;
    std::chrono::steady_clock::time_point asked_at_;
    std::atomic<bool> superseded_{false};
    tovalen::platform::StopSignal stop_;
  };

  // Waits for the turn of `file`, then runs `inspect` on the calling thread, with the limited
  // children it starts ended when it is superseded. False when the inspection was superseded,
  // before it ran (it did not run then) or while it ran.
  bool run(const std::string& file, const std::function<void(const Turn&)>& inspect);

 private:
  bool may_start(const Turn& turn) const;  // caller holds mutex_

  std::chrono::milliseconds settle_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Turn> turns_;  // in the order they were asked for
};

}  // namespace tovalen::desktop
