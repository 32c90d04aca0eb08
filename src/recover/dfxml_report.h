// The audit report of a recovery in Digital Forensics XML: every file and link written, its
// source on the volume (path, inode or record number, byte runs), its SHA-256 and its
// unreadable ranges, so that others can check the recovery later. The report validates against
// the DFXML schema, which has no extension points: what it has no element for is given in
// <?vellumar name="value" ...?> processing instructions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/volume_opener.h"
#include "fs/fs_kind.h"
#include "recover/written_record.h"

namespace vellumar {

struct ReportSource {
  std::string image;                    // the image file or device read
  std::string volume;                   // the volume's name as the disk list gives it
  FsKind kind = FsKind::kNone;          // its file system
  std::optional<uint64_t> imageOffset;  // where the volume starts on the image, when it is one range
  std::string commandLine;              // "" when the save did not come from a command line
  std::string destination;              // the destination folder; written paths are given below it
  int64_t startTime = 0;                // seconds since 1970-01-01 UTC
};

// The source of a save from volume ref, starting now: the holding disk's device or image, the
// volume's name, and its start on the image where it is one range of one disk.
ReportSource ReportSourceOf(const VolumeRef& ref, FsKind kind, std::string destination);

// The report's name for a save into destination that starts at startTime:
// "vellumar-report-YYYYMMDD-HHMMSS.xml" inside it.
std::string ReportPathIn(const std::string& destination, int64_t startTime);

// Writes the report to path, which must not exist yet; false with error set when it cannot be written whole. A further
// name made as a hard link carries the hash of its first copy.
bool WriteDfxmlReport(const std::string& path, const ReportSource& source, const std::vector<WrittenRecord>& records,
                      std::string* error);

}  // namespace vellumar
