// The read-ahead of a save in disk order: tells the volume (FsEngine::WillRead) where the
// small files of the sorted batches lie, as ascending spans, on a thread of its own and at
// most a window ahead of the files whose copies have begun. The device reads the next files
// while the ones before them are copied, and neither the walk nor a worker waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/progress.h"
#include "fs/fs_engine.h"

namespace vellumar {

class ReadAnnouncer {
 public:
  // Files from spanBytes on are left to the engine's own read-ahead; files less than gapBytes
  // apart share a span (the gap is read with them) of up to spanBytes; spans are announced
  // while fewer than windowBytes of file bytes lie between the last file begun and them.
  struct Limits {
    uint64_t spanBytes = 8 << 20;
    uint64_t gapBytes = 256 << 10;
    uint64_t windowBytes = 64 << 20;
  };

  // engine and progress must outlive the announcer; nothing is announced once a stop is asked.
  ReadAnnouncer(const FsEngine& engine, const Progress& progress, Limits limits);
  ReadAnnouncer(const FsEngine& engine, const Progress& progress) : ReadAnnouncer(engine, progress, Limits{}) {}
  ~ReadAnnouncer();  // ends after the announcement in progress; the rest is dropped
  ReadAnnouncer(const ReadAnnouncer&) = delete;
  ReadAnnouncer& operator=(const ReadAnnouncer&) = delete;

  // The files of the next batch, as (volume offset, size) in the order their copies begin
  // (ascending offsets; offset 0: not located). Returns each file's mark, for Begun.
  std::vector<uint64_t> Add(const std::vector<std::pair<uint64_t, uint64_t>>& files);
  // The copy of the file with this mark begins (any thread).
  void Begun(uint64_t mark);

 private:
  struct Span {
    uint64_t from = 0;
    uint64_t length = 0;
    uint64_t mark = 0;  // file bytes of the save before the span's first file
  };

  void Announce();

  const FsEngine& engine_;
  const Progress& progress_;
  Limits limits_;
  uint64_t added_ = 0;  // file bytes of the files added so far (spans' files only)
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Span> spans_;
  uint64_t begun_ = 0;
  bool closing_ = false;
  std::thread announcer_;  // last: starts once the state above is ready
};

}  // namespace vellumar
