// The VBLK record area of a dynamic disk's database: the first byte picks the record size
// (as the VMDB would), the rest is the area; the records found are built into volumes. The
// first sector is also tried as a PRIVHEAD.
#include <cstddef>
#include <cstdint>

#include "core/disk_list.h"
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
  return 0;
}
