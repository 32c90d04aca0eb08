// Times the save of one path of a bare volume image with the volume already open, as the
// benchmarks compare it with dd and cat: save_bench IMAGE PATH DEST [JOBS] [disk|tree] [cold].
// cold: the image is dropped from the page cache after the open, so that the save reads it
// from the disk. Prints the seconds of the save; exits 1 when anything was not written whole.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "browse/node_path.h"
#include "core/image_device.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "fs/probe_table.h"
#include "recover/file_workers.h"
#include "recover/save_node.h"

int main(int argc, char** argv) {
  using namespace vellumar;
  if (argc < 4) {
    std::fprintf(stderr, "usage: save_bench IMAGE PATH DEST [JOBS] [disk|tree] [cold]\n");
    return 2;
  }
  const int jobs = argc > 4 ? std::atoi(argv[4]) : 1;
  const ReadOrder order = argc > 5 && std::string(argv[5]) == "tree" ? ReadOrder::kTree : ReadOrder::kDisk;
  const bool cold = argc > 6 && std::string(argv[6]) == "cold";
  const ImageOpenResult opened = OpenImage(argv[1]);
  if (!opened.device) {
    std::fprintf(stderr, "%s: %s\n", argv[1], opened.error.c_str());
    return 1;
  }
  const auto view = OpenRangeView(*opened.device, 0, opened.device->Size());
  NullMessages messages;
  NullProgress progress;
  const auto engine = MakeEngine(Recognise(*view).kind, *view, messages);
  if (!engine || !engine->Build(ScanKind::kOpen, progress)) {
    std::fprintf(stderr, "%s: no volume could be opened\n", argv[1]);
    return 1;
  }
  const FsNode* node = FindNodePath(engine->Root(), argv[2]);
  if (node == nullptr) {
    std::fprintf(stderr, "%s: no such path\n", argv[2]);
    return 1;
  }
  if (cold) {
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
      std::fprintf(stderr, "%s: cannot drop it from the page cache\n", argv[1]);
      return 1;
    }
    ::close(fd);
  }
  std::optional<FileWorkers> workers;
  if (jobs > 1) workers.emplace(jobs);
  const auto start = std::chrono::steady_clock::now();
  const bool whole = SaveNode(*engine, *node, argv[3], progress, 0, nullptr, nullptr, nullptr,
                              workers ? &*workers : nullptr, nullptr, nullptr, SaveRules{true, false, order});
  workers.reset();  // the last files are written
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", took.count());
  return whole ? 0 : 1;
}
