// The FAT fixtures of tests/fixtures/fat (made by mkfs.vfat, mformat and mtools) unpacked
// into a test folder, opened by the FAT engine, with their manifest of ground truth.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/block_device.h"
#include "core/messages.h"
#include "core/volume_view.h"
#include "fat/fat_engine.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

inline std::filesystem::path FatFixtureDir() {
  return std::filesystem::path(VELLUMAR_SOURCE_DIR) / "tests/fixtures/fat";
}

// One file of the manifest: where it stands in the volume and what it holds.
struct FatManifestFile {
  std::string path;
  std::string state;  // live, fragmented, deleted, overwritten
  std::string content;
  uint64_t size = 0;
  std::string sha256;
};

inline std::vector<FatManifestFile> FatManifest() {
  std::ifstream in(FatFixtureDir() / "fat-manifest.json");
  const nlohmann::json j = nlohmann::json::parse(in);
  std::vector<FatManifestFile> files;
  for (const auto& f : j["files"]) {
    files.push_back({f["path"], f["state"], f["content"], f["size"], f["sha256"]});
  }
  return files;
}

struct FatImage {
  std::string path;
  std::unique_ptr<BlockDevice> device;
  std::unique_ptr<VolumeView> view;
  NullMessages messages;
  std::unique_ptr<fat::FatEngine> engine;
};

// Unpacks NAME.img.xz into dir and opens it as a volume of the given kind; engine null
// when xz is missing.
inline std::unique_ptr<FatImage> OpenFatFixture(const TempDir& dir, const std::string& name, FsKind kind,
                                                fat::FatEngineOptions options = {}) {
  auto image = std::make_unique<FatImage>();
  const std::string packed = dir.File(name + ".img.xz");
  std::filesystem::copy_file(FatFixtureDir() / (name + ".img.xz"), packed,
                             std::filesystem::copy_options::overwrite_existing);
  if (RunTool({"xz", "-d", "-f", packed}).status != 0) return image;
  image->path = dir.File(name + ".img");
  auto opened = OpenReadOnly(image->path);
  image->device = std::move(opened.device);
  if (!image->device) return image;
  image->view = OpenRangeView(*image->device, 0, image->device->Size());
  image->engine = std::make_unique<fat::FatEngine>(kind, *image->view, image->messages, std::move(options));
  return image;
}

// Collects a file's bytes and the ranges reported unreadable.
class StringSink : public ByteSink {
 public:
  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size());
    std::memcpy(bytes.data() + offset, data.data(), data.size());
    return true;
  }
  void Unreadable(uint64_t offset, uint64_t length) override {
    unreadable += length;
    if (bytes.size() < offset + length) bytes.resize(offset + length);
  }
  std::string bytes;
  uint64_t unreadable = 0;
};

inline std::string Sha256Of(const std::string& bytes) { return RunTool({"sha256sum"}, bytes).out.substr(0, 64); }

// Every node below node by its path ("/根目录/docs/a.bin").
inline void CollectPaths(const FsNode& node, const std::string& path, std::multimap<std::string, const FsNode*>& out) {
  for (const FsNode& child : node.children) {
    const std::string childPath = path + "/" + child.name.str();
    out.emplace(childPath, &child);
    CollectPaths(child, childPath, out);
  }
}

inline std::multimap<std::string, const FsNode*> PathsOf(const FsNode& root) {
  std::multimap<std::string, const FsNode*> paths;
  CollectPaths(root, "", paths);
  return paths;
}

// The node at a path, or null.
inline const FsNode* NodeAt(const FsNode& root, const std::string& path) {
  const auto paths = PathsOf(root);
  const auto it = paths.find(path);
  return it == paths.end() ? nullptr : it->second;
}

inline StringSink ReadNode(const FsEngine& engine, const FsNode& node) {
  StringSink sink;
  engine.ReadFile(node, sink);
  return sink;
}

}  // namespace vellumar::test
