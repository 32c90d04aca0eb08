#include "partition/dynamic_disk.h"

#include "core/byte_view.h"

namespace vellumar {

bool AnalyseDynamicDisk(const BlockDevice& device, DiskInfo&, DiskList&) {
  const auto sector = ReadBytes(device, 6 * SECTOR_SIZE, SECTOR_SIZE);
  return ByteView(sector).Matches(0, "PRIVHEAD") && false;
}

}  // namespace vellumar
