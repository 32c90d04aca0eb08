// NTFS time stamps (FILETIME: 100 ns units since 1601-01-01 UTC).
#pragma once

#include <cstdint>

namespace vellumar {

// Seconds since 1970-01-01 UTC; 0 for a FILETIME of 0, and a negative FILETIME counts as 0.
int64_t NtfsTimeToUnix(uint64_t filetime);

}  // namespace vellumar
