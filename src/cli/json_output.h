// JSON on stdout for --json. Text read from disks may hold invalid UTF-8; such bytes are
// written as U+FFFD instead of failing the output.
#pragma once

#include <nlohmann/json.hpp>

namespace vellumar::cli {

// Objects keep the order in which their members were put in, the order the formats document.
using Json = nlohmann::ordered_json;

void PrintJson(const Json& value);

}  // namespace vellumar::cli
