// Runs the vellumar binary for the command-line tests and finds the sample images.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

inline std::string SampleImage(const std::string& name) {
  return std::string(VELLUMAR_BINARY_DIR) + "/samples/" + name;
}

inline ToolResult RunVellumar(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VELLUMAR_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv);
}

// The LVM2 fixture images (by default the group of three physical volumes made by lvm2),
// unpacked into dir.
inline std::vector<std::string> LvmFixtureImages(const TempDir& dir, const std::vector<std::string>& names = {
                                                                         "lvm-a.img", "lvm-b.img", "lvm-c.img"}) {
  std::vector<std::string> images;
  for (const std::string& name : names) {
    images.push_back(dir.File(name));
    const std::string packed = std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/lvm/" + name + ".xz";
    EXPECT_EQ(RunTool({"sh", "-c", "xz -dc \"$0\" > \"$1\"", packed, images.back()}).status, 0) << name;
  }
  return images;
}

// A manifest of the LVM2 fixtures; by default lvm2's report of the three-PV group: "lvs"
// (name, size in sectors, …), "vgs", "sha256" per volume.
inline nlohmann::json LvmFixtureManifest(const std::string& name = "lvm-manifest.json") {
  std::ifstream in(std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/lvm/" + name);
  return nlohmann::json::parse(in);
}

// `vellumar disks --json` over the images; a null document when the output is no JSON.
inline nlohmann::json DisksJson(const std::vector<std::string>& images, std::vector<std::string> extra = {}) {
  std::vector<std::string> args;
  for (const std::string& image : images) {
    args.push_back("-i");
    args.push_back(image);
  }
  args.push_back("disks");
  args.push_back("--json");
  args.insert(args.end(), extra.begin(), extra.end());
  const ToolResult r = RunVellumar(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out, nullptr, false);
}

// The --vol of the first XFS volume that `disks` lists in the set; none when the set holds
// only one volume (or none is XFS).
inline std::vector<std::string> FirstXfsVolume(const std::vector<std::string>& images) {
  const nlohmann::json doc = DisksJson(images);
  int volumes = 0;
  std::vector<std::string> chosen;
  for (const auto& disk : doc.value("disks", nlohmann::json::array())) {
    for (const auto& p : disk.value("partitions", nlohmann::json::array())) {
      ++volumes;
      if (chosen.empty() && p.value("fs", std::string{}) == "SGI XFS") {
        chosen = {"--vol", std::to_string(disk.value("index", 0)) + ":" + std::to_string(p.value("index", 0))};
      }
    }
  }
  return volumes > 1 ? chosen : std::vector<std::string>{};
}

}  // namespace vellumar::test
