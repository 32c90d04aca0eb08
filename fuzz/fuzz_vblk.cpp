// The VBLK record area of a dynamic disk's database: the first byte picks the record size
// (as the VMDB would), the rest is the area; the records found are built into volumes, whose
// members all lie on the input itself, and each volume is read at its start and its end
// through the layout mapper. The first sector is also tried as a PRIVHEAD.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/volume_opener.h"
#include "partition/dynamic_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 1) return 0;
  if (size >= 512) (void)ParsePrivhead(reinterpret_cast<const std::byte*>(data));
  const uint32_t recordSize = data[0] == 0 ? 128 : data[0] * 4u;
  LdmDatabase db;
  ParseVblkRecords(db, ByteView(data + 1, size - 1), recordSize);
  DiskList list;
  DiskInfo group;
  group.kind = disk_kind::kLdmGroup;
  BuildDynamicVolumes(db, group, list);
  DiskInfo disk;
  disk.devicePath = "member";
  disk.ldmDataStart = 63;
  for (const auto& [number, d] : db.disks) {
    disk.memberId = GuidKey(d.guid);
    AttachMemberDisk(group, disk);
  }
  DevicePool pool;
  pool.Adopt(std::make_unique<MemoryDevice>(
      std::vector<std::byte>(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size),
      "member"));
  std::array<std::byte, 4096> buffer{};
  for (const PartitionInfo& volume : group.partitions) {
    const VolumeRef ref{&group, &volume, nullptr};
    (void)CheckVolumeMembers(ref, list, pool);
    const auto view = OpenVolume(ref, list, pool);
    if (!view) continue;
    (void)view->Read(0, buffer);
    (void)view->Read(view->Size() > buffer.size() ? view->Size() - buffer.size() : 0, buffer);
  }
  return 0;
}
