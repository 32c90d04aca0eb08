// Worker threads that copy the files a save walk hands them, so that one large folder is
// copied as fast as several items saved at once. The walk keeps making folders and queueing
// files; the queue is short, so that the open folder handles the queued files hold stay few.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumar {

class FileWorkers {
 public:
  explicit FileWorkers(int threads);
  ~FileWorkers();  // runs what is queued, then joins
  FileWorkers(const FileWorkers&) = delete;
  FileWorkers& operator=(const FileWorkers&) = delete;

  int threads() const { return static_cast<int>(threads_.size()); }
  // Queues task for the next free worker; blocks while the queue is full.
  void Submit(std::function<void()> task);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable work_;  // a task queued, or closing
  std::condition_variable room_;  // room in the queue
  std::deque<std::function<void()>> queue_;
  std::size_t capacity_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

// The tasks of one save walk: run on the workers (or at once on the caller's thread when
// there are none) and waited for before the walk ends.
class TaskGroup {
 public:
  explicit TaskGroup(FileWorkers* workers) : workers_(workers) {}
  ~TaskGroup() { Wait(); }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void Run(std::function<void()> task);
  void Wait();

 private:
  FileWorkers* workers_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t running_ = 0;
};

}  // namespace vellumar
