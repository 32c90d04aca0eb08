/*
 * Joins the four identity fields in a fixed order, with no separator between them.
 */
#include "core/records.h"

namespace vellumar {

std::string DiskIdentity(const DiskInfo& disk) {
  return disk.vendorId + disk.productId + disk.diskNumber + disk.productRevision;
}

}  // namespace vellumar
