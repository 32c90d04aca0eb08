// The map of an imaging run in GNU ddrescue's mapfile format: which bytes of the source are
// copied ('+'), which sectors could not be read ('-') and which were not tried yet ('?').
// Positions are byte offsets of the source volume, so that ddrescue can go on from the same
// map (`ddrescue -i START -o 0 SOURCE IMAGE IMAGE.map`) and so can a second imaging run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

namespace map_status {
inline constexpr char kNonTried = '?';
inline constexpr char kNonTrimmed = '*';
inline constexpr char kNonScraped = '/';
inline constexpr char kBadSector = '-';
inline constexpr char kFinished = '+';
}  // namespace map_status

struct MapBlock {
  uint64_t pos = 0;
  uint64_t size = 0;
  char status = map_status::kNonTried;
  bool operator==(const MapBlock&) const = default;
};

// Blocks sorted by position, contiguous from 0, never overlapping, neighbours of one status
// merged.
class ImagingMap {
 public:
  const std::vector<MapBlock>& Blocks() const { return blocks_; }
  uint64_t End() const { return blocks_.empty() ? 0 : blocks_.back().pos + blocks_.back().size; }

  // Gives [pos, pos + size) the status; the map grows with non-tried bytes to reach it.
  void Mark(uint64_t pos, uint64_t size, char status);

  // The parts of [pos, pos + size) that are not finished, in order, as (pos, size) blocks.
  std::vector<MapBlock> Unfinished(uint64_t pos, uint64_t size) const;

  // Status line of the file: where the copy stands and what it is doing ('?' copying,
  // '+' finished).
  uint64_t currentPos = 0;
  char currentStatus = map_status::kNonTried;
  unsigned currentPass = 1;

 private:
  std::vector<MapBlock> blocks_;
};

// Parses mapfile text: '#' comment lines, the status line "POS STATUS [PASS]", then block
// lines "POS SIZE STATUS" in order, contiguous. nullopt (error set) on anything else.
std::optional<ImagingMap> ParseImagingMap(std::string_view text, std::string* error = nullptr);

// The mapfile text of map; comment names the command that wrote it.
std::string FormatImagingMap(const ImagingMap& map, std::string_view command);

}  // namespace vellumar
