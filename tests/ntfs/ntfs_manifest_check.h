// The check of an opened NTFS fixture against its manifest: every file at its path, of its
// size and state, recovered with its original SHA-256.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fs/fs_engine.h"
#include "ntfs/ntfs_fixture.h"

namespace vellumar::test {

struct Recovered {
  std::string sha256;
  uint64_t unreadable = 0;
  bool ordered = true;
  bool ok = false;
};

inline Recovered Recover(const FsEngine& engine, const FsNode& node) {
  MemorySink sink(node.size);
  const NodeReadResult r = engine.ReadFile(node, sink);
  return {Sha256Of(sink.bytes), sink.unreadable, sink.ordered, r.ok && !r.stopped};
}

// Every manifest file at its path below start, of its size and state, with its bytes.
inline void ExpectManifestTree(const FsEngine& engine, const FsNode& start, const std::string& fixture) {
  for (const ManifestEntry& e : NtfsManifest(fixture)) {
    SCOPED_TRACE(fixture + " " + e.path);
    const FsNode* node = FindPath(start, e.path);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsFile());
    EXPECT_EQ(node->IsDeleted(), e.deleted);
    ASSERT_EQ(node->size, e.size);
    const Recovered r = Recover(engine, *node);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.ordered);
    EXPECT_EQ(r.unreadable, 0u);
    EXPECT_EQ(r.sha256, e.sha256);
  }
}

}  // namespace vellumar::test
