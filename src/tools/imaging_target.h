// Where an image is written: a new image file, an image file whose copy goes on from its
// map, or a disk that the operator confirmed may be overwritten.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vellumar {

class ImageTarget {
 public:
  ImageTarget(int fd, uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  ~ImageTarget();
  ImageTarget(const ImageTarget&) = delete;
  ImageTarget& operator=(const ImageTarget&) = delete;

  // Writes all of data at a byte offset; false on any failure or short write.
  bool WriteAt(uint64_t offset, std::span<const std::byte> data);
  // Puts what was written on the medium.
  bool Sync();
  uint64_t Size() const { return size_; }  // when opened
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  uint64_t size_;
  std::string path_;
};

struct ImageTargetOpen {
  std::unique_ptr<ImageTarget> target;
  std::string error;  // why not, when target is null
};

// A new file: created exclusively, never through a symbolic link.
ImageTargetOpen CreateImageFile(const std::string& path);

// An existing regular file (not through a symbolic link) that an earlier run began.
ImageTargetOpen ReopenImageFile(const std::string& path);

// Why the disk at path may not be rewritten in place by the partition-table tools ("" when it
// may): a file system of it is mounted or another driver holds it; for an image file, the
// same of a loop device over it.
std::string RewriteRefusal(const std::string& path);

// A block device to be overwritten: refused when it is, or shares its disk with, one of
// sourceDevices (also a loop device over a source's file), when a file system of its disk is
// mounted or another driver holds it, and when it has fewer than bytesNeeded bytes. Held
// open exclusively, so that nothing mounts it while the copy runs.
ImageTargetOpen OpenTargetDisk(const std::string& path, const std::vector<std::string>& sourceDevices,
                               uint64_t bytesNeeded);

}  // namespace vellumar
