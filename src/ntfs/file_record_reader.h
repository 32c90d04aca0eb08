// The decoded file record and the record reader: locate a record, read it, check it and decode
// the attributes that matter, following the attribute list into extension records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "ntfs/boot_sector.h"
#include "ntfs/data_runs.h"

namespace vellumar {

struct NtfsFileName {
  uint64_t parentReference = 0;
  uint64_t times[4] = {};  // creation, modification, record change, access
  uint64_t allocatedSize = 0;
  uint64_t realSize = 0;
  uint32_t fileAttributes = 0;
  uint32_t reparseValue = 0;
  uint8_t nameLength = 0;
  uint8_t nameSpace = 0;
  std::string name;  // UTF-8
};

// The unnamed data stream.
struct NtfsDataStream {
  bool present = false;
  bool nonResident = false;
  uint16_t flags = 0;               // attribute flags: 0x0001 compressed, 0x4000 encrypted
  uint8_t compressionUnitLog2 = 0;  // 0: not compressed
  uint64_t dataSize = 0;
  uint64_t initializedSize = 0;
  bool sizesKnown = false;    // the extent at VCN 0 (which holds the sizes) was met
  std::vector<DataRun> runs;  // every extent's runs, in VCN order
  bool runsDamaged = false;
  std::vector<std::byte> residentValue;
};

struct NtfsFileRecord {
  uint32_t recordNumber = 0;
  uint64_t baseReference = 0;
  uint16_t sequence = 0;
  uint16_t recordFlags = 0;
  uint8_t nodeType = 0;  // node_type values; 0 for flags outside the table
  bool hasStandardInformation = false;
  uint64_t standardTimes[4] = {};   // creation, modification, record change, access
  std::vector<NtfsFileName> names;  // in record order
  int chosenName = -1;              // index into names: the name the record is shown by
  uint64_t realSize = 0;            // the data size, or without data the largest name size
  NtfsDataStream data;
  std::vector<DataRun> indexRuns;             // of the index allocation
  std::vector<uint64_t> extensionReferences;  // records holding further data or index parts
  std::vector<DataRun> attributeListRuns;     // of a non-resident attribute list
  uint64_t attributeListSize = 0;
  bool extensionsMissing = false;  // an extension record could not be read

  const NtfsFileName* Chosen() const { return chosenName < 0 ? nullptr : &names[static_cast<std::size_t>(chosenName)]; }
};

// The node type of record flags: 0 → deleted file, 1 → file, 2 → deleted folder, 3 or 7 →
// folder; 0 for anything else.
uint8_t NodeTypeOfRecordFlags(uint16_t flags);

// Decodes a checked record (the fix-up already applied). requestedNumber stands in for the
// record number of a record without one (update-sequence offset 0x2A). A resident data value
// is copied only with keepResidentValue (its size is kept either way). False when the
// attribute walk fails.
bool DecodeFileRecord(ByteView record, uint32_t requestedNumber, NtfsFileRecord& out, bool keepResidentValue = true);

// Where record n lies, as a byte offset of the volume; nullopt when it cannot be found.
using RecordLocator = std::function<std::optional<uint64_t>(uint64_t n)>;

// Record n through the MFT's runs (VCN-ordered, as decoded from record 0).
RecordLocator LocateByRuns(const NtfsGeometry& geometry, const std::vector<DataRun>& mftRuns);

// Record number → byte offset of the volume where the record was found.
using RecordOffsetIndex = std::unordered_map<uint32_t, uint64_t>;

// Record n through the sweep's record index.
RecordLocator LocateByIndex(const RecordOffsetIndex& recordIndex);

// Reads, checks and decodes the record at a byte offset, then the extension records its
// attribute list names (found through locate). False when the record cannot be read, fails
// its check or its attribute walk.
bool ReadFileRecordAt(const VolumeView& view, const NtfsGeometry& geometry, uint64_t offset, uint32_t n,
                      const RecordLocator& locate, NtfsFileRecord& out);

}  // namespace vellumar
