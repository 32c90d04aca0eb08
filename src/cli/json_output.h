// JSON on stdout for --json. Text read from disks may hold invalid UTF-8; such bytes are
// written as U+FFFD instead of failing the output.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vellumar::cli {

// Objects keep the order in which their members were put in, the order the formats document.
using Json = nlohmann::ordered_json;

// The compact text of a value, invalid UTF-8 replaced.
std::string JsonText(const Json& value);

void PrintJson(const Json& value);

}  // namespace vellumar::cli
