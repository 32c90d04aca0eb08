// What the command line chose: the options shared by every command, and the action of the
// subcommand that was given.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vellumar::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;     // unreadable source, volume not found, refused write, …
inline constexpr int kExitUsage = 2;      // wrong usage
inline constexpr int kExitStopped = 130;  // stopped by Ctrl+C; what was produced is kept

struct CliContext {
  std::vector<std::string> images;   // -i/--image, in order
  bool devices = false;              // --devices
  std::vector<std::string> regions;  // --region START:COUNT[:FS]
  std::string findLost;              // --find-lost geometry|sectors: "" none
  std::string volume;                // --vol
  bool json = false;                 // --json
  bool quiet = false;                // --quiet
  std::string commandLine;           // the arguments as given, for reports
  // Set by the parse callback of the subcommand given; run after parsing, returns the exit status.
  std::function<int()> action;
};

}  // namespace vellumar::cli
