// v5 metadata whose checksum fails: a copy of live-v5 with one byte of one structure changed
// by dd (the magic kept, so that only the CRC can tell), confirmed bad by xfs_db. `recover /`
// lists the files resting on that structure as damaged, never whole, and writes every other
// file SHA-256-equal to the manifest.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

constexpr const char* kFixture = "live-v5";

// The output of `xfs_db -r` with the commands.
std::string XfsDb(const std::string& image, const std::vector<std::string>& commands) {
  std::vector<std::string> argv{"xfs_db", "-r"};
  for (const std::string& c : commands) argv.insert(argv.end(), {"-c", c});
  argv.push_back(image);
  return RunTool(argv).out;
}

uint64_t Number(const std::string& text, const char* format) {
  unsigned long long value = 0;
  const auto at = text.find(std::string(format).substr(0, std::string(format).find('%')));
  if (at == std::string::npos || std::sscanf(text.c_str() + at, format, &value) != 1) {
    ADD_FAILURE() << "no \"" << format << "\" in " << text;
  }
  return value;
}

// Byte offset in the image of a file-system block.
uint64_t BlockByte(const std::string& image, uint64_t fsblock) {
  return Number(XfsDb(image, {"convert fsblock " + std::to_string(fsblock) + " byte"}), "(%llu)");
}

// Flips every bit of the byte at offset with dd.
void FlipByte(const std::string& image, uint64_t offset, const TempDir& dir) {
  char old = 0;
  std::ifstream(image, std::ios::binary).seekg(static_cast<std::streamoff>(offset)).get(old);
  const std::string patch = dir.File("patch");
  std::ofstream(patch, std::ios::binary).put(static_cast<char>(~old));
  const ToolResult r = RunTool({"dd", "if=" + patch, "of=" + image, "bs=1", "seek=" + std::to_string(offset),
                                "count=1", "conv=notrunc", "status=none"});
  ASSERT_EQ(r.status, 0) << r.err;
}

struct ChecksumCase {
  const char* name;
  // The byte to change, found with xfs_db on the image.
  std::function<uint64_t(const std::string& image)> where;
  std::vector<std::string> xfsDbShow;  // xfs_db commands that print the structure's CRC field
  std::string damagedBelow;            // the damaged files: every file below this folder, or the file
  bool bytesUnreadable;                // the damaged files have unreadable bytes (else untrusted whole)
};

const ChecksumCase kCases[] = {
    // The mtime of a file's inode.
    {"inode", [](const std::string& image) { return Number(XfsDb(image, {"convert inode 65667 byte"}), "(%llu)") + 40; },
     {"inode 65667", "p v3.crc"}, "/names/with space.txt", false},
    // The lsn in the header of the second leaf of a btree-mapped file: its records stay intact,
    // their logical blocks are lost.
    {"bmbt_leaf", [](const std::string& image) { return BlockByte(image, 8219) + 32; },
     {"fsblock 8219", "type bmapbtd", "p crc"}, "/btree/every-other.bin", true},
    // One byte of a name in the single-block directory /kept.
    {"dir_block", [](const std::string& image) { return BlockByte(image, 17766) + 64 + 32 + 9 + 3; },
     {"fsblock 17766", "type dir3", "p bhdr.hdr.crc"}, "/kept", false},
    // Padding past the fields of the primary superblock: the open goes through a copy.
    {"superblock", [](const std::string&) { return uint64_t{400}; }, {"sb 0", "p crc"}, "", false},
};

void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.name; }

class XfsChecksum : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(XfsChecksum, FilesOnABadChecksumAreDamagedTheRestWhole) {
  if (!HaveTool("xfs_db")) GTEST_SKIP();
  const ChecksumCase& c = GetParam();
  const Manifest m = LoadManifest(kFixture);
  TempDir dir;
  const std::string image = ImageCopy(kFixture, dir);
  EXPECT_EQ(XfsDb(image, c.xfsDbShow).find("(bad)"), std::string::npos) << "the fixture's CRC is bad already";
  FlipByte(image, c.where(image), dir);
  EXPECT_NE(XfsDb(image, c.xfsDbShow).find("(bad)"), std::string::npos) << "xfs_db finds the CRC sound";

  const fs::path out = dir.path() / "out";
  const std::string report = dir.File("report.xml");
  const ToolResult r = Vellumar(image, {}, {"recover", "/", "-o", out.string(), "--json", "--report", report});
  EXPECT_EQ(r.status, c.damagedBelow.empty() ? 0 : 1) << r.err;
  EXPECT_NE(r.err.find(c.damagedBelow.empty() ? "超级块校验和错误" : "校验和错误"), std::string::npos) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;

  std::set<std::string> damaged;
  std::size_t untrusted = 0;
  for (const auto& d : doc.at("damaged")) {
    untrusted += d.contains("damage") ? 1 : 0;
    const std::string path = d.at("path").get<std::string>().substr(out.string().size());
    EXPECT_TRUE(damaged.insert(path).second) << path << " listed twice";
    EXPECT_EQ(d.value("unreadableBytes", 0ULL) != 0, c.bytesUnreadable) << path;
    EXPECT_EQ(d.contains("damage"), !c.bytesUnreadable) << path;
  }
  const auto hashes = HashTree(out);
  std::size_t expectedDamaged = 0;
  for (const Item& item : m.entries) {
    if (item.type != "file") continue;
    const bool onDamage = !c.damagedBelow.empty() &&
                          (item.path == c.damagedBelow || item.path.starts_with(c.damagedBelow + "/"));
    if (onDamage) {
      ++expectedDamaged;
      continue;  // a changed name is written under that name
    }
    EXPECT_FALSE(damaged.contains(item.path)) << item.path << " listed damaged";
    const auto h = hashes.find(item.path);
    ASSERT_NE(h, hashes.end()) << item.path << " not written";
    EXPECT_EQ(h->second, item.sha256) << item.path;
  }
  EXPECT_EQ(damaged.size(), expectedDamaged);
  // The report names each file whose bytes are not trusted.
  const std::string xml = ReadFile(report);
  std::size_t named = 0;
  for (auto at = xml.find(" untrusted=\""); at != std::string::npos; at = xml.find(" untrusted=\"", at + 1))
    ++named;
  EXPECT_EQ(named, untrusted);
  for (const std::string& path : damaged) EXPECT_TRUE(path.starts_with(c.damagedBelow)) << path;
}

INSTANTIATE_TEST_SUITE_P(Structures, XfsChecksum, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::test::xfs
