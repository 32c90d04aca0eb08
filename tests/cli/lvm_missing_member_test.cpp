// Recovery from an LVM2 logical volume whose second physical volume is absent: the LVM2
// fixture's volume xfs (12 extents on lvm-a, 4 on lvm-b) made to carry an XFS filled by
// mkfs.xfs, its bytes laid where lvm2 put the extents. xfs_db says where each file lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "cli/cli_run.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kOnFirstMember = 12 * kMiB;  // the volume's bytes on lvm-a

TEST(LvmMissingMember, FilesOnTheAbsentVolumeAreListedDamagedTheOthersExact) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP() << "xfsprogs missing";
  TempDir dir;
  std::mt19937 gen(5);
  std::vector<TreeItem> items;
  for (int i = 0; i < 14; ++i) {
    std::string bytes(700000 + 1000 * i, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    items.push_back({"f" + std::to_string(i), 'f', bytes});
  }
  const std::string fs = MakeXfsImage(dir, "lv", items, {}, 16 * kMiB);
  const std::string volume = ReadFile(fs);
  ASSERT_EQ(volume.size(), 16 * kMiB);
  const std::vector<std::string> images = LvmFixtureImages(dir);
  // Extents 3-14 of lvm-a (from sector 2048), 3-6 of lvm-b (its PV at sector 2048 of the
  // image, extents from sector 128 of the PV).
  WriteAt(images[0], 2048 * 512 + 3 * kMiB, volume.substr(0, kOnFirstMember));
  WriteAt(images[1], (2048 + 128) * 512 + 3 * kMiB, volume.substr(kOnFirstMember));

  // Each file's bytes that lie on lvm-b, by xfs_db's map of the volume; the expected
  // recovery: the file with those bytes zero.
  const ToolResult listed = RunVellumar({"-i", fs, "ls", "/", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::map<std::string, uint64_t> missing;
  std::map<std::string, std::string> expected;
  const nlohmann::json listing = nlohmann::json::parse(listed.out);
  for (const auto& e : listing["entries"]) {
    const std::string name = e["name"];
    const auto item = std::find_if(items.begin(), items.end(), [&](const TreeItem& i) { return i.path == name; });
    ASSERT_NE(item, items.end()) << name;
    std::string bytes = item->bytes;
    for (const XfsDbExtent& x : XfsDbExtents(fs, e["number"].get<uint64_t>())) {
      const uint64_t fileAt = x.logicalBlock * 4096;
      for (uint64_t at = 0; at < x.bytes && fileAt + at < bytes.size(); ++at) {
        if (x.byteOffset + at >= kOnFirstMember) {
          bytes[fileAt + at] = '\0';
          ++missing[name];
        }
      }
    }
    expected[name] = bytes;
  }
  ASSERT_EQ(expected.size(), items.size()) << listed.out;
  ASSERT_FALSE(missing.empty()) << "no file reaches the second member";
  ASSERT_LT(missing.size(), items.size()) << "no file lies on the first member alone";

  // With every member the volume is whole.
  TempDir whole;
  const ToolResult all = RunVellumar({"-i", images[0], "-i", images[1], "-i", images[2], "--vol", "xfs", "recover", "/",
                                      "-o", whole.path().string()});
  EXPECT_EQ(all.status, 0) << all.err;
  for (const TreeItem& item : items) EXPECT_TRUE(ReadFile(whole.File(item.path)) == item.bytes) << item.path;

  TempDir out;
  const ToolResult r =
      RunVellumar({"-i", images[0], "-i", images[2], "--vol", "xfs", "recover", "/", "-o", out.path().string(), "--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out << r.err;
  EXPECT_EQ(doc["failed"], nlohmann::json::array()) << r.out;
  std::map<std::string, uint64_t> damaged;
  for (const auto& d : doc["damaged"]) {
    damaged[d["path"].get<std::string>().substr(out.path().string().size() + 1)] = d["unreadableBytes"];
  }
  EXPECT_EQ(damaged, missing);
  for (const auto& [name, bytes] : expected) EXPECT_TRUE(ReadFile(out.File(name)) == bytes) << name;
  EXPECT_EQ(doc["files"], items.size());
}

}  // namespace
}  // namespace vellumar::test
