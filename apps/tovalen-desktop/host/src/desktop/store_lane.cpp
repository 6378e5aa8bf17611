#include "desktop/store_lane.h"

#include <exception>
#include <string>
#include <system_error>

namespace tovalen::desktop {

StoreLane::~StoreLane() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Answer StoreLane::failed(const char* what) const {
  return Reject{"后台任务异常终止：" + std::string(name_) + " " + what};
}

void StoreLane::post(std::function<Answer()> task, Reply reply) {
  std::unique_lock lock(mutex_);
  queue_.push_back(Job{std::move(task), std::move(reply)});
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { drain(); });
    } catch (const std::system_error& e) {
      Job job = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();
      job.reply(failed(e.what()));
      return;
    }
  }
  lock.unlock();
  wake_.notify_one();
}

void StoreLane::drain() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to answer
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Answer answer = [&]() -> Answer {
      try {
        return job.task();
      } catch (const std::exception& e) {
        return failed(e.what());
      } catch (...) {
        return failed("unknown exception");
      }
    }();
    job.task = nullptr;  // what the task held (the page's arguments) goes before the answer
    try {
      job.reply(std::move(answer));
    } catch (...) {  // the window's side of the answer failed; the next answer must still go
    }
    lock.lock();
  }
}

}  // namespace tovalen::desktop
