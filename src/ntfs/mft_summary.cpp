#include "ntfs/mft_summary.h"

#include "core/text.h"
#include "ntfs/attributes.h"
#include "ntfs/data_runs.h"
#include "ntfs/ntfs_format.h"

namespace vellumar {

std::optional<MftRecordSummary> SummarizeMftRecord(ByteView record) {
  const auto attributes = ListAttributes(record);
  if (!attributes) return std::nullopt;
  MftRecordSummary out;
  bool named = false;
  bool runsTaken = false;
  for (const AttributeRef& a : *attributes) {
    if (a.type == ntfs::kAttrFileName && !named) {
      if (const auto v = ResidentValue(record, a.offset); v && v->size() >= ntfs::kNameText) {
        const uint8_t units = v->U8(ntfs::kNameLength);
        out.name = Utf16LeToUtf8(v->Sub(ntfs::kNameText, 2 * std::size_t{units}), units);
        named = true;
      }
    } else if (a.type == ntfs::kAttrData && !runsTaken && AttributeNameLength(record, a.offset) == 0) {
      if (const auto runBytes = RunListBytes(record, a.offset)) {
        bool first = true;
        for (const DataRun& run : DecodeDataRuns(*runBytes).runs) {
          out.clusterCount += run.length;
          if (first && !run.sparse) {
            out.firstCluster = run.lcn;
            first = false;
          }
        }
        runsTaken = true;
      }
    }
  }
  return out;
}

}  // namespace vellumar
