// What an engine delivers for the nodes of its tree, collected in memory: the engine's reader
// tested without the save walk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "fs/fs_engine.h"
#include "support/node_tree.h"

namespace vellumar::test {

// One node as delivered: a file's bytes (holes and unreadable ranges as zeros, cut to the
// node's size) or a link's target.
struct DeliveredNode {
  std::string bytes;
  NodeReadResult result;        // ok false with reason when the engine refused the node
  uint64_t deliveredBytes = 0;  // bytes handed to Write (holes are not)
};

class StringSink : public ByteSink {
 public:
  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size());
    std::memcpy(bytes.data() + offset, data.data(), data.size());
    delivered += data.size();
    return true;
  }
  void Unreadable(uint64_t offset, uint64_t length) override { unreadable[offset] = length; }

  std::string bytes;
  uint64_t delivered = 0;
  std::map<uint64_t, uint64_t> unreadable;  // offset → length, as reported
};

inline DeliveredNode Deliver(const FsEngine& engine, const FsNode& node) {
  DeliveredNode out;
  if (node.IsSymlink()) {
    const auto target = engine.ReadLinkTarget(node, &out.result.reason);
    out.result.ok = target.has_value();
    if (target) out.bytes = *target;
    return out;
  }
  StringSink sink;
  out.result = engine.ReadFile(node, sink);
  out.bytes = std::move(sink.bytes);
  if (out.result.ok) out.bytes.resize(node.size);
  out.deliveredBytes = sink.delivered;
  return out;
}

// Every file and link below root, by its path as TreePaths gives it.
inline std::map<std::string, DeliveredNode> DeliverTree(const FsEngine& engine, const FsNode& root) {
  std::map<std::string, DeliveredNode> out;
  for (const auto& [path, node] : TreePaths(root)) {
    if (node->IsFile()) out.emplace(path, Deliver(engine, *node));
  }
  return out;
}

}  // namespace vellumar::test
