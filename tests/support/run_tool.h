// Runs the real tools of each format to make fixtures and to cross-check results.
#pragma once

#include <string>
#include <vector>

namespace vellumar::test {

struct ToolResult {
  int status = -1;  // exit status; -1 when the tool could not be started
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv[0] (searched on PATH, with /sbin and /usr/sbin added) with the given arguments,
// no shell involved; stdin is /dev/null unless input is given.
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = {});

// True when the tool is on PATH (or in /sbin, /usr/sbin).
bool HaveTool(const std::string& name);

// Creates a sparse file of the given size.
void MakeSparseFile(const std::string& path, unsigned long long bytes);

// Writes bytes at an offset of an existing file.
void WriteAt(const std::string& path, unsigned long long offset, const std::string& bytes);

// Reads a whole file.
std::string ReadFile(const std::string& path);

// SHA-256 of a file, as sha256sum prints it.
std::string Sha256(const std::string& path);

}  // namespace vellumar::test
