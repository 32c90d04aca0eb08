// The attribute walk of a file record and checked access to an attribute's value and runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/byte_view.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

struct AttributeRef {
  uint32_t type = 0;
  std::size_t offset = 0;  // of the attribute header within the record
};

// The smallest attribute: type, length, flags and the resident value fields.
inline constexpr std::size_t kMinAttributeBytes = 16;

// Calls visit(AttributeRef) for the attributes of a checked record, in record order, up to the
// end marker. False when an attribute header or length does not lie inside the record, or a
// length cannot hold a header (the attributes before it have been visited).
template <typename Visit>
bool ForEachAttribute(ByteView record, Visit&& visit) {
  std::size_t off = record.U16Le(ntfs::kRecordFirstAttribute);
  while (true) {
    if (!record.Has(off, 4)) return false;
    const uint32_t type = record.U32Le(off);
    if (type == ntfs::kAttrEnd) return true;
    if (!record.Has(off, 8)) return false;
    const uint32_t length = record.U32Le(off + ntfs::kAttrLength);
    if (length < kMinAttributeBytes || !record.Has(off, length)) return false;
    visit(AttributeRef{type, off});
    off += length;
  }
}

// The attributes of a checked record, as ForEachAttribute walks them; nullopt when it fails.
std::optional<std::vector<AttributeRef>> ListAttributes(ByteView record);

// The value of the resident attribute at offset; nullopt when the attribute is non-resident
// or its value does not lie inside the attribute.
std::optional<ByteView> ResidentValue(ByteView record, std::size_t offset);

// The run-list bytes of the non-resident attribute at offset (up to the attribute's end);
// nullopt when the attribute is resident or its run list lies outside it.
std::optional<ByteView> RunListBytes(ByteView record, std::size_t offset);

// The attribute's name length in UTF-16 units (0: the unnamed stream).
uint8_t AttributeNameLength(ByteView record, std::size_t offset);

}  // namespace vellumar
