/*
 * Keeps the block list of an imaging run and turns it into mapfile text and back. Mark is the one
 * place that changes the list: it splits the blocks a range cuts, puts the new one in and merges
 * equal neighbours, so the list stays contiguous from 0. ParseImagingMap checks each block line
 * and then feeds it to Mark, and FormatImagingMap prints the merged blocks. Unfinished only reads
 * the list, to tell what is still to be copied.
 */
#include "tools/imaging_map.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace vellumar {
namespace {

bool IsBlockStatus(char c) {
  return c == map_status::kNonTried || c == map_status::kNonTrimmed || c == map_status::kNonScraped ||
         c == map_status::kBadSector || c == map_status::kFinished;
}

// Status of the whole copy: the block statuses and 'F' filling, 'G' generating.
bool IsCurrentStatus(char c) { return IsBlockStatus(c) || c == 'F' || c == 'G'; }

// Splits a line at blanks.
std::vector<std::string_view> Fields(std::string_view line) {
  // The fields are views into the caller's text, which must outlive them. '\r' counts as a blank,
  // so lines ending in CR LF parse alike.
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t begin = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > begin) fields.push_back(line.substr(begin, i - begin));
  }
  return fields;
}

// A number as ddrescue writes it: 0x-prefixed hexadecimal, or decimal.
std::optional<uint64_t> Number(std::string_view text) {
  int base = 10;
  // std::from_chars takes no 0x prefix, so it is cut off here. A bare "0x" stays decimal and fails
  // below, because parsing stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole field must be used up: "12k" is refused, as is a value beyond 64 bits, which
  // from_chars reports through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<char> StatusChar(std::string_view text) {
  // Tests the length alone; whether the character is a status is for the parser to decide, since
  // the status line allows more of them than a block line.
  if (text.size() != 1) return std::nullopt;
  return text[0];
}

std::optional<ImagingMap> Fail(std::string* error, std::size_t lineNumber, const char* what) {
  if (error) *error = "line " + std::to_string(lineNumber) + ": " + what;
  return std::nullopt;
}

}  // namespace

void ImagingMap::Mark(uint64_t pos, uint64_t size, char status) {
  // Clipped so that pos + size cannot wrap around, which would put end before pos.
  size = std::min(size, std::numeric_limits<uint64_t>::max() - pos);
  if (size == 0) return;
  const uint64_t end = pos + size;
  // Growing first guarantees that blocks cover [pos, end), so first below is a real block and last
  // lies behind it. Marking 100 to 150 in an empty map first makes one non-tried block from 0 to
  // 150.
  if (End() < end) {
    if (!blocks_.empty() && blocks_.back().status == map_status::kNonTried)
      blocks_.back().size = end - blocks_.back().pos;
    else
      blocks_.push_back({End(), end - End(), map_status::kNonTried});
  }
  // Blocks [first, last) overlap [pos, end); the parts of them outside stay as they were.
  auto first =
      std::partition_point(blocks_.begin(), blocks_.end(), [pos](const MapBlock& b) { return b.pos + b.size <= pos; });
  auto last = std::partition_point(first, blocks_.end(), [end](const MapBlock& b) { return b.pos < end; });
  std::vector<MapBlock> middle;
  if (first->pos < pos) middle.push_back({first->pos, pos - first->pos, first->status});
  middle.push_back({pos, size, status});
  // The block holding the last byte of the range; it may be the same as *first. Marking 40 to 60
  // bad in a finished block 0 to 100 gives 0 to 40 finished, 40 to 60 bad, 60 to 100 finished.
  // Both remainders must be taken before the erase, which invalidates tail.
  const MapBlock& tail = *(last - 1);
  if (tail.pos + tail.size > end) middle.push_back({end, tail.pos + tail.size - end, tail.status});
  const std::size_t at = static_cast<std::size_t>(first - blocks_.begin());
  blocks_.erase(first, last);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), middle.begin(), middle.end());
  // Merge the changed stretch with its neighbours.
  const std::size_t from = at > 0 ? at - 1 : 0;
  // One block on either side is enough, as the rest of the list was merged already. With 0 to 10
  // finished, marking 10 to 20 finished compares blocks 0 and 1 and leaves a single block 0 to 20.
  const std::size_t to = std::min(blocks_.size(), at + middle.size() + 1);
  std::size_t out = from;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (blocks_[i].status == blocks_[out].status)
      blocks_[out].size += blocks_[i].size;
    else
      blocks_[++out] = blocks_[i];
  }
  // Drops the slots that merging left over between the last block kept and the end of the stretch.
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(out + 1),
                blocks_.begin() + static_cast<std::ptrdiff_t>(to));
}

std::vector<MapBlock> ImagingMap::Unfinished(uint64_t pos, uint64_t size) const {
  size = std::min(size, std::numeric_limits<uint64_t>::max() - pos);
  const uint64_t end = pos + size;
  std::vector<MapBlock> out;
  // Joins pieces that touch even when their statuses differ, and keeps the status of the first:
  // non-tried 0 to 10 and bad 10 to 20 come out as 0 to 20 non-tried. An empty or reversed range,
  // from a block outside the request, adds nothing.
  auto add = [&out](uint64_t from, uint64_t to, char status) {
    if (from >= to) return;
    if (!out.empty() && out.back().pos + out.back().size == from)
      out.back().size += to - from;
    else
      out.push_back({from, to - from, status});
  };
  for (const MapBlock& b : blocks_) {
    const uint64_t from = std::max(pos, b.pos), to = std::min(end, b.pos + b.size);
    if (b.status != map_status::kFinished) add(from, to, b.status);
  }
  // Bytes past the end of the map count as non-tried, so an empty map returns the whole range.
  add(std::max(pos, End()), end, map_status::kNonTried);
  return out;
}

std::optional<ImagingMap> ParseImagingMap(std::string_view text, std::string* error) {
  ImagingMap map;
  bool haveStatusLine = false;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++lineNumber;
    const std::vector<std::string_view> fields = Fields(line);
    // Comment and blank lines are skipped but counted, so that error messages give the line's
    // place in the text.
    if (fields.empty() || fields[0][0] == '#') continue;
    if (!haveStatusLine) {
      const auto pos = Number(fields[0]);
      const auto status = fields.size() >= 2 ? StatusChar(fields[1]) : std::nullopt;
      // The pass may be left out and is then 1.
      const auto pass = fields.size() == 3 ? Number(fields[2]) : std::optional<uint64_t>(1);
      if (fields.size() > 3 || !pos || !status || !IsCurrentStatus(*status) || !pass || *pass == 0 ||
          *pass > std::numeric_limits<unsigned>::max())
        return Fail(error, lineNumber, "not a status line (current_pos current_status [current_pass])");
      map.currentPos = *pos;
      map.currentStatus = *status;
      map.currentPass = static_cast<unsigned>(*pass);
      haveStatusLine = true;
      continue;
    }
    const auto pos = fields.size() == 3 ? Number(fields[0]) : std::nullopt;
    const auto size = fields.size() == 3 ? Number(fields[1]) : std::nullopt;
    const auto status = fields.size() == 3 ? StatusChar(fields[2]) : std::nullopt;
    if (!pos || !size || !status || !IsBlockStatus(*status))
      return Fail(error, lineNumber, "not a block line (pos size status)");
    // Refused here because Mark would drop an empty block and shorten an overlong one without a
    // word.
    if (*size == 0 || *size > std::numeric_limits<uint64_t>::max() - *pos)
      return Fail(error, lineNumber, "block size out of range");
    // The first block may start past 0 (the bytes before it are non-tried); the others follow
    // on without gap or overlap.
    if (!map.Blocks().empty() && *pos != map.End())
      return Fail(error, lineNumber, *pos < map.End() ? "block overlaps the one before" : "gap before the block");
    // Neighbouring lines of one status merge, so the map may hold fewer blocks than the text has
    // lines; End() is still where the last line ended.
    map.Mark(*pos, *size, *status);
  }
  if (!haveStatusLine) return Fail(error, lineNumber, "no status line");
  return map;
}

std::string FormatImagingMap(const ImagingMap& map, std::string_view command) {
  // Every heading starts with '#', so ParseImagingMap skips it when the text is read back.
  std::string text = "# Mapfile. Created by vellumar\n# Command line: ";
  // A line break in a name would end the comment and break the map.
  for (char c : command) text += c == '\n' || c == '\r' ? ' ' : c;
  text += "\n# current_pos  current_status  current_pass\n";
  char line[96];
  // The 8 digits are a minimum; positions from 4 GiB on print longer, up to 16 digits, which still
  // fit the buffer.
  std::snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               %u\n", map.currentPos, map.currentStatus,
                map.currentPass);
  text += line;
  text += "#      pos        size  status\n";
  for (const MapBlock& b : map.Blocks()) {
    std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", b.pos, b.size, b.status);
    text += line;
  }
  return text;
}

}  // namespace vellumar
