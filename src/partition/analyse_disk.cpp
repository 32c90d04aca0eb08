#include "partition/analyse_disk.h"

namespace vellumar {

void AnalyseDisk(const BlockDevice&, DiskInfo&, DiskList&) {}

}  // namespace vellumar
