// Reads a whole image through OpenImage, as the engines read it, and prints the seconds it
// took: image_read IMAGE [THREADS] [CHUNK_KIB]. The threads take the chunks in turn, as the
// recovery workers do.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/aligned_buffer.h"
#include "core/image_device.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: image_read IMAGE [THREADS] [CHUNK_KIB]\n");
    return 2;
  }
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  const uint64_t chunk = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1024) * 1024;
  const vellumar::ImageOpenResult opened = vellumar::OpenImage(argv[1]);
  if (!opened.device || threads < 1 || chunk == 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], opened.device ? "bad arguments" : opened.error.c_str());
    return 1;
  }
  const vellumar::BlockDevice& device = *opened.device;
  std::atomic<uint64_t> next{0};
  std::atomic<bool> failed{false};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      vellumar::AlignedBuffer buf(chunk);  // as the scans read, and as cat does
      for (uint64_t at; (at = next.fetch_add(chunk)) < device.Size();)
        if (device.ReadAt(at, buf.Span()) < 0) failed = true;
    });
  }
  for (auto& w : workers) w.join();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (failed) {
    std::fprintf(stderr, "%s: read errors\n", argv[1]);
    return 1;
  }
  std::printf("%.3f\n", took.count());
  return 0;
}
