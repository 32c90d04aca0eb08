/*
 * Turns sorted batches into read-ahead requests. Add merges neighbouring files into spans and
 * queues them, Begun moves the window on as copies start, and the announcer thread hands spans
 * from the front to WillRead. mutex_ guards the queue, begun_ and closing_, but not added_, so
 * calls to Add must not overlap.
 */
#include "recover/read_announcer.h"

#include <algorithm>
#include <limits>

namespace vellumar {

ReadAnnouncer::ReadAnnouncer(const FsEngine& engine, const Progress& progress, Limits limits)
    : engine_(engine), progress_(progress), limits_(limits), announcer_([this] { Announce(); }) {}

ReadAnnouncer::~ReadAnnouncer() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  announcer_.join();
}

std::vector<uint64_t> ReadAnnouncer::Add(const std::vector<std::pair<uint64_t, uint64_t>>& files) {
  std::vector<uint64_t> marks;
  marks.reserve(files.size());
  std::vector<Span> spans;
  bool open = false;  // the last span may take further files
  uint64_t end = 0;   // where the bytes of its files end
  for (const auto& [start, size] : files) {
    marks.push_back(added_);
    // A file passed over here still gets a mark but leaves added_ alone, so the window measures
    // announced files only.
    if (start == 0 || size == 0 || size >= limits_.spanBytes ||
        start > std::numeric_limits<uint64_t>::max() - size) {
      continue;
    }
    // With the default limits, 100 KiB files at 1024 and 1280 KiB leave a gap of 156 KiB and share
    // a span of 356 KiB.
    const bool joins = open && start >= spans.back().from && (start <= end || start - end <= limits_.gapBytes) &&
                       start + size - spans.back().from <= limits_.spanBytes;
    if (open && !joins) {
      spans.back().length = end - spans.back().from;
      open = false;
    }
    if (!open) {
      spans.push_back({start, 0, added_});
      end = start;
      open = true;
    }
    end = std::max(end, start + size);
    added_ += size;
  }
  if (open) spans.back().length = end - spans.back().from;
  {
    const std::lock_guard lock(mutex_);
    spans_.insert(spans_.end(), spans.begin(), spans.end());
  }
  changed_.notify_all();
  return marks;
}

void ReadAnnouncer::Begun(uint64_t mark) {
  {
    const std::lock_guard lock(mutex_);
    // Workers may begin files out of order; the window never moves back.
    if (mark <= begun_) return;
    begun_ = mark;
    // Only a span now inside the window wakes the announcer.
    if (spans_.empty() || spans_.front().mark > begun_ + limits_.windowBytes) return;
  }
  changed_.notify_all();
}

void ReadAnnouncer::Announce() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return closing_ || (!spans_.empty() && spans_.front().mark <= begun_ + limits_.windowBytes);
    });
    if (closing_) return;
    const Span span = spans_.front();
    spans_.pop_front();
    // Unlocked during WillRead, so that Add and Begun need not wait for the device.
    lock.unlock();
    if (!progress_.StopRequested()) engine_.WillRead(span.from, span.length);
    lock.lock();
  }
}

}  // namespace vellumar
