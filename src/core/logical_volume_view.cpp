#include "core/logical_volume_view.h"

namespace vellumar {

std::unique_ptr<VolumeView> OpenLogicalVolumeView(const DiskList&, const DiskInfo&, const LvmLogicalVolume&,
                                                  DevicePool&) {
  return nullptr;
}

}  // namespace vellumar
