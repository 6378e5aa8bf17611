// A thread of its own for one store's commands: they read and write files, wait for the store's
// lock and may take most of a second on a large store, so they never run on the window's thread.
// The commands of one lane run one after another in the order in which they were posted: two
// saves land in the order the page made them, and a read posted after a save sees that save.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "desktop/call.h"

namespace tovalen::desktop {

class StoreLane {
 public:
  // `name` goes into the text of a task that fails: "后台任务异常终止：{name} …".
  explicit StoreLane(std::string_view name) : name_(name) {}
  // Runs what is still queued, then ends the thread.
  ~StoreLane();
  StoreLane(const StoreLane&) = delete;
  StoreLane& operator=(const StoreLane&) = delete;

  // Queues `task` and returns at once; its answer goes through `reply` from the lane's thread.
  // A task that throws, or a thread that cannot be started, rejects with
  // "后台任务异常终止：{description}".
  void post(std::function<Answer()> task, Reply reply);

 private:
  struct Job {
    std::function<Answer()> task;
    Reply reply;
  };
  void drain();
  Answer failed(const char* what) const;

  const std::string_view name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tovalen::desktop
