// Display texts of a node: its name, its times and its type, the same for every engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fs/fs_node.h"

namespace vellumar {

// A raw name as UTF-8 for display and for path arguments: invalid UTF-8, control characters
// (C0, DEL, C1) and "/" are shown as \xHH of their bytes, a backslash as \\, so that distinct
// raw names stay distinct and every shown name can be typed back.
std::string ConvertName(std::string_view bytes);

// The node's name for display (ConvertName of its raw name).
inline std::string DisplayName(const FsNode& node) { return ConvertName(node.name); }

// "%d-%.2d-%.2d %.2d:%.2d:%.2d" of seconds since 1970-01-01, shown in UTC.
std::string FormatNodeTime(int64_t seconds);

// "folder", "file", "deleted-folder", "deleted-file" or "unknown".
const char* NodeTypeText(const FsNode& node);

}  // namespace vellumar
