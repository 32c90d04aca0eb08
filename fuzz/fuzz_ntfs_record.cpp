// A file record of 1 or 4 KiB (selector bit): the fix-up, the attribute walk and the decoding
// of standard information, attribute-list entries, file names, data and index runs, and the
// summary the lost-partition search takes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ntfs/file_record.h"
#include "ntfs/file_record_reader.h"
#include "ntfs/mft_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::size_t recordBytes = (data[0] & 1) ? 4096 : 1024;
  const auto* bytes = reinterpret_cast<const std::byte*>(data + 1);
  std::vector<std::byte> record(bytes, bytes + size - 1);
  record.resize(recordBytes);
  vellumar::CheckFileRecord(record, recordBytes);  // decoding must hold whether it passed or not
  vellumar::NtfsFileRecord decoded;
  if (vellumar::DecodeFileRecord(vellumar::ByteView(record), 7, decoded) && decoded.chosenName >= 0 &&
      static_cast<std::size_t>(decoded.chosenName) >= decoded.names.size()) {
    __builtin_trap();
  }
  vellumar::SummarizeMftRecord(vellumar::ByteView(record));
  return 0;
}
