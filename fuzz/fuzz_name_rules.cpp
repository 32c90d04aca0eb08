// Names read from disks through the FAT writer's name fixing, the safe-component rule and the
// display and path rule: the result is one path component that cannot leave the destination
// folder, and a displayed name has no "/" or control character and finds its node again, even
// beside another entry of the same name.
#include <cstdlib>
#include <string>

#include "browse/node_path.h"
#include "browse/node_text.h"
#include "core/safe_name.h"
#include "recover/fix_file_name.h"

namespace {

void CheckPathRule(const std::string& raw) {
  using namespace vellumar;
  const std::string shown = ConvertName(raw);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/') std::abort();
  }
  FsNode root;
  root.SetNodeType(node_type::kFolder);
  for (int i = 0; i < 2; ++i) {
    FsNode& child = root.children.emplace_back();
    child.name = raw;
    child.parent = &root;
    child.SetNodeType(node_type::kFile);
  }
  for (const FsNode& child : root.children) {
    if (raw.empty()) continue;  // an empty name is a skipped step
    if (FindNodePath(root, NodePathOf(child)) != &child) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  std::string name(reinterpret_cast<const char*>(data), size);
  CheckPathRule(name);
  FixFileName(name, DamagedNameState{});
  if (name.find_first_of("?/:*\\\"<>|") != std::string::npos) std::abort();
  const std::string safe = SafeComponent(name);
  if (safe.empty() || safe == "." || safe == ".." || safe.find('/') != std::string::npos ||
      safe.find('\0') != std::string::npos)
    std::abort();
  return 0;
}
