// The metadata text tokenizer and the group parse on hand-written texts: spacing, comments
// and quoting the tools never write, and hostile texts.
#include "partition/lvm_text.h"

#include <gtest/gtest.h>

#include "partition/lvm_group.h"

namespace vellumar {
namespace {

// One group laid out the way no tool writes it: keys on one line, comments everywhere,
// tabs, single-quoted and escaped strings, a stripes list over two lines.
constexpr const char* kOddlySpaced = R"(# written by hand
vg1{id="AAAAAA-1111-2222-3333-4444-5555-666666"   seqno=7 # generation
	extent_size =8192 status=["READ","WRITE"] description='say "hi"' note="a \\ b \"c\"" 
physical_volumes {pv0{id = "ETScFY-aaaa-bbbb-cccc-dddd-eeee-ffffff" dev_size=131072 pe_start=2048 pe_count=10}
  pv1 { id = "XXXXXX-aaaa-bbbb-cccc-dddd-eeee-ffffff"  pe_start = 384 pe_count = 20 # } not a brace
  }}
logical_volumes{
 lin{status=["READ","VISIBLE"]segment_count=2
  segment1{start_extent=0 extent_count=3 type="striped" stripe_count=1 stripes=["pv1",5]}
  segment2{start_extent=3 extent_count=1 type="striped" stripe_count=1 stripes=[
     "pv0" , 9 ]}}
 str{status=["VISIBLE"] segment_count=1 segment1{start_extent=0 extent_count=4 type="striped"
   stripe_count=2 stripe_size=128 stripes=["pv0",0,"pv1",2]}}
 str_rimage_0{status=["READ"] segment_count=1 segment1{start_extent=0 extent_count=1 type="striped" stripe_count=1 stripes=["pv0",4]}}
 empty { }
}}
contents = "Text Format Volume Group" version = 1
)";

// Checks the tokenizer alone, with no knowledge of groups. The brace inside the comment after pv1
// matters: if it were counted, the sections would close too early and the nesting below would come
// out wrong.
TEST(LvmText, TokenizerIgnoresLayoutAndComments) {
  const LvmTextParse p = ParseLvmText(kOddlySpaced);
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.root.sections.size(), 1u);
  const LvmSection& vg = p.root.sections[0];
  EXPECT_EQ(vg.name, "vg1");
  EXPECT_EQ(vg.Unsigned("extent_size"), 8192u);
  // Single quotes keep the double quotes inside them as they stand, while in the double-quoted
  // note below a backslash escapes the next character.
  EXPECT_EQ(vg.String("description"), "say \"hi\"");
  EXPECT_EQ(vg.String("note"), "a \\ b \"c\"");
  EXPECT_EQ(p.root.Unsigned("version"), 1u);
  EXPECT_EQ(p.root.String("contents"), "Text Format Volume Group");
  ASSERT_NE(vg.Child("physical_volumes"), nullptr);
  EXPECT_EQ(vg.Child("physical_volumes")->sections.size(), 2u);
  const LvmSection* lvs = vg.Child("logical_volumes");
  ASSERT_NE(lvs, nullptr);
  // The parse tree keeps str_rimage_0. Hiding volumes is the work of ParseVolumeGroup, which lists
  // three of these four.
  ASSERT_EQ(lvs->sections.size(), 4u);
  EXPECT_EQ(lvs->sections[3].name, "empty");
}

TEST(LvmText, GroupParseFromAnyLayout) {
  const LvmTextParse p = ParseLvmText(kOddlySpaced);
  // The label spells the UUID without dashes; the text with them.
  const auto g = ParseVolumeGroup(p.root, "ETScFYaaaabbbbccccddddeeeeffffff");
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->memberFound);
  EXPECT_EQ(g->seqno, 7u);
  const DiskInfo& d = g->group;
  EXPECT_EQ(d.kind, disk_kind::kLvmGroup);
  EXPECT_EQ(d.devicePath, "vg1");
  // The group's id keeps its dashes, unlike the pvId of the stripes below, which is compared in
  // the label's spelling.
  EXPECT_EQ(d.groupId, "AAAAAA-1111-2222-3333-4444-5555-666666");
  EXPECT_EQ(d.peStart, 2048u);
  EXPECT_EQ(d.peCount, 10u);
  EXPECT_EQ(d.pvDeviceSize, 131072u);
  // Counts both physical volumes, not just the member: 10 + 20 extents of 8192 sectors of 512
  // bytes.
  EXPECT_EQ(d.sizeBytes, 30ull * 8192 * 512);
  // Hidden volumes (no VISIBLE) are not listed; a volume without segments is.
  ASSERT_EQ(d.logicalVolumes.size(), 3u);
  const LvmLogicalVolume& lin = d.logicalVolumes[0];
  EXPECT_EQ(lin.name, "lin");
  // The sum of the two segments, 3 + 1 extents, in sectors.
  EXPECT_EQ(lin.sizeSectors, 4ull * 8192);
  ASSERT_EQ(lin.segments.size(), 2u);
  // The text's stripes name "pv1"; the parse replaces that name with the UUID of the physical
  // volume, so a segment can be matched to a disk without the text.
  EXPECT_EQ(lin.segments[0].pvId, "XXXXXXaaaabbbbccccddddeeeeffffff");
  EXPECT_EQ(lin.segments[0].pvStartExtent, 5u);
  EXPECT_EQ(lin.segments[1].pvId, "ETScFYaaaabbbbccccddddeeeeffffff");
  EXPECT_EQ(lin.segments[1].pvStartExtent, 9u);
  const LvmSegment& str = d.logicalVolumes[1].segments.at(0);
  ASSERT_EQ(str.stripes.size(), 2u);
  EXPECT_EQ(str.stripeSizeSectors, 128u);
  EXPECT_EQ(str.stripes[1].pvId, "XXXXXXaaaabbbbccccddddeeeeffffff");
  EXPECT_EQ(str.stripes[1].pvStartExtent, 2u);
  EXPECT_EQ(d.logicalVolumes[2].name, "empty");
  EXPECT_TRUE(d.logicalVolumes[2].segments.empty());
}

// A segment that cannot be mapped must still take up its place, or the volume would come out too
// small. Empty stripes are how a reader of the result recognises such a segment.
TEST(LvmText, UnmappableSegmentsKeepTheirExtentsButNoStripes) {
  struct Case {
    const char* segment;
    const char* why;
  };
  const Case cases[] = {
      {R"(type="striped" stripe_count=2 stripes=["pv0",0,"pv0",1])", "striped without a stripe size"},
      {R"(type="striped" stripe_count=2 stripe_size=0 stripes=["pv0",0,"pv0",1])", "stripe size 0"},
      {R"(type="striped" stripe_count=3 stripe_size=8 stripes=["pv0",0,"pv0",1])", "fewer stripes than counted"},
      {R"(type="striped" stripe_count=1 stripes=[0,"pv0"])", "pair in the wrong order"},
      {R"(type="striped" stripe_count=1 stripes=["pv0",-4])", "negative extent"},
      {R"(type="thin" thin_pool="pool" device_id=1)", "not a mappable type"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("vg{extent_size=8 physical_volumes{pv0{id=\"P\" pe_count=4}}") +
                             " logical_volumes{lv{segment_count=1 segment1{start_extent=0 extent_count=2 " + c.segment +
                             "}}}}";
    const LvmTextParse p = ParseLvmText(text);
    // The text must parse in each case, which proves that the stripes were dropped by
    // ParseVolumeGroup and not by a syntax error.
    ASSERT_TRUE(p.ok) << c.why << ": " << p.error;
    const auto g = ParseVolumeGroup(p.root, "P");
    ASSERT_TRUE(g) << c.why;
    ASSERT_EQ(g->group.logicalVolumes.at(0).segments.size(), 1u) << c.why;
    const LvmSegment& seg = g->group.logicalVolumes[0].segments[0];
    EXPECT_EQ(seg.extentCount, 2u) << c.why;
    EXPECT_TRUE(seg.stripes.empty()) << c.why;
    // 2 extents of 8 sectors, counted although no stripe is known.
    EXPECT_EQ(g->group.logicalVolumes[0].sizeSectors, 16u) << c.why;
  }
}

TEST(LvmText, HostileTextsFailWithoutCrashing) {
  const std::string deep = std::string(200, '{');
  // Each level here is well formed, unlike the bare braces above, so the parser really descends
  // 100 sections before it meets the end of the text.
  const std::string deepNamed = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "a{";
    return s;
  }();
  // Holds plain pointers into deep and deepNamed, so both strings must outlive the loop.
  const char* cases[] = {
      "vg { id = \"unterminated", "vg { id = 1 } }", "vg { id = 1", "vg { x = [1, [2]] }",
      "vg { x = [1 2] }",         "vg { = 3 }",      "vg { x 3 }",  deep.c_str(),
      deepNamed.c_str(),
  };
  for (const char* text : cases) {
    const LvmTextParse p = ParseLvmText(text);
    EXPECT_FALSE(p.ok) << text;
    EXPECT_FALSE(p.error.empty()) << text;
  }
  // A number too large for 64 bits is a word, not a wrapped number; a NUL ends the text.
  const LvmTextParse big = ParseLvmText(std::string("vg { n = 99999999999999999999 }\0 }}}", 37));
  ASSERT_TRUE(big.ok) << big.error;
  EXPECT_EQ(big.root.sections[0].Find("n")->kind, LvmValue::Kind::kWord);
  EXPECT_FALSE(big.root.sections[0].Unsigned("n"));
}

// The counts are near the 32-bit limit while the text holds only two segments, so work and memory
// must follow the sections present and not segment_count.
TEST(LvmText, AbsurdCountsAreBoundedByTheText) {
  const LvmTextParse p = ParseLvmText(
      "vg{extent_size=4294967295 physical_volumes{pv0{id=\"P\" pe_count=4294967295}} logical_volumes{"
      "lv{segment_count=4294967295 segment1{start_extent=0 extent_count=99999999999 type=\"striped\"}"
      "segment2{start_extent=0 extent_count=1 type=\"striped\" stripe_count=1 stripes=[\"pv0\",0]}}}}");
  ASSERT_TRUE(p.ok) << p.error;
  const auto g = ParseVolumeGroup(p.root, "P");
  ASSERT_TRUE(g);
  // The square of 4294967295 still fits in 64 bits, but times 512 it does not, so the expected
  // value is the product modulo 2^64.
  EXPECT_EQ(g->group.sizeBytes, 4294967295ull * 4294967295ull * 512);
  const LvmLogicalVolume& lv = g->group.logicalVolumes.at(0);
  // segment1 has an extent count beyond 32 bits and is dropped; the count names no more.
  ASSERT_EQ(lv.segments.size(), 1u);
  // One extent of 4294967295 sectors: the dropped segment adds nothing to the size.
  EXPECT_EQ(lv.sizeSectors, 4294967295ull);
}

// A mirror has no extents of its own on a disk, so its segments are taken from one image, cut to
// the range the mirror covers. The self-reference must neither recurse without end nor add the
// extents a second time.
TEST(LvmText, MirroredVolumesTakeTheirImagesExtentsOnce) {
  // A volume given twice (a fuzzer's find) and a mirror that names itself as an image.
  const LvmTextParse p = ParseLvmText(R"(vg{extent_size=8 physical_volumes{pv0{id="P" pe_count=9}}
    logical_volumes{
      m{segment_count=1 segment1{start_extent=0 extent_count=2 type="raid1" raids=["m_rmeta_0","m_rimage_0"]}}
      m_rimage_0{status=[] segment_count=2 segment1{start_extent=0 extent_count=1 type="striped" stripe_count=1
        stripes=["pv0",4]} segment2{start_extent=1 extent_count=3 type="striped" stripe_count=1 stripes=["pv0",7]}}
      o{segment_count=1 segment1{start_extent=0 extent_count=2 type="mirror" mirrors=["m_rimage_0",1,"o",0]}}
      o{segment_count=1 segment1{start_extent=0 extent_count=2 type="mirror" mirrors=["o",0]}}}})");
  ASSERT_TRUE(p.ok) << p.error;
  const auto g = ParseVolumeGroup(p.root, "P");
  ASSERT_TRUE(g);
  const auto& lvs = g->group.logicalVolumes;
  // The second o gives no further entry, and the segments checked below are those of the first. An
  // image is hidden by a status without VISIBLE; m and o have no status at all and are listed.
  ASSERT_EQ(lvs.size(), 2u);  // m and o; the image is hidden
  // m: image extents 0-1 are PV extents 4 and 7.
  ASSERT_EQ(lvs[0].segments.size(), 2u);
  EXPECT_EQ(lvs[0].segments[1].startExtent, 1u);
  // The image's second segment has 3 extents, but m covers only 2 in all and the first segment
  // supplied one, so this one is cut to 1.
  EXPECT_EQ(lvs[0].segments[1].extentCount, 1u);
  EXPECT_EQ(lvs[0].segments[1].stripes.at(0).pvStartExtent, 7u);
  // o starts at image extent 1: PV extents 7 and 8, cut from the image's second segment.
  EXPECT_EQ(lvs[1].name, "o");
  ASSERT_EQ(lvs[1].segments.size(), 1u);
  EXPECT_EQ(lvs[1].segments[0].extentCount, 2u);
  EXPECT_EQ(lvs[1].segments[0].stripes.at(0).pvStartExtent, 7u);
  // 2 extents of 8 sectors; counting the image named "o" as well would give more.
  EXPECT_EQ(lvs[1].sizeSectors, 16u);
}

TEST(LvmText, ManySegmentsAreFoundInOnePass) {
  // 100 000 segments listed backwards: looking each one up by name would take quadratic time.
  constexpr int kSegments = 100000;
  std::string text = "vg{extent_size=1 physical_volumes{pv0{id=\"P\" pe_count=1}} logical_volumes{lv{segment_count=" +
                     std::to_string(kSegments);
  // Segment i starts at extent i - 1, so the start extents checked at the end reveal the order.
  // All segments share extent 0 of pv0, which the parse accepts although pe_count is 1.
  for (int i = kSegments; i >= 1; --i)
    text += " segment" + std::to_string(i) + "{start_extent=" + std::to_string(i - 1) +
            " extent_count=1 type=\"striped\" stripe_count=1 stripes=[\"pv0\",0]}";
  text += "}}}";
  const LvmTextParse p = ParseLvmText(text);
  ASSERT_TRUE(p.ok) << p.error;
  const auto g = ParseVolumeGroup(p.root, "P");
  ASSERT_TRUE(g);
  const LvmLogicalVolume& lv = g->group.logicalVolumes.at(0);
  ASSERT_EQ(lv.segments.size(), static_cast<std::size_t>(kSegments));
  // The text begins with segment100000, so a parse that kept text order would have 99999 here.
  EXPECT_EQ(lv.segments.front().startExtent, 0u);  // in segment-number order, not text order
  EXPECT_EQ(lv.segments.back().startExtent, static_cast<uint32_t>(kSegments - 1));
}

}  // namespace
}  // namespace vellumar
