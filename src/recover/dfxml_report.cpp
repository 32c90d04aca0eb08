#include "recover/dfxml_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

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
  out.Line(in + Element("atime", IsoTime(r.accessTime)));
  // XFS keeps the inode change time; FAT and NTFS the creation time.
  out.Line(in + Element(source.kind == FsKind::kXfs ? "ctime" : "crtime", IsoTime(r.changeTime)));
  if (!r.runs.empty()) {
    out.Line(in + "<byte_runs>");
    for (const ByteRun& run : r.runs) {
      std::string line = in + "  <byte_run file_offset=\"" + std::to_string(run.fileOffset) + "\" fs_offset=\"" +
                         std::to_string(run.volumeOffset) + "\"";
      if (source.imageOffset) line += " img_offset=\"" + std::to_string(*source.imageOffset + run.volumeOffset) + "\"";
      out.Line(line + " len=\"" + std::to_string(run.length) + "\"/>");
    }
    out.Line(in + "</byte_runs>");
  }
  if (!sha256.empty()) out.Line(in + "<hashdigest type=\"sha256\">" + sha256 + "</hashdigest>");
  out.Line(in + Element("vellumar:written_as", XmlPath(BelowDestination(r.writtenPath, source.destination))));
  if (r.hardLink) out.Line(in + "<vellumar:hard_link/>");
  for (const UnreadableRange& u : r.unreadable) {
    out.Line(in + "<vellumar:unreadable file_offset=\"" + std::to_string(u.offset) + "\" len=\"" +
             std::to_string(u.length) + "\"/>");
  }
  if (!r.damage.empty()) out.Line(in + Element("vellumar:untrusted", XmlEscape(r.damage)));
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
  out.Line("       xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
  out.Line("       xmlns:vellumar=\"urn:vellumar:recovery-report\" version=\"1.2.0\">");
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
  out.Line("    " + Element("vellumar:volume_name", Xml(source.volume)));
  out.Line("    " + Element("vellumar:destination", XmlPath(source.destination)));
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
