#include "ntfs/data_runs.h"

namespace vellumar {

namespace {

// No volume has more clusters; the bound keeps every cluster × cluster-size product in range.
constexpr uint64_t kMaxClusters = uint64_t{1} << 40;

}  // namespace

DecodedRuns DecodeDataRuns(ByteView bytes, uint64_t firstVcn) {
  DecodedRuns out;
  uint64_t vcn = firstVcn;
  int64_t lcn = 0;
  std::size_t pos = 0;
  while (true) {
    if (!bytes.Has(pos, 1)) {
      out.damaged = true;  // no end marker inside the attribute
      return out;
    }
    const uint8_t header = bytes.U8(pos);
    if (header == 0) return out;
    const std::size_t lengthWidth = header & 0x0F;
    const std::size_t offsetWidth = header >> 4;
    if (lengthWidth == 0 || lengthWidth > 8 || offsetWidth > 8 || !bytes.Has(pos + 1, lengthWidth + offsetWidth)) {
      out.damaged = true;
      return out;
    }
    uint64_t length = 0;
    for (std::size_t i = 0; i < lengthWidth; ++i) length |= uint64_t{bytes.U8(pos + 1 + i)} << (8 * i);
    DataRun run;
    run.vcn = vcn;
    run.length = length;
    if (offsetWidth == 0) {
      run.sparse = true;
    } else {
      uint64_t delta = 0;
      for (std::size_t i = 0; i < offsetWidth; ++i) delta |= uint64_t{bytes.U8(pos + 1 + lengthWidth + i)} << (8 * i);
      if (offsetWidth < 8 && (delta >> (8 * offsetWidth - 1)) != 0) delta |= ~uint64_t{0} << (8 * offsetWidth);
      const int64_t signedDelta = static_cast<int64_t>(delta);
      if (__builtin_add_overflow(lcn, signedDelta, &lcn) || lcn < 0) {
        out.damaged = true;
        return out;
      }
      run.lcn = static_cast<uint64_t>(lcn);
    }
    if (length == 0 || length > kMaxClusters || vcn > kMaxClusters - length ||
        (!run.sparse && run.lcn > kMaxClusters - length)) {
      out.damaged = true;
      return out;
    }
    vcn += length;
    out.runs.push_back(run);
    pos += 1 + lengthWidth + offsetWidth;
  }
}

}  // namespace vellumar
