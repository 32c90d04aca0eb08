// The openers of the image formats, one per library. Each returns nullopt when the file is
// not in its format, else the opened device or the reason it cannot be read.
#pragma once

#include <optional>
#include <string>

#include "core/image_device.h"

namespace vellumar {

std::optional<ImageOpenResult> OpenEwfImage(const std::string& path);
std::optional<ImageOpenResult> OpenVhdImage(const std::string& path);
std::optional<ImageOpenResult> OpenVmdkImage(const std::string& path);
std::optional<ImageOpenResult> OpenQcowImage(const std::string& path);

// The file a child image names as its parent: the name as stored (a POSIX path, or a Windows
// path whose folders are dropped), looked up beside the child when it is not found as given.
// "" when neither exists.
std::string ResolveParentPath(const std::string& childPath, const std::string& storedName);

// Parents followed before a chain is called a loop.
inline constexpr int kMaxParentDepth = 16;

}  // namespace vellumar
