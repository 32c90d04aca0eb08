// Shared by the black-box tests of the XFS engine: the images of tests/fixtures/xfs (made by
// make-xfs-fixtures.sh), their manifests, and runs of the vellumar binary on them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test::xfs {

namespace fs = std::filesystem;

// One path of a manifest: what the volume holds there.
struct Item {
  std::string path;  // "/a/b", volume-relative
  std::string type;  // "folder", "file", "symlink", "other" (device, fifo)
  unsigned long long size = 0;
  unsigned long long inode = 0;
  std::string sha256;  // files
  std::string target;  // symbolic links
  unsigned links = 1;  // files with hard links
};

struct Manifest {
  std::string image;                    // NAME.img.xz
  unsigned long long volumeOffset = 0;  // byte offset of the volume on the image
  std::vector<Item> entries;            // the live tree
  std::vector<Item> deleted;            // what was deleted before the image was taken
};

inline fs::path FixtureDir() { return fs::path(VELLUMAR_SOURCE_DIR) / "tests/fixtures/xfs"; }

inline nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

inline std::vector<Item> ItemsOf(const nlohmann::json& list) {
  std::vector<Item> items;
  for (const auto& e : list) {
    Item item;
    item.path = e.at("path").get<std::string>();
    item.type = e.at("type").get<std::string>();
    item.inode = e.at("inode").get<unsigned long long>();
    item.size = e.value("size", 0ULL);
    item.sha256 = e.value("sha256", std::string{});
    item.target = e.value("target", std::string{});
    item.links = e.value("links", 1U);
    items.push_back(item);
  }
  return items;
}

// Loads NAME.json; a changed copy's manifest names the manifest of the tree it was made from.
inline Manifest LoadManifest(const std::string& name) {
  const nlohmann::json doc = ReadJson(FixtureDir() / (name + ".json"));
  Manifest m;
  if (doc.is_discarded()) {
    ADD_FAILURE() << "unreadable manifest " << name << ".json";
    return m;
  }
  m.image = doc.at("image").get<std::string>();
  m.volumeOffset = doc.value("volumeOffset", 0ULL);
  const nlohmann::json tree =
      doc.contains("derivedFrom") ? ReadJson(FixtureDir() / doc["derivedFrom"].get<std::string>()) : doc;
  m.entries = ItemsOf(tree.at("entries"));
  if (tree.contains("deleted")) m.deleted = ItemsOf(tree["deleted"]);
  return m;
}

// The decompressed image NAME.img, made once per process (xz writes it sparse).
inline std::string Image(const std::string& name) {
  static TempDir dir;
  static std::map<std::string, std::string> made;
  static std::mutex lock;
  const std::lock_guard guard(lock);
  if (auto it = made.find(name); it != made.end()) return it->second;
  const Manifest m = LoadManifest(name);
  const fs::path packed = dir.path() / m.image;
  fs::copy_file(FixtureDir() / m.image, packed, fs::copy_options::overwrite_existing);
  const ToolResult r = RunTool({"xz", "-d", "-f", packed.string()});
  EXPECT_EQ(r.status, 0) << "xz -d " << m.image << ": " << r.err;
  std::string image = packed.string();
  image.resize(image.size() - 3);  // without ".xz"
  return made[name] = image;
}

// Test names for suites whose parameter is a fixture name.
inline std::string FixtureParamName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// A private copy of NAME.img in dir, for tests that change it.
inline std::string ImageCopy(const std::string& name, const TempDir& dir) {
  const std::string copy = dir.File(name + ".img");
  const ToolResult r = RunTool({"cp", "--sparse=always", Image(name), copy});
  EXPECT_EQ(r.status, 0) << r.err;
  return copy;
}

// Runs vellumar on an image: the image (and the volume, when given) come before the command.
inline ToolResult Vellumar(const std::string& image, const std::vector<std::string>& volume,
                           const std::vector<std::string>& command) {
  std::vector<std::string> argv{VELLUMAR_CLI, "-i", image};
  argv.insert(argv.end(), volume.begin(), volume.end());
  argv.insert(argv.end(), command.begin(), command.end());
  return RunTool(argv);
}

// True when the help of `vellumar [command]` lists the word as a subcommand or option.
inline bool HelpLists(const std::vector<std::string>& command, const std::string& word) {
  std::vector<std::string> argv{VELLUMAR_CLI};
  argv.insert(argv.end(), command.begin(), command.end());
  argv.push_back("--help");
  std::istringstream help(RunTool(argv).out);
  for (std::string line; std::getline(help, line);) {
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (w == word || w.starts_with(word + ",") || w.starts_with(word + "=")) return true;
    }
  }
  return false;
}

// Skips the test until the binary has the command (and the option, when given).
#define XFS_REQUIRE_COMMAND(command) \
  if (!::vellumar::test::xfs::HelpLists({}, command)) GTEST_SKIP() << "vellumar has no '" << command << "' command yet"
#define XFS_REQUIRE_OPTION(command, option)                 \
  if (!::vellumar::test::xfs::HelpLists({command}, option)) \
  GTEST_SKIP() << "vellumar " << command << " has no " << option << " option yet"

// --vol for a volume that lies inside a partitioned image: the partition that `disks` shows
// at the manifest's offset.
inline std::vector<std::string> VolumeArgs(const std::string& image, const Manifest& m) {
  if (m.volumeOffset == 0) return {};
  const ToolResult r = RunTool({VELLUMAR_CLI, "-i", image, "disks", "--json"});
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  if (r.status == 0 && !doc.is_discarded()) {
    for (const auto& disk : doc.value("disks", nlohmann::json::array())) {
      for (const auto& p : disk.value("partitions", nlohmann::json::array())) {
        if (p.value("startSector", 0ULL) * 512 == m.volumeOffset) {
          return {"--vol", std::to_string(disk.value("index", 0)) + ":" + std::to_string(p.value("index", 0))};
        }
      }
    }
  }
  ADD_FAILURE() << "disks --json shows no partition at byte " << m.volumeOffset << ": " << r.out << r.err;
  return {};
}

// A region over the whole image, opened as XFS: how the operator opens a volume whose first
// sector no longer says what it is.
inline std::vector<std::string> WholeImageRegion(const std::string& image) {
  return {"--region", "0:" + std::to_string(fs::file_size(image) / 512) + ":xfs"};
}

// One entry of `ls --json`.
struct Listed {
  std::string path, name, type;
  unsigned long long size = 0, number = 0;
};

// The entries of `ls --json` output; records a failure and returns nothing when the command
// did not end with status (1: a damaged volume listed as far as it could be read).
inline std::optional<std::vector<Listed>> ParseListing(const ToolResult& r, int status = 0) {
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  if (r.status != status || doc.is_discarded() || !doc.contains("entries")) {
    ADD_FAILURE() << "ls failed (" << r.status << "): " << r.err << r.out.substr(0, 400);
    return std::nullopt;
  }
  std::vector<Listed> listed;
  for (const auto& e : doc["entries"]) {
    listed.push_back({e.value("path", std::string{}), e.value("name", std::string{}), e.value("type", std::string{}),
                      e.value("size", 0ULL), e.value("number", 0ULL)});
  }
  return listed;
}

// Runs `ls ARGS --json`.
inline std::optional<std::vector<Listed>> List(const std::string& image, const std::vector<std::string>& volume,
                                               std::vector<std::string> args) {
  args.insert(args.begin(), "ls");
  args.push_back("--json");
  return ParseListing(Vellumar(image, volume, args));
}

// The names of each hard-linked file, by inode.
inline std::map<unsigned long long, std::set<std::string>> HardLinks(const std::vector<Item>& items) {
  std::map<unsigned long long, std::set<std::string>> groups;
  for (const Item& i : items) {
    if (i.type == "file" && i.links > 1) groups[i.inode].insert(i.path);
  }
  return groups;
}

// The listing holds exactly the items (every name of a hard-linked file), with their types,
// byte sizes and inode numbers.
inline void ExpectListingIs(const std::vector<Listed>& listed, const std::vector<Item>& items) {
  std::map<std::string, const Listed*> byPath;
  for (const Listed& l : listed) {
    if (l.path != "/") {
      EXPECT_TRUE(byPath.emplace(l.path, &l).second) << "listed twice: " << l.path;
    }
  }
  std::vector<std::string> missing;
  std::set<std::string> expected;
  for (const Item& item : items) {
    expected.insert(item.path);
    const auto it = byPath.find(item.path);
    if (it == byPath.end()) {
      missing.push_back(item.path);
      continue;
    }
    const Listed& l = *it->second;
    EXPECT_EQ(l.number, item.inode) << item.path;
    if (item.type == "folder") {
      EXPECT_EQ(l.type, "folder") << item.path;
    } else if (item.type == "file") {
      EXPECT_EQ(l.type, "file") << item.path;
      EXPECT_EQ(l.size, item.size) << item.path;
    } else if (item.type == "symlink") {
      EXPECT_NE(l.type, "folder") << item.path;
      EXPECT_EQ(l.size, item.target.size()) << item.path << ": a link's size is its target's length";
    } else {
      EXPECT_NE(l.type, "folder") << item.path << ": a device or fifo is no folder";
    }
  }
  std::vector<std::string> extra;
  for (const auto& [path, l] : byPath) {
    if (!expected.contains(path)) extra.push_back(path);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " paths missing, first " << missing.front();
  EXPECT_TRUE(extra.empty()) << extra.size() << " paths not on the volume, first " << extra.front();
}

// SHA-256 of every regular file below dir, by path relative to dir ("/a/b").
inline std::map<std::string, std::string> HashTree(const fs::path& dir) {
  std::map<std::string, std::string> hashes;
  const ToolResult r = RunTool({"find", dir.string(), "-type", "f", "-exec", "sha256sum", "{}", "+"});
  std::istringstream lines(r.out);
  const std::string prefix = dir.string();
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 66) hashes[line.substr(66 + prefix.size())] = line.substr(0, 64);
  }
  return hashes;
}

struct Totals {
  unsigned long long files = 0, folders = 0, bytes = 0;
};

// The closing line "recovered N files, M folders, B bytes into DIR".
inline std::optional<Totals> ParseTotals(const std::string& out) {
  const auto at = out.rfind("recovered ");
  Totals t;
  if (at == std::string::npos || std::sscanf(out.c_str() + at, "recovered %llu files, %llu folders, %llu bytes",
                                             &t.files, &t.folders, &t.bytes) != 3) {
    return std::nullopt;
  }
  return t;
}

// dir holds exactly the items: every file with its SHA-256 (the names of a hard-linked file as
// hard links of one file), every link with its target (as a link, or as a small file holding
// the target), every folder that holds them, nothing else; the totals speak of what was written.
inline void ExpectRecoveredTree(const fs::path& dir, const std::vector<Item>& items, const std::string& out) {
  const auto hashes = HashTree(dir);
  const auto links = HardLinks(items);
  std::map<std::string, const Item*> byPath;
  for (const Item& i : items) byPath[i.path] = &i;
  std::vector<std::string> wrong;
  for (const Item& item : items) {
    const fs::path at = dir.string() + item.path;
    const auto status = fs::symlink_status(at);
    if (item.type == "folder") {
      // A folder comes into being with the first file written below it.
      const bool holdsFiles = std::any_of(items.begin(), items.end(), [&](const Item& i) {
        return (i.type == "file" || i.type == "symlink") && i.path.starts_with(item.path + "/");
      });
      if (holdsFiles && !fs::is_directory(status)) wrong.push_back(item.path + " (no folder)");
    } else if (item.type == "file") {
      const auto h = hashes.find(item.path);
      if (!fs::is_regular_file(status) || h == hashes.end() || h->second != item.sha256) wrong.push_back(item.path);
    } else if (item.type == "symlink") {
      std::error_code ec;
      const bool asLink = fs::is_symlink(status) && fs::read_symlink(at, ec).string() == item.target;
      const bool asFile = fs::is_regular_file(status) && ReadFile(at.string()) == item.target;
      if (!asLink && !asFile) wrong.push_back(item.path + " (link target)");
    }
  }
  for (const auto& [inode, names] : links) {
    std::set<std::string> shared;  // "device:inode" of each name written
    for (const std::string& name : names) {
      struct stat st {};
      if (::lstat((dir.string() + name).c_str(), &st) == 0) {
        shared.insert(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
      }
    }
    EXPECT_EQ(shared.size(), 1u) << "the names of inode " << inode << " are not one hard-linked file";
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " items not recovered exactly, first " << wrong.front();

  Totals written;
  std::vector<std::string> extra;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = e.path().string().substr(dir.string().size());
    const auto item = byPath.find(rel);
    const auto status = e.symlink_status();
    if (fs::is_directory(status)) {
      ++written.folders;
    } else {
      ++written.files;
      written.bytes += fs::is_symlink(status) ? fs::read_symlink(e.path()).string().size() : fs::file_size(e.path());
    }
    // Devices and fifos are not copied as such; an empty file in their place is harmless.
    const bool special = item != byPath.end() && item->second->type == "other";
    if (item == byPath.end() || (special && !(fs::is_regular_file(status) && fs::file_size(e.path()) == 0))) {
      extra.push_back(rel);
    }
  }
  EXPECT_TRUE(extra.empty()) << extra.size() << " unexpected items written, first " << extra.front();
  const auto totals = ParseTotals(out);
  ASSERT_TRUE(totals) << "no totals line in: " << out.substr(0, 400);
  EXPECT_EQ(totals->files, written.files);
  EXPECT_EQ(totals->bytes, written.bytes);
}

// Items at and below a folder of the manifest.
inline std::vector<Item> Below(const std::vector<Item>& items, const std::string& folder) {
  std::vector<Item> out;
  for (const Item& i : items) {
    if (i.path == folder || i.path.starts_with(folder + "/")) out.push_back(i);
  }
  return out;
}

// The run of `recover / -o out`: the devices and pipes of the manifest, and only they, are
// listed as not written, and the exit status says so (1 when there are any).
inline void ExpectOnlySpecialsNotWritten(const Manifest& m, const fs::path& out, const ToolResult& r) {
  std::set<std::string> special, listed;
  for (const Item& i : m.entries) {
    if (i.type == "other") special.insert("not written: " + out.string() + i.path);
  }
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);) {
    const std::size_t start = line.find("not written: ");
    if (start != std::string::npos) listed.insert(line.substr(start, line.find(": ", start + 13) - start));
  }
  EXPECT_EQ(listed, special) << r.err;
  EXPECT_EQ(r.status, special.empty() ? 0 : 1) << r.err;
}

}  // namespace vellumar::test::xfs
