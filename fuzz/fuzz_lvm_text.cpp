// The LVM2 metadata text tokenizer and parser, then the group parse of what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "partition/lvm_group.h"
#include "partition/lvm_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const LvmTextParse parse = ParseLvmText(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)ParseVolumeGroup(parse.root, "ETScFYaaaabbbbccccddddeeeeffffff");
  return 0;
}
