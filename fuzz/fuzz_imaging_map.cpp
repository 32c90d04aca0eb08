// The ddrescue mapfile reader, and the writer over what it read: a map that was read must
// read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/imaging_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const auto map = ParseImagingMap(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!map) return 0;
  (void)map->Unfinished(map->currentPos, map->End());
  const auto again = ParseImagingMap(FormatImagingMap(*map, "fuzz"));
  if (!again || again->Blocks() != map->Blocks()) std::abort();
  return 0;
}
