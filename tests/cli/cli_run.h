// Runs the vellumar binary for the command-line tests and finds the sample images.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/run_tool.h"

namespace vellumar::test {

inline std::string SampleImage(const std::string& name) {
  return std::string(VELLUMAR_BINARY_DIR) + "/samples/" + name;
}

inline ToolResult RunVellumar(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VELLUMAR_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv);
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

}  // namespace vellumar::test
