#include "recover/dfxml_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

#include "browse/node_text.h"
#include "fs/probe_table.h"

namespace vellumar {

namespace {

// Markup characters escaped; text is valid UTF-8 without control characters.
std::string XmlEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Raw bytes (a name from a disk, a path given) as XML text: through ConvertName first.
std::string Xml(std::string_view raw) { return XmlEscape(ConvertName(raw)); }

// A path of raw components: each converted on its own, so that "/" stays the separator.
std::string XmlPath(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    const auto slash = path.find('/');
    out += Xml(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    out += '/';
    path.remove_prefix(slash + 1);
  }
  return out;
}

std::string IsoTime(int64_t seconds) {
  std::string text = FormatNodeTime(seconds);
  text[10] = 'T';
  return text + "Z";
}

// The written path below the destination folder.
std::string_view BelowDestination(std::string_view written, const std::string& destination) {
  if (written.size() > destination.size() && written.substr(0, destination.size()) == destination &&
      (written[destination.size()] == '/' || destination == "/")) {
    written.remove_prefix(destination.size());
    while (!written.empty() && written.front() == '/') written.remove_prefix(1);
  }
  return written;
}

class XmlFile {
 public:
  // A new file only: an existing one is never overwritten.
  explicit XmlFile(const std::string& path) : file_(std::fopen(path.c_str(), "wx")) {}
  ~XmlFile() {
    if (file_) std::fclose(file_);
  }
  bool open() const { return file_ != nullptr; }
  void Line(const std::string& text) {
    if (file_ && std::fputs(text.c_str(), file_) < 0) failed_ = true;
    if (file_ && std::fputc('\n', file_) == EOF) failed_ = true;
  }
  // Flushes and closes; false when any write failed.
  bool Close() {
    const bool ok = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
  }

 private:
  std::FILE* file_;
  bool failed_ = false;
};

std::string Element(const char* name, const std::string& text) {
  return std::string("<") + name + ">" + text + "</" + name + ">";
}

// A piece of a file as a DFXML byte run: read from volumeOffset, or unreadable (written as zeros)
// at volumeOffset, or unreadable where no run places it (no volumeOffset).
struct Piece {
  uint64_t fileOffset = 0;
  uint64_t length = 0;
  std::optional<uint64_t> volumeOffset;
  bool unreadable = false;
};

// The record's runs split where its unreadable ranges meet them, with the unreadable bytes that
// lie in no run, in file order: the byte runs that make up exactly the bytes written.
std::vector<Piece> PiecesOf(const WrittenRecord& r) {
  std::vector<ByteRun> runs = r.runs;
  std::vector<UnreadableRange> bad = r.unreadable;
  std::ranges::sort(runs, {}, &ByteRun::fileOffset);
  std::ranges::sort(bad, {}, &UnreadableRange::offset);
  std::vector<Piece> pieces;
  for (const ByteRun& run : runs) {
    uint64_t at = run.fileOffset;
    const uint64_t end = run.fileOffset + run.length;
    const auto upTo = [&](uint64_t to, bool unreadable) {
      if (to <= at) return;
      pieces.push_back({at, to - at, run.volumeOffset + (at - run.fileOffset), unreadable});
      at = to;
    };
    for (const UnreadableRange& u : bad) {
      if (u.offset + u.length <= at || u.offset >= end) continue;
      upTo(u.offset, false);
      upTo(std::min(u.offset + u.length, end), true);
    }
    upTo(end, false);
  }
  for (const UnreadableRange& u : bad) {
    uint64_t at = u.offset;
    const uint64_t end = u.offset + u.length;
    for (const ByteRun& run : runs) {
      if (run.fileOffset + run.length <= at || run.fileOffset >= end) continue;
      if (run.fileOffset > at) pieces.push_back({at, run.fileOffset - at, std::nullopt, true});
      at = run.fileOffset + run.length;
    }
    if (end > at) pieces.push_back({at, end - at, std::nullopt, true});
  }
  std::ranges::sort(pieces, {}, &Piece::fileOffset);
  return pieces;
}

// One byte run; an unreadable one is filled with zeros, as the written file holds it.
std::string ByteRunElement(const Piece& p, const ReportSource& source) {
  std::string line = "<byte_run file_offset=\"" + std::to_string(p.fileOffset) + "\"";
  if (p.volumeOffset) {
    line += " fs_offset=\"" + std::to_string(*p.volumeOffset) + "\"";
    if (source.imageOffset) line += " img_offset=\"" + std::to_string(*source.imageOffset + *p.volumeOffset) + "\"";
  }
  line += " len=\"" + std::to_string(p.length) + "\"";
  if (p.unreadable) line += " fill=\"0\" type=\"unreadable\"";
  return line + "/>";
}

// What DFXML has no element for, as a processing instruction "<?vellumar name="value" ...?>",
// which schema validation passes over; values escaped as attribute values are.
std::string VellumarInstruction(const std::vector<std::pair<const char*, std::string>>& values) {
  std::string text = "<?vellumar";
  for (const auto& [name, value] : values) text += std::string(" ") + name + "=\"" + value + "\"";
  return text + "?>";
}

// The elements in the order the DFXML schema's fileobject sequence gives them.
void WriteRecord(XmlFile& out, const ReportSource& source, const WrittenRecord& r, const std::string& sha256) {
  const std::string in = "      ";
  out.Line("    <fileobject>");
  std::string_view volumePath = r.volumePath;
  while (!volumePath.empty() && volumePath.front() == '/') volumePath.remove_prefix(1);
  // volumePath is a listed path: valid UTF-8 already; only the markup is escaped.
  out.Line(in + Element("filename", XmlEscape(volumePath)));
  out.Line(in + Element("name_type", r.symlink ? "l" : "r"));
  out.Line(in + Element("filesize", std::to_string(r.size)));
  out.Line(in + (r.deleted ? Element("unalloc", "1") : Element("alloc", "1")));
  out.Line(in + Element("inode", std::to_string(r.number)));
  if (r.mode != 0) out.Line(in + Element("mode", std::to_string(r.mode)));
  out.Line(in + Element("mtime", IsoTime(r.modifyTime)));
  // XFS keeps the inode change time; FAT and NTFS the creation time.
  if (source.kind == FsKind::kXfs) out.Line(in + Element("ctime", IsoTime(r.changeTime)));
  out.Line(in + Element("atime", IsoTime(r.accessTime)));
  if (source.kind != FsKind::kXfs) out.Line(in + Element("crtime", IsoTime(r.changeTime)));
  const std::vector<Piece> pieces = PiecesOf(r);
  if (!pieces.empty()) {
    out.Line(in + "<byte_runs>");
    for (const Piece& p : pieces) out.Line(in + "  " + ByteRunElement(p, source));
    out.Line(in + "</byte_runs>");
  }
  if (!sha256.empty()) out.Line(in + "<hashdigest type=\"sha256\">" + sha256 + "</hashdigest>");
  std::vector<std::pair<const char*, std::string>> extra{
      {"written_as", XmlPath(BelowDestination(r.writtenPath, source.destination))}};
  if (r.hardLink) extra.emplace_back("hard_link", "1");
  if (!r.damage.empty()) extra.emplace_back("untrusted", XmlEscape(r.damage));
  out.Line(in + VellumarInstruction(extra));
  out.Line("    </fileobject>");
}

}  // namespace

ReportSource ReportSourceOf(const VolumeRef& ref, FsKind kind, std::string destination) {
  ReportSource source;
  if (ref.disk) source.image = ref.disk->devicePath;
  source.volume = ref.partition ? ref.partition->name : ref.logicalVolume ? ref.logicalVolume->name : std::string();
  source.kind = kind;
  if (ref.partition && ref.disk && ref.disk->kind == disk_kind::kDisk &&
      ref.partition->memberLayout == member_layout::kSingle) {
    source.imageOffset = ref.partition->startSector * SECTOR_SIZE;
  }
  source.destination = std::move(destination);
  source.startTime = std::time(nullptr);
  return source;
}

std::string ReportPathIn(const std::string& destination, int64_t startTime) {
  std::string stamp = FormatNodeTime(startTime);  // "YYYY-MM-DD HH:MM:SS"
  std::erase(stamp, '-');
  std::erase(stamp, ':');
  stamp[8] = '-';
  return (destination == "/" ? std::string() : destination) + "/vellumar-report-" + stamp + ".xml";
}

bool WriteDfxmlReport(const std::string& path, const ReportSource& source, const std::vector<WrittenRecord>& records,
                      std::string* error) {
  XmlFile out(path);
  if (!out.open()) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  // The hash of each first copy, for the further names linked to it.
  std::map<uint64_t, std::string> firstCopies;
  for (const WrittenRecord& r : records)
    if (!r.hardLink && !r.sha256.empty()) firstCopies.emplace(r.number, r.sha256);

  out.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  out.Line("<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\"");
  out.Line("       xmlns:dc=\"http://purl.org/dc/elements/1.1/\" version=\"1.2.0\">");
  out.Line("  <metadata>");
  out.Line("    " + Element("dc:type", "Recovery report"));
  out.Line("  </metadata>");
  out.Line("  <creator>");
  out.Line("    " + Element("program", "vellumar"));
  out.Line("    " + Element("version", VELLUMAR_VERSION));
  out.Line("    <execution_environment>");
  if (!source.commandLine.empty()) out.Line("      " + Element("command_line", XmlPath(source.commandLine)));
  out.Line("      " + Element("start_time", IsoTime(source.startTime)));
  out.Line("    </execution_environment>");
  out.Line("  </creator>");
  out.Line("  <source>");
  out.Line("    " + Element("image_filename", XmlPath(source.image)));
  out.Line("  </source>");
  out.Line(source.imageOffset ? "  <volume offset=\"" + std::to_string(*source.imageOffset) + "\">" : "  <volume>");
  out.Line("    " + Element("ftype_str", XmlEscape(FsKindText(source.kind))));
  out.Line("    " + VellumarInstruction({{"volume_name", Xml(source.volume)}, {"destination", XmlPath(source.destination)}}));
  for (const WrittenRecord& r : records) {
    const auto first = r.hardLink ? firstCopies.find(r.number) : firstCopies.end();
    WriteRecord(out, source, r, first != firstCopies.end() ? first->second : r.sha256);
  }
  out.Line("  </volume>");
  out.Line("</dfxml>");
  if (!out.Close()) {
    if (error) *error = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

}  // namespace vellumar
