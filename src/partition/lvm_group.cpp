#include "partition/lvm_group.h"

#include <limits>
#include <map>

namespace vellumar {
namespace {

constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();

// A value that must fit a 32-bit field; nullopt when absent, negative or too large.
std::optional<uint32_t> U32(const LvmSection& s, std::string_view key) {
  const auto v = s.Unsigned(key);
  if (!v || *v > kU32Max) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

bool IsVisible(const LvmSection& lv) {
  const LvmValue* status = lv.Find("status");
  if (status == nullptr || status->kind != LvmValue::Kind::kList) return true;  // hand-written text
  for (const LvmValue& flag : status->items)
    if (flag.kind == LvmValue::Kind::kString && flag.text == "VISIBLE") return true;
  return false;
}

// The stripes of a "striped" segment: ["pv0", first extent, "pv1", first extent, …]. A list
// that does not hold stripe_count well-formed pairs leaves the segment without stripes.
void ReadStripes(const LvmSection& seg, const std::map<std::string, std::string>& pvIds, LvmSegment& out) {
  const LvmValue* list = seg.Find("stripes");
  if (list == nullptr || list->kind != LvmValue::Kind::kList) return;
  if (out.stripeCount == 0 || list->items.size() != 2ull * out.stripeCount) return;
  std::vector<LvmSegment::Stripe> stripes;
  for (std::size_t i = 0; i + 1 < list->items.size(); i += 2) {
    const LvmValue& name = list->items[i];
    const auto pe = list->items[i + 1].Unsigned();
    if (name.kind != LvmValue::Kind::kString || !pe) return;
    const auto it = pvIds.find(name.text);
    stripes.push_back({it == pvIds.end() ? std::string() : it->second, *pe});
  }
  if (out.stripeCount > 1) {
    const auto size = U32(seg, "stripe_size");
    if (!size || *size == 0) return;  // chunks of no size cannot be mapped
    out.stripeSizeSectors = *size;
  }
  out.pvId = stripes.front().pvId;
  out.pvStartExtent = stripes.front().pvStartExtent;
  out.stripes = std::move(stripes);
}

}  // namespace

std::optional<LvmGroupParse> ParseVolumeGroup(const LvmSection& root, std::string_view memberId) {
  // The text holds one section, named after the group; the tools put nothing else at the top.
  const LvmSection* vg = nullptr;
  for (const LvmSection& s : root.sections)
    if (s.Child("physical_volumes") || s.Find("extent_size")) {
      vg = &s;
      break;
    }
  if (vg == nullptr) return std::nullopt;

  LvmGroupParse r;
  DiskInfo& g = r.group;
  g.kind = disk_kind::kLvmGroup;
  g.devicePath = vg->name;
  g.groupId = g.diskNumber = vg->String("id");
  g.memberId = std::string(memberId);
  g.extentSize = U32(*vg, "extent_size").value_or(0);
  r.seqno = g.lvmSeqno = vg->Unsigned("seqno").value_or(0);
  const uint64_t e = g.extentSize;
  const std::string member = LvmUuidKey(memberId);

  std::map<std::string, std::string> pvIds;  // name in the text ("pv0") → UUID without dashes
  if (const LvmSection* pvs = vg->Child("physical_volumes")) {
    for (const LvmSection& pv : pvs->sections) {
      const std::string id = LvmUuidKey(pv.String("id"));
      pvIds.emplace(pv.name, id);
      const uint32_t peCount = U32(pv, "pe_count").value_or(0);
      g.sizeBytes += uint64_t{peCount} * e * SECTOR_SIZE;
      if (!r.memberFound && !id.empty() && id == member) {
        r.memberFound = true;
        g.peStart = pv.Unsigned("pe_start").value_or(0);
        g.peCount = peCount;
        g.pvDeviceSize = pv.Unsigned("dev_size").value_or(0);
      }
    }
  }

  if (const LvmSection* lvs = vg->Child("logical_volumes")) {
    for (const LvmSection& lvText : lvs->sections) {
      if (!IsVisible(lvText)) continue;
      LvmLogicalVolume lv;
      lv.name = lvText.name;
      lv.segmentCount = U32(lvText, "segment_count").value_or(0);
      // segment1 … segmentN, found in one pass: a count beyond the sections present cannot
      // name more of them, and a hostile text of many sections stays linear.
      std::vector<const LvmSection*> byNumber(std::min<uint64_t>(lv.segmentCount, lvText.sections.size()) + 1);
      for (const LvmSection& s : lvText.sections) {
        if (s.name.rfind("segment", 0) != 0) continue;
        const std::string digits = s.name.substr(7);
        if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
          continue;
        const uint64_t n = std::stoull(digits);
        if (n < byNumber.size() && byNumber[n] == nullptr) byNumber[n] = &s;
      }
      for (std::size_t i = 1; i < byNumber.size(); ++i) {
        const LvmSection* segText = byNumber[i];
        if (segText == nullptr) continue;
        LvmSegment seg;
        const auto start = U32(*segText, "start_extent");
        const auto extents = U32(*segText, "extent_count");
        if (!start || !extents) continue;
        seg.startExtent = *start;
        seg.extentCount = *extents;
        seg.stripeCount = U32(*segText, "stripe_count").value_or(0);
        if (segText->String("type") == "striped") ReadStripes(*segText, pvIds, seg);
        lv.sizeSectors += uint64_t{seg.extentCount} * e;
        lv.segments.push_back(std::move(seg));
      }
      g.logicalVolumes.push_back(std::move(lv));
    }
  }
  return r;
}

}  // namespace vellumar
