// The lost-partition search fixture (tests/fixtures/make-search-fixtures.sh): the MBR disk
// made by sfdisk, mkntfs, mkfs.vfat, mkfs.xfs and mke2fs, unpacked and damaged for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

inline std::string SearchFixturePath(const std::string& name) {
  return std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/" + name;
}

inline nlohmann::json SearchManifest() {
  std::ifstream in(SearchFixturePath("search/search-mbr.json"));
  return nlohmann::json::parse(in);
}

// The MBR sector and the extended boot records in front of the logical volumes.
inline std::vector<uint64_t> PartitionTableSectors() {
  std::vector<uint64_t> sectors{0};
  const auto manifest = SearchManifest();
  for (const auto& p : manifest["sfdisk"]["partitiontable"]["partitions"])
    if (p["start"].get<uint64_t>() > 63 && p["type"] != "5") sectors.push_back(p["start"].get<uint64_t>() - 63);
  return sectors;
}

// Unpacks an xz fixture into dir and writes a zero sector over each sector named.
inline std::string UnpackDamaged(const TempDir& dir, const std::string& fixture, std::initializer_list<uint64_t> zeroed,
                                 const std::vector<uint64_t>& alsoZeroed = {}) {
  const std::string image = dir.File("disk.img");
  EXPECT_EQ(RunTool({"sh", "-c", "xz -dc \"$0\" > \"$1\"", SearchFixturePath(fixture), image}).status, 0);
  std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
  const std::string zeros(512, '\0');
  std::vector<uint64_t> all(zeroed);
  all.insert(all.end(), alsoZeroed.begin(), alsoZeroed.end());
  for (const uint64_t s : all) {
    out.seekp(static_cast<std::streamoff>(s * 512));
    out.write(zeros.data(), zeros.size());
  }
  EXPECT_TRUE(out.good());
  return image;
}

}  // namespace vellumar::test
