// The one way from a listed volume to the reader of its bytes: partitions, regions,
// dynamic-disk volumes and LVM2 logical volumes alike.
#pragma once

#include <memory>
#include <string>

#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/layout_mapper.h"
#include "core/records.h"
#include "core/volume_view.h"

namespace vellumar {

// A volume of the disk list: a partition, region or dynamic volume of disk, or a logical
// volume of disk, an LVM2 group.
struct VolumeRef {
  const DiskInfo* disk = nullptr;
  const PartitionInfo* partition = nullptr;
  const LvmLogicalVolume* logicalVolume = nullptr;
};

// The view of the volume's bytes, its members and physical volumes found in list. nullptr
// with error set when the holding disk cannot be opened or the reference names nothing.
std::unique_ptr<VolumeView> OpenVolume(const VolumeRef& volume, const DiskList& list, DevicePool& pool,
                                       std::string* error = nullptr);

// How the members of a volume over members (a dynamic volume, a logical volume) stand:
// incomplete when some bytes lie on a missing member, past a member's device end or in no
// segment; degraded when a member lacks but its bytes read from a copy or are rebuilt
// (RAID-5). A single extent of one disk is whole.
LayoutHealth CheckVolumeMembers(const VolumeRef& volume, const DiskList& list, DevicePool& pool);

}  // namespace vellumar
