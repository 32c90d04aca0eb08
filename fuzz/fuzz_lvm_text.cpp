// The LVM2 metadata text tokenizer and parser, then the group parse of what it read; each
// logical volume of the group is then mapped, its physical volume memberId lying on the
// input itself (the others missing), and read at its start and its end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/group_members.h"
#include "core/volume_opener.h"
#include "partition/lvm_group.h"
#include "partition/lvm_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  constexpr std::string_view kMember = "ETScFYaaaabbbbccccddddeeeeffffff";
  const LvmTextParse parse = ParseLvmText(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto parsed = ParseVolumeGroup(parse.root, kMember);
  if (!parsed) return 0;
  DiskList list;
  const DiskInfo& group = list.Append(parsed->group);
  DiskInfo disk;
  disk.devicePath = "member";
  disk.memberId = std::string(kMember);
  disk.groupId = group.groupId;
  list.Append(disk);
  (void)MissingMembers(list, group);
  DevicePool pool;
  pool.Adopt(std::make_unique<MemoryDevice>(
      std::vector<std::byte>(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size),
      "member"));
  std::array<std::byte, 4096> buffer{};
  for (const LvmLogicalVolume& lv : group.logicalVolumes) {
    const VolumeRef ref{&group, nullptr, &lv};
    (void)CheckVolumeMembers(ref, list, pool);
    const auto view = OpenVolume(ref, list, pool);
    if (!view) continue;
    (void)view->Read(0, buffer);
    (void)view->Read(view->Size() > buffer.size() ? view->Size() - buffer.size() : 0, buffer);
  }
  return 0;
}
