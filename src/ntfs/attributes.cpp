#include "ntfs/attributes.h"

namespace vellumar {

std::optional<std::vector<AttributeRef>> ListAttributes(ByteView record) {
  std::vector<AttributeRef> out;
  if (!ForEachAttribute(record, [&](const AttributeRef& a) { out.push_back(a); })) return std::nullopt;
  return out;
}

std::optional<ByteView> ResidentValue(ByteView record, std::size_t offset) {
  if (record.U8(offset + ntfs::kAttrNonResident) != 0) return std::nullopt;
  const ByteView attr = record.Sub(offset, record.U32Le(offset + ntfs::kAttrLength));
  const std::size_t valueOffset = attr.U16Le(ntfs::kAttrValueOffset);
  const std::size_t valueLength = attr.U32Le(ntfs::kAttrValueLength);
  if (attr.size() < ntfs::kResidentHeaderBytes || !attr.Has(valueOffset, valueLength)) return std::nullopt;
  return attr.Sub(valueOffset, valueLength);
}

std::optional<ByteView> RunListBytes(ByteView record, std::size_t offset) {
  if (record.U8(offset + ntfs::kAttrNonResident) == 0) return std::nullopt;
  const ByteView attr = record.Sub(offset, record.U32Le(offset + ntfs::kAttrLength));
  const std::size_t runs = attr.U16Le(ntfs::kAttrRunListOffset);
  if (attr.size() < ntfs::kNonResidentHeaderBytes || runs < ntfs::kNonResidentHeaderBytes || runs > attr.size()) {
    return std::nullopt;
  }
  return attr.Sub(runs);
}

uint8_t AttributeNameLength(ByteView record, std::size_t offset) { return record.U8(offset + ntfs::kAttrNameLength); }

}  // namespace vellumar
