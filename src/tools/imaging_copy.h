// Sector copy of a disk or volume to an image file or onto another disk. The source is read
// in 1 MiB blocks; a block that cannot be read whole is read again sector by sector, and
// every sector that still cannot be read is listed and written as 512 spaces (0x20). A
// reader and a writer thread pass a few aligned blocks between them, so the copy runs at the
// speed of the slower device. The map of what was copied is kept in ddrescue's format.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/volume_view.h"

namespace vellumar {

inline constexpr uint64_t kImagingBlockBytes = 1 << 20;
inline constexpr std::byte kUnreadableFill{0x20};

struct ImagingRequest {
  const VolumeView* source = nullptr;
  uint64_t sectorBase = 0;                   // disk sector of the source's sector 0: the listed numbers are on the disk
  uint64_t startSector = 0;                  // first sector of the source copied
  uint64_t sectorCount = 0;                  // 0: up to the source's end; never past it
  const VolumeView* sectorSource = nullptr;  // the same bytes, read again sector by sector; null: source
  // Told on the writing thread once each block is on the target: the sectors this run has
  // copied so far and the block's unreadable sectors (numbered as listed). May be empty.
  std::function<void(uint64_t sectorsCopied, std::span<const uint64_t> unreadable)> blockWritten = nullptr;
};

struct ImagingResult {
  uint64_t sectorsCopied = 0;        // sectors written by this run, read or filled
  std::vector<uint64_t> unreadable;  // the filled sectors, in order (sectorBase + source sector)
  bool stopped = false;              // the operator stopped the copy
  bool failed = false;               // a write failed or the target could not be used
  std::string error;                 // why, when failed
  std::string mapPath;               // the mapfile kept beside an image file
};

// The text of row ordinal (from 1) of the bad-sector list.
MessageText UnreadableSectorText(std::size_t ordinal);

// The mapfile of an image file.
std::string MapPathOf(const std::string& imagePath);

// The bytes of the source that request copies: [first, first + length) of the volume.
struct ImagingDomain {
  uint64_t first = 0;
  uint64_t length = 0;
};
// nullopt when the start lies at or past the source's end.
std::optional<ImagingDomain> DomainOf(const ImagingRequest& request);

// To a new image file at path, with its map at MapPathOf(path). When that map exists, the
// copy goes on in the existing file and reads only what the map does not give as finished.
// command is recorded in the map's comment.
ImagingResult CopyToFile(const ImagingRequest& request, const std::string& path, std::string_view command,
                         Progress& progress);

// Onto the block device at path from targetStartSector on, after the checks of
// OpenTargetDisk (sourceDevices: where the source's bytes lie).
ImagingResult CopyToDisk(const ImagingRequest& request, const std::string& path, uint64_t targetStartSector,
                         const std::vector<std::string>& sourceDevices, Progress& progress);

// Reads one sector (sector.size() bytes, the last one of a source may be short) at a byte
// offset of the source into sector; when it cannot be read whole, fills it with 0x20 and
// returns false.
bool CopySector(const VolumeView& source, uint64_t offset, std::span<std::byte> sector);

}  // namespace vellumar
