// Nodes from hand-built records: the chosen name, records met twice, parking and re-homing,
// placeholders and hard links.
#include "ntfs/mft_tree.h"

#include <gtest/gtest.h>

#include "ntfs/file_record.h"
#include "ntfs_fixture.h"
#include "record_builder.h"

namespace vellumar {
namespace {

constexpr uint16_t kFileInUse = 1;
constexpr uint16_t kFolderInUse = 3;

class MftTree : public testing::Test {
 protected:
  void SetUp() override { ResetNtfsTree(volume, top); }

  void Take(std::vector<std::byte> record, uint64_t offset = 0) {
    ASSERT_TRUE(CheckFileRecord(record));
    TakeFileRecord(volume, offset, ByteView(record));
  }

  const FsNode* At(const std::string& path) const { return test::FindPath(top, path); }

  NtfsVolume volume;
  FsNode top;
};

TEST_F(MftTree, ALongNameAfterItsDosNameNamesTheFile) {
  Take(test::RecordBuilder(40, kFileInUse)
           .FileName(5, "ABC~1.TXT", 2)
           .FileName(5, "a b.txt", 1)
           .ResidentData("12345")
           .Finish());
  const FsNode* node = At("根目录/a b.txt");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->size, 5u);
  EXPECT_EQ(node->number, 40u);
  EXPECT_EQ(At("根目录")->children.size(), 1u);
}

TEST_F(MftTree, SystemRecordsAndRecordsWithoutParentGiveNoNode) {
  Take(test::RecordBuilder(5, kFolderInUse).FileName(5, ".", 3).Finish());
  Take(test::RecordBuilder(26, kFileInUse).FileName(5, "$Reparse", 3).Finish());
  Take(test::RecordBuilder(41, kFileInUse).FileName(0, "orphan", 3).Finish());
  Take(test::RecordBuilder(42, 0x10).FileName(5, "odd flags", 3).Finish());
  EXPECT_TRUE(At("根目录")->children.empty());
  EXPECT_EQ(At("根目录")->name, "根目录");
  // Every record from 27 on is indexed by where it lies, even without a node.
  EXPECT_EQ(volume.mftRecordIndex.count(41), 1u);
  EXPECT_EQ(volume.mftRecordIndex.count(26), 0u);
}

TEST_F(MftTree, ARecordMetTwiceGivesTwoNodes) {
  const auto record = test::RecordBuilder(50, kFileInUse).FileName(5, "twice.txt", 1).Finish();
  Take(record, 0x10000);
  Take(record, 0x20000);
  EXPECT_EQ(At("根目录")->children.size(), 2u);
  EXPECT_EQ(volume.recordIndex.count(50), 1u);
  EXPECT_EQ(volume.secondaryIndex.count(50), 1u);
  EXPECT_EQ(volume.mftRecordIndex.at(50), 0x10000u);
  EXPECT_EQ(volume.mftDuplicateIndex.find(50)->second, 0x20000u);
}

TEST_F(MftTree, ParkedFilesAreRehomedAndMissingParentsGetOnePlaceholder) {
  Take(test::RecordBuilder(60, kFileInUse).FileName(70, "early.txt", 1).Finish());
  Take(test::RecordBuilder(61, kFileInUse).FileName(812, "lost1.txt", 1).Finish());
  Take(test::RecordBuilder(62, kFileInUse).FileName(812, "lost2.txt", 1).Finish());
  Take(test::RecordBuilder(63, kFileInUse).FileName(5, "top.txt", 1).Finish());
  Take(test::RecordBuilder(70, kFolderInUse).FileName(5, "folder", 1).Finish());
  EXPECT_NE(At("根目录/early.txt"), nullptr);  // parked until re-homing
  RehomeParkedNodes(volume);
  EXPECT_NE(At("根目录/folder/early.txt"), nullptr);
  EXPECT_NE(At("根目录/top.txt"), nullptr);
  EXPECT_NE(At("零散目录/$$$Folder812/lost1.txt"), nullptr);
  EXPECT_NE(At("零散目录/$$$Folder812/lost2.txt"), nullptr);
  EXPECT_EQ(At("零散目录")->children.size(), 1u);
  EXPECT_EQ(At("零散目录/$$$Folder812")->NodeType(), node_type::kDeletedFolder);
  // Folders first, files after, in the root.
  EXPECT_EQ(At("根目录")->children.front().name, "folder");
}

TEST_F(MftTree, EveryLinkOfARecordIsANode) {
  Take(test::RecordBuilder(80, kFolderInUse).FileName(5, "a", 1).Finish());
  Take(test::RecordBuilder(81, kFolderInUse).FileName(5, "b", 1).Finish());
  Take(test::RecordBuilder(90, kFileInUse)
           .FileName(80, "one.txt", 0)
           .FileName(81, "LINK~1.TXT", 2)
           .FileName(81, "link.txt", 1)
           .ResidentData("xy")
           .Finish());
  ASSERT_NE(At("根目录/a/one.txt"), nullptr);
  ASSERT_NE(At("根目录/b/link.txt"), nullptr);
  EXPECT_EQ(At("根目录/b")->children.size(), 1u);
  EXPECT_EQ(At("根目录/b/link.txt")->size, 2u);
}

TEST_F(MftTree, AFileUnderAFilesNumberGoesIntoAPlaceholder) {
  Take(test::RecordBuilder(100, kFileInUse).FileName(5, "plain.txt", 1).Finish());
  Take(test::RecordBuilder(101, kFileInUse).FileName(100, "inside.txt", 1).Finish());
  Take(test::RecordBuilder(102, kFileInUse).FileName(100, "inside2.txt", 1).Finish());
  EXPECT_NE(At("零散目录/$$$Folder100/inside.txt"), nullptr);
  EXPECT_NE(At("零散目录/$$$Folder100/inside2.txt"), nullptr);
  EXPECT_EQ(At("零散目录")->children.size(), 1u);
}

}  // namespace
}  // namespace vellumar
