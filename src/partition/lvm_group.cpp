#include "partition/lvm_group.h"

#include <limits>
#include <map>
#include <set>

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

// A volume as its own segments describe it, with the segments of mirror and raid1 type
// (their index, their text) still to be mapped through their images.
struct ParsedVolume {
  LvmLogicalVolume lv;
  std::vector<std::pair<std::size_t, const LvmSection*>> copied;
};

ParsedVolume ParseVolume(const LvmSection& lvText, const std::map<std::string, std::string>& pvIds, uint64_t e) {
  ParsedVolume v;
  LvmLogicalVolume& lv = v.lv;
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
    const std::string type = segText->String("type");
    if (type == "striped") ReadStripes(*segText, pvIds, seg);
    if (type == "raid1" || type == "mirror") v.copied.emplace_back(lv.segments.size(), segText);
    lv.sizeSectors += uint64_t{seg.extentCount} * e;
    lv.segments.push_back(std::move(seg));
  }
  return v;
}

// The images of a mirrored segment, each with the image extent where the segment begins:
// mirror: mirrors = ["lv_mimage_0", extent, …]; raid1: raids = ["lv_rmeta_0", "lv_rimage_0", …],
// whose images hold the segment from their extent 0.
std::vector<std::pair<std::string, uint64_t>> MirrorImages(const LvmSection& seg) {
  std::vector<std::pair<std::string, uint64_t>> images;
  if (const LvmValue* m = seg.Find("mirrors"); m && m->kind == LvmValue::Kind::kList) {
    for (std::size_t i = 0; i + 1 < m->items.size(); i += 2)
      if (m->items[i].kind == LvmValue::Kind::kString && m->items[i + 1].Unsigned())
        images.emplace_back(m->items[i].text, *m->items[i + 1].Unsigned());
  } else if (const LvmValue* r = seg.Find("raids"); r && r->kind == LvmValue::Kind::kList) {
    for (std::size_t i = 1; i < r->items.size(); i += 2)
      if (r->items[i].kind == LvmValue::Kind::kString) images.emplace_back(r->items[i].text, 0);
  }
  return images;
}

// The image's extents [firstExtent, firstExtent + count) as segments of the mirrored volume
// in the place of seg. Linear image segments are cut to that range; a striped one is taken
// only when it lies wholly inside it.
void AppendImageExtents(const LvmLogicalVolume& image, uint64_t firstExtent, const LvmSegment& seg,
                        std::vector<LvmSegment>& out) {
  const uint64_t lo = firstExtent, hi = firstExtent + seg.extentCount;
  for (const LvmSegment& is : image.segments) {
    const uint64_t a = std::max<uint64_t>(is.startExtent, lo);
    const uint64_t b = std::min<uint64_t>(uint64_t{is.startExtent} + is.extentCount, hi);
    if (a >= b || is.stripes.empty() || seg.startExtent + (a - lo) > kU32Max) continue;
    if (is.stripes.size() > 1 && (a != is.startExtent || b != uint64_t{is.startExtent} + is.extentCount)) continue;
    LvmSegment piece = is;
    piece.startExtent = static_cast<uint32_t>(seg.startExtent + (a - lo));
    piece.extentCount = static_cast<uint32_t>(b - a);
    if (piece.stripes.size() == 1) piece.stripes[0].pvStartExtent += a - is.startExtent;
    piece.pvId = piece.stripes.front().pvId;
    piece.pvStartExtent = piece.stripes.front().pvStartExtent;
    out.push_back(std::move(piece));
  }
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
      g.groupMembers.push_back({pv.name, id, pv.String("id"), pv.String("device")});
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

  const LvmSection* lvs = vg->Child("logical_volumes");
  if (lvs == nullptr) return r;
  // Every volume first, hidden ones too: the images of mirrored volumes are among them.
  std::map<std::string, ParsedVolume> parsed;
  for (const LvmSection& lvText : lvs->sections) parsed.emplace(lvText.name, ParseVolume(lvText, pvIds, e));
  std::set<std::string> listed;  // a name given twice is listed once, as first given
  for (const LvmSection& lvText : lvs->sections) {
    if (!IsVisible(lvText) || !listed.insert(lvText.name).second) continue;
    ParsedVolume& v = parsed.at(lvText.name);
    // From the last, so that the indexes of earlier segments stay valid.
    for (auto c = v.copied.rbegin(); c != v.copied.rend(); ++c) {
      std::vector<LvmSegment> copies;
      for (const auto& [image, firstExtent] : MirrorImages(*c->second)) {
        const auto it = parsed.find(image);
        if (it != parsed.end() && &it->second != &v)
          AppendImageExtents(it->second.lv, firstExtent, v.lv.segments[c->first], copies);
      }
      if (copies.empty()) continue;  // no image to read: the segment stays without stripes
      const auto at = v.lv.segments.begin() + static_cast<std::ptrdiff_t>(c->first);
      v.lv.segments.insert(v.lv.segments.erase(at), copies.begin(), copies.end());
    }
    g.logicalVolumes.push_back(v.lv);  // a copy: a later volume may name this one as its image
  }
  return r;
}

}  // namespace vellumar
