// Office 97-2003 carving: a compound file found by its signature, named from its
// summary information.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/byte_view.h"

namespace vellumar {

struct CarvedOffice {
  std::string name;   // title + number, or author + number + number; then ".doc", ".xls" or ".ppt"
  uint64_t size = 0;  // OfficeRule::sectorBytes × FAT sectors × 128
};

// True when the bytes begin with the compound-file signature D0 CF 11 E0 A1 B1 1A E1.
bool IsCompoundFileStart(ByteView bytes);

// The compound file's number of FAT sectors (u32 at 44 of its header).
uint32_t CompoundFatSectorCount(ByteView header);

// Reads bytes at a sector (of the volume's sector size) counted from the document's first
// sector; false when they cannot be read.
using DocumentReader = std::function<bool(uint64_t sector, std::span<std::byte> out)>;

// Where the FAT and NTFS readings of the summary stream differ.
struct OfficeRule {
  uint32_t maxValueOffset = 1023;  // a property value offset above this ends the walk
  uint32_t maxValueLength = 2047;  // a value length above this ends the walk
  bool limitIsNotFound = false;    // true: a walk ended by a limit finds no document
  uint32_t sectorBytes = 512;      // the size is sectorBytes × FAT sectors × 128
};

// The document whose first sector is header (512 bytes), numbered number: its summary
// information stream is found among the first eight directory entries. nullopt when there is
// none, its property count does not fit, or a limit ends the walk under limitIsNotFound.
std::optional<CarvedOffice> IdentifyOfficeDocument(ByteView header, uint32_t number, const DocumentReader& read,
                                                   const OfficeRule& rule);

// The length of the compound file whose first sector is header: the end of the last sector its
// FAT marks as used (sectors of 512 bytes). nullopt when the FAT is not wholly named in the
// header, cannot be read or marks nothing used.
std::optional<uint64_t> CompoundFileLength(ByteView header, const DocumentReader& read);

}  // namespace vellumar
