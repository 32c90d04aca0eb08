/*
 * Converts by whole-second division and an epoch shift, so positive stamps before 1970 come out
 * negative.
 */
#include "ntfs/ntfs_time.h"

#include "ntfs/ntfs_format.h"

namespace vellumar {

int64_t NtfsTimeToUnix(uint64_t filetime) {
  if (filetime == 0 || static_cast<int64_t>(filetime) < 0) return 0;
  return static_cast<int64_t>(filetime / ntfs::kFiletimeTicksPerSecond) - ntfs::kFiletimeUnixEpochSeconds;
}

}  // namespace vellumar
