// Names read from disks through the FAT writer's name fixing and the safe-component rule:
// the result is one path component that cannot leave the destination folder.
#include <cstdlib>
#include <string>

#include "core/safe_name.h"
#include "recover/fix_file_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  std::string name(reinterpret_cast<const char*>(data), size);
  FixFileName(name, DamagedNameState{});
  if (name.find_first_of("?/:*\\\"<>|") != std::string::npos) std::abort();
  const std::string safe = SafeComponent(name);
  if (safe.empty() || safe == "." || safe == ".." || safe.find('/') != std::string::npos ||
      safe.find('\0') != std::string::npos)
    std::abort();
  return 0;
}
