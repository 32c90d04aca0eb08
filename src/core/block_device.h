// Sources of sectors: image files, Linux block devices and in-memory images behind one
// interface. Reads are positional and thread-safe; nothing keeps a shared file position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vellumar {

class BlockDevice {
 public:
  virtual ~BlockDevice() = default;

  // Reads up to out.size() bytes at a byte offset. Returns the count placed in out: short at
  // the end of the device, 0 beyond it, -1 on an I/O error (bytes read before it are kept).
  virtual int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const = 0;
  virtual uint64_t Size() const = 0;
  virtual const std::string& Path() const = 0;
  // Tells the device that the length bytes at offset will be read soon, so that it can fetch
  // them now (nothing is reported). It may take as long as reading them.
  virtual void WillRead(uint64_t /*offset*/, uint64_t /*length*/) const {}
};

struct OpenResult {
  std::unique_ptr<BlockDevice> device;
  std::string error;  // the system's text when device is null
};

// Opens an image file or a block device read-only. Sizes come from fstat for files and
// BLKGETSIZE64 for block devices.
OpenResult OpenReadOnly(const std::string& path);

// A device opened for writing: only for the explicit write tools, after the operator
// confirmed the write.
class WritableDevice : public BlockDevice {
 public:
  // Writes all of data at a byte offset; false on any failure or short write.
  virtual bool WriteAt(uint64_t offset, std::span<const std::byte> data) = 0;
};

struct OpenWritableResult {
  std::unique_ptr<WritableDevice> device;
  std::string error;
};
OpenWritableResult OpenForWriting(const std::string& path);

// An image held in memory (fuzz targets, hand-built test images).
class MemoryDevice : public BlockDevice {
 public:
  explicit MemoryDevice(std::vector<std::byte> bytes, std::string path = "memory");
  int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const override;
  uint64_t Size() const override { return bytes_.size(); }
  const std::string& Path() const override { return path_; }

 private:
  std::vector<std::byte> bytes_;
  std::string path_;
};

// Reads exactly out.size() bytes or as many as the device holds; the rest of out is zeroed.
// Returns the count actually read (never negative).
uint64_t ReadFully(const BlockDevice& device, uint64_t offset, std::span<std::byte> out);

// Convenience: a zero-filled buffer of length bytes read at offset.
std::vector<std::byte> ReadBytes(const BlockDevice& device, uint64_t offset, std::size_t length);

}  // namespace vellumar
