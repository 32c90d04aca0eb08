/*
 * A fixed set of threads drains one bounded first-in, first-out queue, and a separate counter lets
 * a walk wait for just its own tasks. TaskGroup::Run counts a task before handing it to Submit,
 * and the wrapper uncounts it once it has run. Tasks run with the queue mutex released, so workers
 * copy in parallel.
 */
#include "recover/file_workers.h"

#include <algorithm>
#include <utility>

namespace vellumar {

FileWorkers::FileWorkers(int threads) {
  const int count = std::max(threads, 1);
  // With 3 threads, 12 tasks may wait and a further Submit blocks; tasks already running do not
  // count.
  capacity_ = static_cast<std::size_t>(count) * 4;
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
}

FileWorkers::~FileWorkers() {
  {
    // Set under the mutex, so a worker that has just found nothing to do cannot miss the wake-up.
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void FileWorkers::Submit(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return queue_.size() < capacity_; });
  queue_.push_back(std::move(task));
  lock.unlock();
  work_.notify_one();
}

void FileWorkers::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, and nothing left
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    room_.notify_one();
    task();
    task = nullptr;  // what the task held goes before the next one starts
    lock.lock();
  }
}

void TaskGroup::Run(std::function<void()> task) {
  if (workers_ == nullptr) {
    task();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  workers_->Submit([this, task = std::move(task)]() mutable {
    task();
    // Whatever the task held is released before the count can reach zero. Notifying under the lock
    // keeps the group alive until the notification is done, since Wait's caller may destroy it
    // next.
    task = nullptr;
    std::lock_guard lock(mutex_);
    if (--running_ == 0) ended_.notify_all();
  });
}

void TaskGroup::Wait() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace vellumar
