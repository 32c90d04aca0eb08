// The mkntfs volumes filled through ntfs-3g (tests/fixtures/ntfs): images held in memory,
// their manifests, and the recovery of a node's bytes into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "fs/fs_node.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

struct ManifestEntry {
  bool deleted = false;
  std::string sha256;
  uint64_t size = 0;
  std::string path;  // from the volume's root, without the leading "/"
};

inline const char* const kNtfsFixtures[] = {"ntfs-1k", "ntfs-4k", "ntfs-4ks"};

inline std::string NtfsFixturePath(const std::string& name, const char* suffix) {
  return std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/ntfs/" + name + suffix;
}

// The image bytes of fixture name, unpacked once per process.
inline const std::vector<std::byte>& NtfsImage(const std::string& name) {
  static std::map<std::string, std::vector<std::byte>> images;
  auto it = images.find(name);
  if (it == images.end()) {
    const ToolResult r = RunTool({"xz", "-dc", NtfsFixturePath(name, ".img.xz")});
    const auto* p = reinterpret_cast<const std::byte*>(r.out.data());
    it = images.emplace(name, std::vector<std::byte>(p, p + r.out.size())).first;
  }
  return it->second;
}

inline std::vector<ManifestEntry> NtfsManifest(const std::string& name) {
  std::vector<ManifestEntry> out;
  std::istringstream in(ReadFile(NtfsFixturePath(name, ".manifest")));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ManifestEntry e;
    std::string state, size;
    std::getline(fields, state, '\t');
    std::getline(fields, e.sha256, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, e.path);
    e.deleted = state == "deleted";
    e.size = std::stoull(size);
    e.path = e.path.substr(1);
    out.push_back(e);
  }
  return out;
}

// A volume view over image bytes held by the caller.
struct MemoryVolume {
  explicit MemoryVolume(std::vector<std::byte> bytes)
      : device(std::move(bytes)), view(OpenRangeView(device, 0, device.Size())) {}
  MemoryDevice device;
  std::unique_ptr<VolumeView> view;
};

// The node at a "/"-separated path below start, or nullptr.
inline const FsNode* FindPath(const FsNode& start, const std::string& path) {
  const FsNode* at = &start;
  std::size_t from = 0;
  while (at != nullptr && from <= path.size()) {
    const std::size_t slash = path.find('/', from);
    const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const FsNode* next = nullptr;
    for (const FsNode& c : at->children) {
      if (c.name == part) {
        next = &c;
        break;
      }
    }
    at = next;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return at;
}

// Collects a node's bytes; holes and unreadable ranges stay zero.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(uint64_t size) : bytes(size) {}
  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    if (offset < lastEnd || offset + data.size() > bytes.size()) ordered = false;
    if (offset + data.size() <= bytes.size()) std::copy(data.begin(), data.end(), bytes.begin() + offset);
    lastEnd = offset + data.size();
    return true;
  }
  void Unreadable(uint64_t offset, uint64_t length) override {
    unreadable += length;
    if (offset < lastEnd) ordered = false;
    lastEnd = offset + length;
  }
  std::vector<std::byte> bytes;
  uint64_t unreadable = 0;
  uint64_t lastEnd = 0;
  bool ordered = true;  // every delivery in increasing offset order, inside the file
};

// SHA-256 of bytes, as sha256sum prints it.
inline std::string Sha256Of(std::span<const std::byte> bytes) {
  TempDir dir;
  const std::string path = dir.File("bytes");
  MakeSparseFile(path, 0);
  WriteAt(path, 0, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return Sha256(path);
}

}  // namespace vellumar::test
