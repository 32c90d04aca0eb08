// User attributes in every form of attribute fork the kernel writes on a v5 volume: short form,
// one leaf, a node over leaves, remote values ("XARM" blocks, up to the 64 KiB maximum), a
// fork fragmented until its map is a btree, and a folder's; recovered by `vellumar recover`
// into an XFS that takes them, compared with getfattr; then with attribute blocks broken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "cli/xfs_fixture.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test::xfs {
namespace {

using AttributeMap = std::map<std::string, std::map<std::string, std::string>>;

// Fills an XFS volume with attributes of each fork form, recovers it into a second mounted XFS and
// compares the two trees. GetfattrDump records the attributes and HashTree the contents while the
// source is mounted; after that the image file is read directly, by xfs_db and by the recovery. A
// second round flips bytes in a copy, at offsets found through AttributeBlocks, and expects damage
// in just the two files concerned, with everything else equal to the same records.
std::string Unhex(const std::string& hex) {
  std::string out;
  // Starts at 2 to pass over the "0x" prefix: "0x626c" gives "bl", and a bare "0x" gives an empty
  // string.
  for (std::size_t i = 2; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// path below dir ("/a") → user attribute → value, as getfattr dumps them.
AttributeMap GetfattrDump(const fs::path& dir) {
  // The pattern keeps only the user namespace, so the trusted and security attributes that Fill
  // sets never enter the map. Absolute names are needed because the prefix of dir is cut off by
  // length below.
  const ToolResult r =
      RunTool({"getfattr", "-R", "-d", "-m", "^user\\.", "-e", "hex", "--absolute-names", dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  AttributeMap out;
  std::istringstream lines(r.out);
  std::string file;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("# file: ")) {
      // 8 is the length of "# file: ". For dir "/tmp/mnt", "# file: /tmp/mnt/leaf" becomes
      // "/leaf", and dir itself becomes an empty key.
      file = line.substr(8 + dir.string().size());
    } else if (line.starts_with("user.")) {
      const auto eq = line.find('=');
      // "user.color=0x626c7565" has '=' at 10, which gives "color" and "blue". A line without '='
      // is an attribute with an empty value.
      out[file][line.substr(5, eq == std::string::npos ? std::string::npos : eq - 5)] =
          eq == std::string::npos ? "" : Unhex(line.substr(eq + 1));
    }
  }
  return out;
}

void Set(const fs::path& file, const std::string& name, const std::string& value) {
  // The size is passed explicitly because random values may contain NUL bytes. A failed ASSERT
  // leaves only this helper; the caller goes on.
  ASSERT_EQ(::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << name << " on " << file;
}

std::string Random(std::mt19937& gen, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// Fills the mounted volume; returns the inode number of each file by name.
std::map<std::string, ino_t> Fill(const fs::path& root) {
  // A fixed seed repeats the same bytes on each run; adding or reordering Random calls changes all
  // later values.
  std::mt19937 gen(11);
  std::map<std::string, ino_t> inodes;
  const auto file = [&](const std::string& name, std::size_t bytes) {
    std::ofstream(root / name, std::ios::binary) << Random(gen, bytes);
    struct stat st {};
    ::stat((root / name).c_str(), &st);
    inodes[name] = st.st_ino;
    return root / name;
  };
  const fs::path shortForm = file("short", 100);
  Set(shortForm, "user.color", "blue");
  Set(shortForm, "user.empty", "");
  Set(shortForm, "trusted.hidden", "no");
  const fs::path leaf = file("leaf", 5000);
  // About 48 bytes × 40 is near 2 KB of values: too much for the inode, yet within one 4 KiB leaf.
  for (int i = 0; i < 40; ++i) Set(leaf, "user.leaf" + std::to_string(i), "value " + std::to_string(i) + std::string(40, 'l'));
  Set(leaf, "security.other", "no");
  const fs::path node = file("node", 70000);
  // 400 × 100 bytes need at least ten 4 KiB blocks, so the leaves need a node above them.
  for (int i = 0; i < 400; ++i) Set(node, "user.node_attribute_" + std::to_string(i), Random(gen, 100));
  const fs::path remote = file("remote", 0);
  Set(remote, "user.small", "s");
  Set(remote, "user.mid", Random(gen, 3500));
  Set(remote, "user.max", Random(gen, 65536));
  Set(remote, "trusted.big", Random(gen, 5000));
  // Remote values allocated between appends to another file: the fork's map grows into a btree.
  const fs::path btree = file("btree", 1);
  {
    const int filler = ::open((root / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    for (int i = 0; i < 60; ++i) {
      // Each value takes two blocks and the filler's 8192 bytes two more. The fsyncs force
      // allocation at every turn, so neighbouring values end up apart and the extents become too
      // many to list in the inode.
      Set(btree, "user.remote_" + std::to_string(i), Random(gen, 5000 + i));
      const std::string bytes = Random(gen, 8192);
      EXPECT_EQ(::write(filler, bytes.data(), bytes.size()), 8192);
      ::fsync(filler);
      const int fd = ::open(btree.c_str(), O_RDONLY);
      ::fsync(fd);
      ::close(fd);
    }
    ::close(filler);
  }
  fs::create_directories(root / "folder");
  for (int i = 0; i < 40; ++i) Set(root / "folder", "user.dir" + std::to_string(i), std::string(50, 'd'));
  file("folder/inner", 300);
  return inodes;
}

// The byte offset in the image of each block of an inode's attribute fork, by logical block.
std::map<uint64_t, uint64_t> AttributeBlocks(const std::string& image, ino_t inode) {
  std::map<uint64_t, uint64_t> blocks;
  for (const XfsDbExtent& e : XfsDbExtents(image, inode, true)) {
    // Splits an extent into 4 KiB blocks: logical block 2, 8192 bytes at offset 40960 gives 2 →
    // 40960 and 3 → 45056.
    for (uint64_t at = 0; at < e.bytes; at += 4096) blocks[e.logicalBlock + at / 4096] = e.byteOffset + at;
  }
  return blocks;
}

void FlipByte(const std::string& image, uint64_t offset) {
  std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  // XOR with a nonzero value always changes the byte. The seek that follows is required between
  // reading and writing one fstream.
  const char c = static_cast<char>(f.get() ^ 0x5a);
  f.seekp(static_cast<std::streamoff>(offset));
  f.put(c);
}

std::string Block(const std::string& image, uint64_t offset, std::size_t length) {
  std::ifstream f(image, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(length, '\0');
  f.read(bytes.data(), static_cast<std::streamsize>(length));
  return bytes;
}

TEST(XfsAttributes, EveryForkFormIsRecoveredAndBrokenBlocksAreReported) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("getfattr") || !HaveTool("xfs_db")) GTEST_SKIP() << "xfsprogs or attr missing";
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "attrs", {}, {}, 300ull << 20);
  const std::string target = MakeXfsImage(dir, "target", {}, {}, 300ull << 20);
  AttributeMap source;
  std::map<std::string, std::string> hashes;
  std::map<std::string, ino_t> inodes;
  {
    // The inner scope ends the mount's lifetime before xfs_db and the recovery open the image
    // file.
    LoopMount mount(image, dir.File("mnt"));
    if (!mount.mounted()) GTEST_SKIP() << "no loop mount on this machine";
    inodes = Fill(dir.File("mnt"));
    source = GetfattrDump(dir.File("mnt"));
    hashes = HashTree(dir.File("mnt"));
  }
  // The counts prove the dump is not empty, and leave out trusted.hidden and trusted.big.
  ASSERT_EQ(source.at("/short").size(), 2u);
  ASSERT_EQ(source.at("/node").size(), 400u);
  ASSERT_EQ(source.at("/remote").size(), 3u);
  // The forms are those the test is about.
  const auto form = [&](const std::string& name) {
    return XfsDb(image, {"inode " + std::to_string(inodes.at(name)), "p core.aformat"});
  };
  EXPECT_EQ(form("short"), "core.aformat = 1 (local)\n");
  EXPECT_EQ(form("leaf"), "core.aformat = 2 (extents)\n");
  EXPECT_EQ(form("btree"), "core.aformat = 3 (btree)\n");
  // A single leaf and a node both show as extents in aformat, so the magic of the fork's first
  // block has to tell them apart.
  EXPECT_NE(XfsDb(image, {"inode " + std::to_string(inodes.at("node")), "ablock 0", "p hdr.info.hdr.magic"})
                .find("0x3ebe"),
            std::string::npos);

  LoopMount into(target, dir.File("into"));
  ASSERT_TRUE(into.mounted());
  const auto recover = [&](const std::string& from, const std::string& name) {
    const fs::path out = dir.File("into/" + name);
    const ToolResult r = Vellumar(from, {}, {"recover", "/", "-o", out.string(), "--json"});
    return std::make_pair(r, out);
  };
  {
    const auto [r, out] = recover(image, "whole");
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
    // The defaults here and in the next check are values that fail, so a missing field cannot pass
    // as an undamaged result.
    EXPECT_EQ(doc.value("damaged", nlohmann::json()), nlohmann::json::array()) << r.out;
    EXPECT_TRUE(doc.value("attributesNotKept", nlohmann::json(0)).is_null()) << r.out;
    EXPECT_EQ(GetfattrDump(out), source);
    EXPECT_EQ(HashTree(out), hashes);
  }

  // A leaf below the node broken, and the first block of the 64 KiB value: each file is listed
  // damaged with the reason; every other attribute, and every byte of content, is recovered.
  const std::string broken = dir.File("broken.img");
  ASSERT_EQ(RunTool({"cp", "--sparse=always", image, broken}).status, 0);
  const auto nodeBlocks = AttributeBlocks(broken, inodes.at("node"));
  ASSERT_TRUE(nodeBlocks.contains(1));
  // Confirms that logical block 1 is an attribute leaf: its magic, 0x3bee in big-endian order,
  // follows two 4-byte sibling links.
  ASSERT_EQ(Block(broken, nodeBlocks.at(1) + 8, 2), std::string("\x3b\xee", 2));
  // Offset 4000 is inside the 4096-byte block, whose checksum covers all of it, so one changed
  // byte invalidates the leaf.
  FlipByte(broken, nodeBlocks.at(1) + 4000);
  bool flipped = false;
  for (const auto& [logical, offset] : AttributeBlocks(broken, inodes.at("remote"))) {
    const std::string header = Block(broken, offset, 12);
    // 4040 is 4096 less the 56-byte header, so a value over 4040 bytes starts with such a block.
    // user.mid, at 3500, does not match; trusted.big, at 5000, does as well, but the user dump
    // never shows it. The explicit 12 keeps the NULs in the string.
    if (header == std::string("XARM\0\0\0\0\0\0\x0f\xc8", 12)) {  // offset 0, 4040 bytes
      FlipByte(broken, offset + 1000);
      flipped = true;
    }
  }
  ASSERT_TRUE(flipped);
  const auto [r, out] = recover(broken, "broken");
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  std::map<std::string, std::string> damaged;
  for (const auto& d : doc.value("damaged", nlohmann::json::array())) {
    // Defaults to 1, so an absent field fails; the damage must lie in the attributes and not in
    // the content.
    EXPECT_EQ(d.value("unreadableBytes", 1ULL), 0u);
    damaged[d.value("path", std::string{})] = d.value("unreadableAttributes", std::string{});
  }
  ASSERT_EQ(damaged.size(), 2u) << r.out;
  EXPECT_NE(damaged[out.string() + "/node"].find("checksum"), std::string::npos) << r.out;
  EXPECT_NE(damaged[out.string() + "/remote"].find("remote value"), std::string::npos) << r.out;
  AttributeMap expected = source;
  // Only the broken value goes; small and mid of the same file must still be recovered.
  expected["/remote"].erase("max");
  const AttributeMap got = GetfattrDump(out);
  ASSERT_TRUE(got.contains("/node"));
  EXPECT_LT(got.at("/node").size(), 400u);
  // A 4 KiB leaf holds at most 40 values of 100 bytes, so losing one leaf leaves well over 300.
  EXPECT_GT(got.at("/node").size(), 300u);
  for (const auto& [name, value] : got.at("/node")) EXPECT_EQ(source["/node"][name], value) << name;
  // Which names the lost leaf held is not known here, so node is checked value by value above and
  // removed from both maps before the exact comparison.
  expected.erase("/node");
  AttributeMap others = got;
  others.erase("/node");
  EXPECT_EQ(others, expected);
  EXPECT_EQ(HashTree(out), hashes);
}

}  // namespace
}  // namespace vellumar::test::xfs
