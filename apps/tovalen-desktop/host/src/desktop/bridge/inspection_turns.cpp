#include "desktop/bridge/inspection_turns.h"

#include "platform/limited_child.h"

namespace tovalen::desktop {

bool InspectionTurns::may_start(const Turn& turn) const {
  // A superseded inspection holds no turn: its child is being killed and its answer dropped.
  for (const Turn& other : turns_) {
    if (&other == &turn) return true;  // every earlier one of this file has gone or given up
    if (other.file_ == turn.file_ && !other.superseded()) return false;
  }
  return true;
}

bool InspectionTurns::run(const std::string& file, const std::function<void(const Turn&)>& inspect) {
  std::unique_lock lock(mutex_);
  Turn& turn = turns_.emplace_back();
  turn.file_ = file;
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
  lock.unlock();
  try {
    const tovalen::platform::ChildStopScope stop(turn.stop_);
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
