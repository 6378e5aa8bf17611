#include "desktop/bridge/inspection_turns.h"

#include "lib/cancellation.h"
#include "platform/limited_child.h"
#include "platform/stoppable_read.h"

namespace tovalen::desktop {

bool InspectionTurns::may_start(const Turn& turn) const {
  // A superseded inspection holds no turn of its file and no place in the bound: its child is
  // being killed, a read of its file under way is left, its work stops at its next check and its
  // answer is dropped. Only a stopped read that has to wait for its read all the same (too many
  // left already) still holds its place, and with it the file it has read so far.
  std::size_t running = 0;
  std::uint64_t bytes = 0;
  bool earlier_of_file = false;
  bool seen = false;
  for (const Turn& other : turns_) {
    if (&other == &turn) {
      seen = true;
      continue;
    }
    if (other.running_ && (!other.superseded() || other.holding_.load())) {
      ++running;
      bytes += other.bytes_;
    }
    if (!seen && other.file_ == turn.file_ && !other.superseded()) earlier_of_file = true;
  }
  if (earlier_of_file) return false;
  if (running == 0) return true;  // one alone runs whatever its size
  return running < bound_.running && turn.bytes_ <= bound_.bytes && bytes <= bound_.bytes - turn.bytes_;
}

bool InspectionTurns::run(const std::string& file, const std::function<void(const Turn&)>& inspect,
                          std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  Turn& turn = turns_.emplace_back();
  turn.file_ = file;
  turn.bytes_ = bytes;
  turn.asked_at_ = std::chrono::steady_clock::now();
  for (Turn& other : turns_) {
    if (&other == &turn || other.file_ == file || other.superseded()) continue;
    if (turn.asked_at_ - other.asked_at_ < settle_) continue;
    other.superseded_ = true;
    other.stop_.raise();
  }
  changed_.notify_all();
  changed_.wait(lock, [&] { return turn.superseded() || may_start(turn); });

  const auto leave = [&] {
    const bool current = !turn.superseded();
    turns_.remove_if([&](const Turn& t) { return &t == &turn; });
    changed_.notify_all();
    return current;
  };
  if (turn.superseded()) return leave();
  turn.running_ = true;
  lock.unlock();
  try {
    const tovalen::platform::ChildStopScope stop(turn.stop_);
    const tovalen::platform::ReadStopScope reads(turn.stop_, &turn.holding_);
    const tovalen::CancelScope cancel(turn.superseded_);
    inspect(turn);
  } catch (...) {
    lock.lock();
    leave();
    throw;
  }
  lock.lock();
  return leave();
}

}  // namespace tovalen::desktop
