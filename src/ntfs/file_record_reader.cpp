#include "ntfs/file_record_reader.h"

#include <algorithm>

#include "core/text.h"
#include "fs/fs_node.h"
#include "ntfs/attributes.h"
#include "ntfs/file_record.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

// Bounds on what one record may pull in: an attribute list is at most 256 KiB, and a file has
// no more extension records than such a list can name.
constexpr uint64_t kMaxAttributeListBytes = 256 * 1024;
constexpr std::size_t kMaxExtensions = 8192;

void AddExtensions(ByteView list, uint32_t ownNumber, std::vector<uint64_t>& out) {
  std::size_t off = 0;
  while (list.Has(off, ntfs::kListEntryMinBytes)) {
    const std::size_t length = list.U16Le(off + ntfs::kListEntryLength);
    if (length < ntfs::kListEntryMinBytes || !list.Has(off, length)) break;
    const uint32_t type = list.U32Le(off + ntfs::kListEntryType);
    const uint64_t reference = list.U64Le(off + ntfs::kListEntryReference);
    const uint64_t number = ntfs::ReferenceRecord(reference);
    const bool wanted = type == ntfs::kAttrData || type == ntfs::kAttrIndexRoot || type == ntfs::kAttrIndexAllocation;
    if (wanted && number != ownNumber && out.size() < kMaxExtensions &&
        std::find(out.begin(), out.end(), reference) == out.end()) {
      out.push_back(reference);
    }
    off += length;
  }
}

NtfsFileName DecodeFileName(ByteView value) {
  NtfsFileName n;
  n.parentReference = value.U64Le(ntfs::kNameParent);
  for (int i = 0; i < 4; ++i) n.times[i] = value.U64Le(ntfs::kNameTimes + 8 * i);
  n.allocatedSize = value.U64Le(ntfs::kNameAllocatedSize);
  n.realSize = value.U64Le(ntfs::kNameRealSize);
  n.fileAttributes = value.U32Le(ntfs::kNameAttributes);
  n.reparseValue = value.U32Le(ntfs::kNameReparse);
  n.nameLength = value.U8(ntfs::kNameLength);
  n.nameSpace = value.U8(ntfs::kNameSpace);
  n.name = Utf16LeToUtf8(value.Sub(ntfs::kNameText, 2 * std::size_t{n.nameLength}), n.nameLength);
  return n;
}

void DecodeDataAttribute(ByteView record, std::size_t off, bool keepResidentValue, NtfsDataStream& data) {
  if (const auto runBytes = RunListBytes(record, off)) {
    const uint64_t lowestVcn = record.U64Le(off + ntfs::kAttrLowestVcn);
    DecodedRuns decoded = DecodeDataRuns(*runBytes, lowestVcn);
    data.present = true;
    data.nonResident = true;
    data.runsDamaged = data.runsDamaged || decoded.damaged;
    data.runs.insert(data.runs.end(), decoded.runs.begin(), decoded.runs.end());
    if (lowestVcn == 0) {
      data.sizesKnown = true;
      data.flags = record.U16Le(off + ntfs::kAttrFlags);
      data.compressionUnitLog2 = record.U8(off + ntfs::kAttrCompressionUnit);
      data.dataSize = record.U64Le(off + ntfs::kAttrDataSize);
      data.initializedSize = std::min(record.U64Le(off + ntfs::kAttrInitializedSize), data.dataSize);
    }
  } else if (const auto value = ResidentValue(record, off)) {
    data.present = true;
    data.nonResident = false;
    data.sizesKnown = true;
    data.flags = record.U16Le(off + ntfs::kAttrFlags);
    data.dataSize = value->size();
    data.initializedSize = value->size();
    if (keepResidentValue) data.residentValue.assign(value->data(), value->data() + value->size());
  }
}

void SortRuns(std::vector<DataRun>& runs) {
  std::stable_sort(runs.begin(), runs.end(), [](const DataRun& a, const DataRun& b) { return a.vcn < b.vcn; });
}

void SetRealSize(NtfsFileRecord& out) {
  if (out.data.present && out.data.sizesKnown) {
    out.realSize = out.data.dataSize;
    return;
  }
  out.realSize = 0;
  for (const NtfsFileName& n : out.names) out.realSize = std::max(out.realSize, n.realSize);
}

// The parts of an extension record that belong to its base: data extents and index runs.
void MergeExtension(NtfsFileRecord& base, NtfsFileRecord& ext) {
  NtfsDataStream& d = base.data;
  const NtfsDataStream& e = ext.data;
  if (e.present) {
    if (!d.present) d.nonResident = e.nonResident;
    d.present = true;
    d.runs.insert(d.runs.end(), e.runs.begin(), e.runs.end());
    d.runsDamaged = d.runsDamaged || e.runsDamaged;
    if (e.sizesKnown && !d.sizesKnown) {
      d.sizesKnown = true;
      d.nonResident = e.nonResident;
      d.flags = e.flags;
      d.compressionUnitLog2 = e.compressionUnitLog2;
      d.dataSize = e.dataSize;
      d.initializedSize = e.initializedSize;
      d.residentValue = std::move(ext.data.residentValue);
    }
  }
  base.indexRuns.insert(base.indexRuns.end(), ext.indexRuns.begin(), ext.indexRuns.end());
}

// Reads bytes through runs of clusters; false when any part could not be read.
bool ReadThroughRuns(const VolumeView& view, const NtfsGeometry& g, const std::vector<DataRun>& runs, uint64_t length,
                     std::vector<std::byte>& out) {
  out.assign(length, std::byte{0});
  for (const DataRun& run : runs) {
    const uint64_t start = run.vcn * g.clusterBytes;
    if (start >= length) break;
    const uint64_t bytes = std::min(run.length * uint64_t{g.clusterBytes}, length - start);
    if (run.sparse) continue;
    const ReadOutcome r = view.Read(run.lcn * g.clusterBytes, std::span(out).subspan(start, bytes));
    if (!r.ok || r.bytesRead != bytes || r.missingBytes != 0) return false;
  }
  return true;
}

bool ReadCheckedRecord(const VolumeView& view, const NtfsGeometry& g, uint64_t offset, std::vector<std::byte>& buf) {
  buf.assign(g.recordBytes, std::byte{0});
  const ReadOutcome r = view.Read(offset, buf);
  if (!r.ok || r.bytesRead != buf.size() || r.missingBytes != 0) return false;
  return CheckFileRecord(buf, g.recordBytes);
}

}  // namespace

uint8_t NodeTypeOfRecordFlags(uint16_t flags) {
  switch (flags) {
    case 0: return node_type::kDeletedFile;
    case 1: return node_type::kFile;
    case 2: return node_type::kDeletedFolder;
    case 3:
    case 7: return node_type::kFolder;
    default: return node_type::kUnknown;
  }
}

bool DecodeFileRecord(ByteView record, uint32_t requestedNumber, NtfsFileRecord& out, bool keepResidentValue) {
  const uint8_t usaLow = static_cast<uint8_t>(record.U16Le(ntfs::kRecordUsaOffset) & 0xFF);
  out.recordNumber = usaLow == ntfs::kUsaOffsetOld ? requestedNumber : record.U32Le(ntfs::kRecordNumber);
  out.baseReference = record.U64Le(ntfs::kRecordBaseReference);
  out.sequence = record.U16Le(ntfs::kRecordSequence);
  out.recordFlags = record.U16Le(ntfs::kRecordFlags);
  out.nodeType = NodeTypeOfRecordFlags(out.recordFlags);
  bool nameTaken = false;
  const bool walked = ForEachAttribute(record, [&](const AttributeRef& a) {
    switch (a.type) {
      case ntfs::kAttrStandardInformation:
        if (const auto v = ResidentValue(record, a.offset); v && v->size() >= ntfs::kStandardTimesBytes) {
          out.hasStandardInformation = true;
          for (int i = 0; i < 4; ++i) out.standardTimes[i] = v->U64Le(8 * i);
        }
        break;
      case ntfs::kAttrAttributeList:
        if (const auto v = ResidentValue(record, a.offset)) {
          AddExtensions(*v, out.recordNumber, out.extensionReferences);
        } else if (const auto runBytes = RunListBytes(record, a.offset)) {
          out.attributeListRuns = DecodeDataRuns(*runBytes).runs;
          out.attributeListSize = std::min(record.U64Le(a.offset + ntfs::kAttrDataSize), kMaxAttributeListBytes);
        }
        break;
      case ntfs::kAttrFileName:
        if (const auto v = ResidentValue(record, a.offset); v && v->size() >= ntfs::kNameText) {
          out.names.push_back(DecodeFileName(*v));
          const uint8_t space = out.names.back().nameSpace;
          // A POSIX or DOS name is taken only while no name is; a Win32 name always is.
          if (!nameTaken || (space != ntfs::kNameSpacePosix && space != ntfs::kNameSpaceDos)) {
            out.chosenName = static_cast<int>(out.names.size() - 1);
            nameTaken = true;
          }
        }
        break;
      case ntfs::kAttrData:
        if (AttributeNameLength(record, a.offset) == 0)
          DecodeDataAttribute(record, a.offset, keepResidentValue, out.data);
        break;
      case ntfs::kAttrIndexAllocation:
        if (const auto runBytes = RunListBytes(record, a.offset)) {
          DecodedRuns decoded = DecodeDataRuns(*runBytes, record.U64Le(a.offset + ntfs::kAttrLowestVcn));
          out.indexRuns.insert(out.indexRuns.end(), decoded.runs.begin(), decoded.runs.end());
        }
        break;
      default: break;
    }
  });
  if (!walked) return false;
  SortRuns(out.data.runs);
  SetRealSize(out);
  return true;
}

RecordLocator LocateByRuns(const NtfsGeometry& geometry, const std::vector<DataRun>& mftRuns) {
  return [geometry, &mftRuns](uint64_t n) -> std::optional<uint64_t> {
    if (n > UINT64_MAX / geometry.recordBytes) return std::nullopt;
    const uint64_t vcnByte = n * geometry.recordBytes;
    for (const DataRun& run : mftRuns) {
      const uint64_t first = run.vcn * geometry.clusterBytes;
      const uint64_t bytes = run.length * geometry.clusterBytes;
      if (vcnByte >= first && vcnByte - first < bytes) {
        if (run.sparse) return std::nullopt;
        return run.lcn * geometry.clusterBytes + (vcnByte - first);
      }
    }
    return std::nullopt;
  };
}

RecordLocator LocateByIndex(const RecordOffsetIndex& recordIndex) {
  return [&recordIndex](uint64_t n) -> std::optional<uint64_t> {
    if (n > UINT32_MAX) return std::nullopt;
    const auto it = recordIndex.find(static_cast<uint32_t>(n));
    if (it == recordIndex.end()) return std::nullopt;
    return it->second;
  };
}

bool ReadFileRecordAt(const VolumeView& view, const NtfsGeometry& geometry, uint64_t offset, uint32_t n,
                      const RecordLocator& locate, NtfsFileRecord& out) {
  std::vector<std::byte> buf;
  if (!ReadCheckedRecord(view, geometry, offset, buf)) return false;
  out = NtfsFileRecord{};
  if (!DecodeFileRecord(ByteView(buf), n, out)) return false;
  if (!out.attributeListRuns.empty()) {
    std::vector<std::byte> list;
    if (ReadThroughRuns(view, geometry, out.attributeListRuns, out.attributeListSize, list)) {
      AddExtensions(ByteView(list), out.recordNumber, out.extensionReferences);
    } else {
      out.extensionsMissing = true;
    }
  }
  for (const uint64_t reference : out.extensionReferences) {
    const uint64_t number = ntfs::ReferenceRecord(reference);
    const auto at = locate(number);
    NtfsFileRecord ext;
    if (!at || !ReadCheckedRecord(view, geometry, *at, buf) ||
        !DecodeFileRecord(ByteView(buf), static_cast<uint32_t>(number), ext) ||
        ntfs::ReferenceRecord(ext.baseReference) != out.recordNumber) {
      out.extensionsMissing = true;
      continue;
    }
    MergeExtension(out, ext);
  }
  SortRuns(out.data.runs);
  SortRuns(out.indexRuns);
  SetRealSize(out);
  return true;
}

}  // namespace vellumar
