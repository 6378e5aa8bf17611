// The window's inspections: one turn per file, and the file the user left given up.
//
// Inspections of one file take turns: each workspace's panel asks for the snapshot of the file
// it shows, so switching workspaces while a large file is read would otherwise hold the file
// and its snapshot twice at once. Inspections of different files run side by side, within a
// bound: at most `running` at once, and the sizes of the files they read together at most
// `bytes` (an inspection holds its file and a snapshot and answer that grow with it), though one
// inspection alone always runs, whatever its size. The others wait for their turn.
//
// An inspection asked for at least `settle` after another one of a different file supersedes
// it: the user has opened another file. The one superseded is given up at once, queued or
// running, whatever its format: its turn passes on, the parsing child it runs is killed
// (platform/limited_child.h), a read of its file under way is left to the system and ends at
// once for the inspection (platform/stoppable_read.h: a share whose reads stall for minutes),
// the work it does in this process stops at its next check (lib/cancellation.h), and its answer
// is dropped. It gives up its place in the bound at once too: what it still holds is let go in
// moments (the file read so far and what was built from it), or is no more than a left read's
// chunk (at most kMostLeftReads of them), or nothing (a thread blocked in opening the file).
// Only a stopped read that must wait for its read all the same, past kMostLeftReads, keeps its
// place until it comes back. Inspections asked for within `settle` of one another are panels
// shown together (the source and the produced file of a workspace): none gives up another.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "platform/pipe_io.h"

namespace tovalen::desktop {

// Panels shown together ask within milliseconds of one another; a user opens files further
// apart than this.
inline constexpr std::chrono::milliseconds kInspectionSettle{1000};

// How many inspections run at once, and the sizes of their files together: two panels shown
// together run side by side, and two large files never do (the window's process holds about one
// and a half times a text's size while it is inspected, its answer included).
struct InspectionBound {
  std::size_t running = 2;
  std::uint64_t bytes = std::uint64_t{512} << 20;
};

class InspectionTurns {
 public:
  explicit InspectionTurns(std::chrono::milliseconds settle = kInspectionSettle, InspectionBound bound = {})
      : settle_(settle), bound_(bound) {}

  // What a running inspection can ask of its turn.
  class Turn {
   public:
    bool superseded() const { return superseded_.load(); }

   private:
    friend class InspectionTurns;
    std::string file_;
    std::uint64_t bytes_ = 0;
    bool running_ = false;
    std::chrono::steady_clock::time_point asked_at_;
    std::atomic<bool> superseded_{false};
    std::atomic<bool> holding_{false};  // a stopped read that waits for its read all the same
    tovalen::platform::StopSignal stop_;
  };

  // Waits for the turn of `file` (of `bytes`, its size as far as it is known) within the bound,
  // then runs `inspect` on the calling thread, with the limited children it starts ended and its
  // own work cancelled when it is superseded. False when the inspection was superseded, before
  // it ran (it did not run then) or while it ran.
  bool run(const std::string& file, const std::function<void(const Turn&)>& inspect, std::uint64_t bytes = 0);

 private:
  bool may_start(const Turn& turn) const;  // caller holds mutex_

  std::chrono::milliseconds settle_;
  InspectionBound bound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Turn> turns_;  // in the order they were asked for
};

}  // namespace tovalen::desktop
