// Whole images of every kind with seeded damage in their metadata (bit flips, zeroed and 0xFF
// ranges, huge values in length fields, sectors copied over others), run through disks,
// ls -r, the lost scan, stats and recover, plain and as JSON: no crash, no hang, no sanitizer
// report.
//
// By default a few runs per image with a fixed seed. VELLUMAR_MUTATE_SECONDS runs each image
// for that long instead, VELLUMAR_MUTATE_SEED picks the seed, VELLUMAR_MUTATE_KEEP names a
// folder that receives every image that made a finding (scripts/mutate-images.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/xfs_fixture.h"
#include "partition/ldm_image.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultRuns = 8;
constexpr int kCommandSeconds = 60;  // longer is a hang

// The damage is put where a parser looks: sectors and inodes that start with a magic.
constexpr std::array<const char*, 31> kMagics = {
    "XFSB",     "XAGF",     "XAGI", "XAFL", "XD2B",     "XDB3", "XD2D", "XDD3", "XD2F", "XDF3", "BMAP",
    "BMA3",     "IABT",     "IAB3", "FIBT", "FIB3",     "ABTB", "AB3B", "ABTC", "AB3C", "XSLM", "LABELONE",
    "PRIVHEAD", "TOCBLOCK", "VMDB", "VBLK", "EFI PART", "FILE", "ER",   "PM",   "\xeb"};

bool IsInode(const unsigned char* p) { return p[0] == 'I' && p[1] == 'N' && p[4] >= 1 && p[4] <= 3 && p[5] <= 3; }

bool StartsWithMagic(const unsigned char* p) {
  for (const char* magic : kMagics) {
    if (std::memcmp(p, magic, std::strlen(magic)) == 0) return true;
  }
  return p[510] == 0x55 && p[511] == 0xAA;
}

// Byte offsets of the structures on an image: magic-bearing sectors, inodes, the first and
// last 34 sectors (partition tables and their copies).
std::vector<uint64_t> MetadataOffsets(const std::string& path) {
  std::vector<uint64_t> offsets;
  const int fd = ::open(path.c_str(), O_RDONLY);
  const uint64_t size = fs::file_size(path);
  std::vector<unsigned char> chunk(1 << 20);
  for (uint64_t at = 0; at < size; at += chunk.size()) {
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(at));
    for (ssize_t s = 0; s + 512 <= n; s += 256) {
      const unsigned char* p = chunk.data() + s;
      if (IsInode(p) || (s % 512 == 0 && StartsWithMagic(p))) offsets.push_back(at + s);
    }
  }
  ::close(fd);
  for (uint64_t s = 0; s < 34 && (s + 1) * 512 <= size; ++s) {
    offsets.push_back(s * 512);
    offsets.push_back(size - (s + 1) * 512);
  }
  return offsets;
}

struct Base {
  std::vector<std::string> images;
  std::vector<std::string> volume;  // --vol, when the set has several volumes
  bool volumeCommands = true;
};

void WriteImage(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Two dynamic disks with a spanned volume that holds a small XFS.
std::vector<std::string> DynamicDisks(const TempDir& dir) {
  const std::vector<TreeItem> items = {
      {"docs", 'd', ""}, {"docs/a.txt", 'f', std::string(5000, 'a')}, {"hello.txt", 'f', "hello\n"}};
  const std::string fs = MakeXfsImage(dir, "dyn", items, {}, 16ull << 20);
  LdmImageBuilder builder(2);
  builder.diskSectors = 24576;
  builder.volumes = {{"Span", 2, 0, {{0, 0, 16384}, {1, 0, 16384}}, ""}};
  auto images = builder.Build();
  builder.Lay(images, builder.volumes[0], ReadFile(fs), 128);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < images.size(); ++i) {
    paths.push_back(dir.File("dyn" + std::to_string(i) + ".img"));
    WriteImage(paths.back(), images[i]);
  }
  return paths;
}

Base MakeBase(const std::string& name, const TempDir& dir) {
  auto copy = [&](const std::string& from, const std::string& as) {
    const std::string to = dir.File(as);
    EXPECT_EQ(RunTool({"cp", "--sparse=always", from, to}).status, 0) << from;
    return to;
  };
  Base base;
  if (name == "sample") {
    base.images = {copy(SampleImage("sample.img"), "sample.img")};
  } else if (name == "sample_gpt") {
    base.images = {copy(SampleImage("sample-gpt.img"), "sample-gpt.img")};
  } else if (name == "lvm") {
    base.images = LvmFixtureImages(dir);
    base.volumeCommands = false;
  } else if (name == "dynamic") {
    if (!HaveTool("mkfs.xfs")) return base;
    base.images = DynamicDisks(dir);
  } else if (name == "apple") {
    base.images = {copy(std::string(VELLUMAR_SOURCE_DIR) + "/fuzz/corpus/fuzz_analyse_disk/apple-map", "apple.img")};
    base.volumeCommands = false;
  } else {
    base.images = {xfs::ImageCopy(name, dir)};
  }
  if (base.volumeCommands) base.volume = FirstXfsVolume(base.images);
  return base;
}

// One change to an image, with the bytes it replaced.
struct Mutation {
  std::string image;
  uint64_t offset;
  std::string original;
  std::string text;
};

std::string ReadAt(const std::string& path, uint64_t offset, std::size_t n) {
  std::string bytes(n, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY);
  const ssize_t got = ::pread(fd, bytes.data(), n, static_cast<off_t>(offset));
  ::close(fd);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

class Mutator {
 public:
  Mutator(const std::vector<std::string>& images, uint64_t seed) : rng_(seed) {
    for (const std::string& image : images) {
      targets_.push_back({image, MetadataOffsets(image), fs::file_size(image)});
    }
  }

  Mutation Apply() {
    const Target& t = targets_[Pick(targets_.size())];
    const uint64_t at = t.offsets[Pick(t.offsets.size())];
    std::string bytes = ReadAt(t.image, at, 512);
    const std::string original = bytes;
    std::ostringstream text;
    text << fs::path(t.image).filename().string() << "@" << at << ": ";
    switch (Pick(5)) {
      case 0: {  // bit flips
        const std::size_t flips = 1 + Pick(8);
        for (std::size_t i = 0; i < flips; ++i) bytes[Pick(bytes.size())] ^= static_cast<char>(1 << Pick(8));
        text << flips << " bit flips";
        break;
      }
      case 1:
      case 2: {  // zeroed or 0xFF range
        const std::size_t from = Pick(bytes.size()), n = 1 + Pick(bytes.size() - from);
        const char fill = Pick(2) ? '\xff' : '\0';
        std::memset(bytes.data() + from, fill, n);
        text << n << " bytes of " << (fill ? "0xFF" : "zero") << " at +" << from;
        break;
      }
      case 3: {  // a huge value in a field
        static constexpr uint64_t kHuge[] = {
            0xFFFFFFFFFFFFFFFFull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull, 0xFFFFull, 0x10000ull, 1ull << 40,
            0x7FFFFFFFFFFFFFFFull};
        const std::size_t width = std::size_t{2} << Pick(3);
        const std::size_t field = Pick(std::min<std::size_t>(bytes.size(), 256) / width) * width;
        const uint64_t value = kHuge[Pick(std::size(kHuge))];
        const bool big = Pick(2);
        for (std::size_t i = 0; i < width && field + i < bytes.size(); ++i) {
          const std::size_t shift = 8 * (big ? width - 1 - i : i);
          bytes[field + i] = static_cast<char>(shift < 64 ? value >> shift : 0);
        }
        text << std::hex << "0x" << value << std::dec << " as " << width << (big ? " BE" : " LE") << " bytes at +"
             << field;
        break;
      }
      default: {  // another structure's sector copied over this one
        const uint64_t from = t.offsets[Pick(t.offsets.size())];
        bytes = ReadAt(t.image, from, bytes.size());
        bytes.resize(original.size(), '\0');
        text << "sector from " << from;
        break;
      }
    }
    WriteAt(t.image, at, bytes);
    return {t.image, at, original, text.str()};
  }

  std::size_t Pick(std::size_t n) { return n <= 1 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

 private:
  struct Target {
    std::string image;
    std::vector<uint64_t> offsets;
    uint64_t size;
  };
  std::vector<Target> targets_;
  std::mt19937_64 rng_;
};

// A crash, hang or sanitizer report of one command, or "" when it ended on its own terms.
std::string Finding(const ToolResult& r) {
  if (r.status == 124) return "hang (over " + std::to_string(kCommandSeconds) + " s)";
  for (const char* report : {"Sanitizer", "runtime error:"}) {
    if (r.err.find(report) != std::string::npos) return "sanitizer report";
  }
  // A volume that damage turned into another kind refuses the scans of the old one (usage
  // status 2, with its reason): the command ended on its own terms.
  const bool scanRefused = r.status == 2 && r.err.find("is not one for the file system of") != std::string::npos;
  if (r.status != 0 && r.status != 1 && !scanRefused) return "exit status " + std::to_string(r.status);
  return "";
}

// Runs vellumar under a time limit and a file-size limit (256 MiB: a damaged size field must
// not fill the disk); the limit's signal is ignored so that writes past it fail instead.
ToolResult RunLimited(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sh",
                                   "-c",
                                   "ulimit -f 524288; trap '' XFSZ; exec timeout -k 5 \"$@\"",
                                   "sh",
                                   std::to_string(kCommandSeconds),
                                   VELLUMAR_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv);
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

class MutatedImages : public ::testing::TestWithParam<const char*> {};

TEST_P(MutatedImages, NoCrashNoHangNoSanitizerReport) {
  const std::string name = GetParam();
  TempDir dir;
  const Base base = MakeBase(name, dir);
  if (base.images.empty()) GTEST_SKIP() << "no image for " << name;
  const uint64_t seconds = EnvNumber("VELLUMAR_MUTATE_SECONDS", 0);
  const uint64_t seed = EnvNumber("VELLUMAR_MUTATE_SEED", 1) * 1000003 + std::hash<std::string>{}(name);
  const char* keep = std::getenv("VELLUMAR_MUTATE_KEEP");

  std::vector<std::string> inputs;
  for (const std::string& image : base.images) inputs.insert(inputs.end(), {"-i", image});
  std::vector<std::vector<std::string>> commands = {{"disks"}, {"disks", "--json"}};
  if (base.volumeCommands) {
    for (auto command : std::vector<std::vector<std::string>>{{"ls", "/", "-r"},
                                                              {"ls", "/", "-r", "--scan", "lost", "--json"},
                                                              {"stats", "--json"},
                                                              {"recover", "/", "-o"}}) {
      command.insert(command.begin(), base.volume.begin(), base.volume.end());
      commands.push_back(command);
    }
  }

  // One command over the images as they stand; recover writes into a folder removed after.
  auto run = [&](std::vector<std::string> command) {
    const bool recover = command.back() == "-o";
    const std::string out = dir.File("out");
    if (recover) command.push_back(out);
    std::vector<std::string> args = inputs;
    args.insert(args.end(), command.begin(), command.end());
    const ToolResult r = RunLimited(args);
    if (recover) fs::remove_all(out);
    return r;
  };
  auto shown = [](const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& word : command) text += " " + word;
    return text;
  };
  // Undamaged, every command succeeds (a recovery lists the devices and pipes it does not
  // copy, and only those): the mutations below start from a working image.
  const auto onlyNotCopied = [](const std::string& err) {
    std::istringstream lines(err);
    bool any = false;
    for (std::string line; std::getline(lines, line);) {
      const bool notCopied = line.find("not written: ") != std::string::npos && line.ends_with(": not copied");
      if (!notCopied && line.starts_with("vellumar:")) return false;
      any = any || notCopied;
    }
    return any;
  };
  for (const auto& command : commands) {
    const ToolResult r = run(command);
    const bool ok =
        r.status == 0 || (r.status == 1 && std::find(command.begin(), command.end(), "recover") != command.end() &&
                          onlyNotCopied(r.err));
    ASSERT_TRUE(ok) << name << " undamaged:" << shown(command) << " status " << r.status << "\n" << r.err;
  }

  Mutator mutator(base.images, seed);
  const auto start = std::chrono::steady_clock::now();
  uint64_t runs = 0, mutations = 0, commandRuns = 0, findings = 0;
  auto more = [&] {
    if (seconds == 0) return runs < kDefaultRuns;
    return std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds);
  };
  while (more()) {
    std::vector<Mutation> applied;
    const std::size_t count = 1 + mutator.Pick(4);
    std::string described;
    for (std::size_t i = 0; i < count; ++i) {
      applied.push_back(mutator.Apply());
      described += "\n  " + applied.back().text;
    }
    mutations += count;
    for (const auto& command : commands) {
      const ToolResult r = run(command);
      ++commandRuns;
      const std::string finding = Finding(r);
      if (finding.empty()) continue;
      ++findings;
      std::string kept;
      if (keep) {
        for (const std::string& image : base.images) {
          const fs::path to =
              fs::path(keep) / (name + "-run" + std::to_string(runs) + "-" + fs::path(image).filename().string());
          RunTool({"cp", "--sparse=always", image, to.string()});
          kept += "\n  kept as " + to.string();
        }
      }
      ADD_FAILURE() << name << " run " << runs << ":" << shown(command) << ": " << finding << described << kept << "\n"
                    << r.err.substr(0, 4000);
    }
    for (auto m = applied.rbegin(); m != applied.rend(); ++m) WriteAt(m->image, m->offset, m->original);
    ++runs;
  }
  std::printf("mutated %s: %llu runs, %llu mutations, %llu commands, %llu findings\n", name.c_str(),
              static_cast<unsigned long long>(runs), static_cast<unsigned long long>(mutations),
              static_cast<unsigned long long>(commandRuns), static_cast<unsigned long long>(findings));
}

INSTANTIATE_TEST_SUITE_P(Images, MutatedImages,
                         ::testing::Values("sample", "sample_gpt", "proto-v4", "proto-v5", "proto-v4-1k", "part-v5",
                                           "lvm", "dynamic", "apple"),
                         xfs::FixtureParamName);

}  // namespace
}  // namespace vellumar::test
