#include "core/volume_opener.h"

#include "core/logical_volume_view.h"
#include "core/member_volume_layout.h"

namespace vellumar {

std::unique_ptr<VolumeView> OpenVolume(const VolumeRef& volume, const DiskList& list, DevicePool& pool,
                                       std::string* error) {
  std::unique_ptr<VolumeView> view;
  if (volume.disk != nullptr && volume.partition != nullptr) {
    view = OpenPartitionView(*volume.disk, *volume.partition, pool, error);
  } else if (volume.disk != nullptr && volume.logicalVolume != nullptr) {
    view = OpenLogicalVolumeView(list, *volume.disk, *volume.logicalVolume, pool);
    if (!view && error) *error = "it is not a logical volume of an LVM2 group";
  } else if (error) {
    *error = "no volume given";
  }
  return view;
}

LayoutHealth CheckVolumeMembers(const VolumeRef& volume, const DiskList& list, DevicePool& pool) {
  if (volume.disk == nullptr) return LayoutHealth::kWhole;
  if (volume.partition != nullptr)
    return volume.partition->memberLayout == member_layout::kSingle
               ? LayoutHealth::kWhole
               : CheckLayout(MemberVolumeLayout(*volume.partition, pool));
  if (volume.logicalVolume != nullptr && volume.disk->kind == disk_kind::kLvmGroup)
    return CheckLayout(LogicalVolumeLayout(list, *volume.disk, *volume.logicalVolume, pool));
  return LayoutHealth::kWhole;
}

}  // namespace vellumar
