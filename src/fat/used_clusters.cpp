/*
 * Gives deleted pictures and Office documents a start cluster by testing the content of candidate
 * clusters. One pass over the whole tree collects the clusters already taken; a second walks the
 * given folders, subfolders before files, and adds each match to that set. So the walking order
 * decides which file gets a cluster that fits several.
 */
#include "fat/used_clusters.h"

#include <set>
#include <vector>

#include "carve/jpeg_end.h"
#include "carve/office_document.h"
#include "fat/directory_parser.h"

namespace vellumar::fat {

namespace {

enum class StartKind { kNone, kPicture, kDocument };

StartKind KindOf(const std::string& name) {
  const std::string extension = FatExtension(name);
  if (extension == "jpg" || extension == "jpeg") return StartKind::kPicture;
  if (extension == "doc" || extension == "xls" || extension == "ppt") return StartKind::kDocument;
  return StartKind::kNone;
}

bool Inside(const FsNode& node, std::initializer_list<FsNode*> folders) {
  // The node itself counts as inside; a null folder matches nothing, as the climb ends at null.
  for (const FsNode* at = &node; at; at = at->parent) {
    for (const FsNode* folder : folders) {
      if (at == folder) return true;
    }
  }
  return false;
}

void CollectUsed(const FsNode& node, const FatTree& tree, std::initializer_list<FsNode*> folders,
                 std::set<uint32_t>& used) {
  for (const FsNode& child : node.children) {
    CollectUsed(child, tree, folders, used);
    const FatNode* record = tree.Record(child);
    if (!record || KindOf(child.name.str()) == StartKind::kNone) continue;
    if (child.NodeType() == node_type::kFile) used.insert(record->dataCluster);
    // Deleted files inside the folders are left out: they are resolved again and must not block
    // their own clusters.
    if (child.NodeType() == node_type::kDeletedFile && record->dataFound && !Inside(child, folders))
      used.insert(record->dataCluster);
  }
}

bool Matches(ByteView bytes, StartKind kind, uint64_t size) {
  if (kind == StartKind::kPicture) return IsJpegStart(bytes);
  if (!IsCompoundFileStart(bytes)) return false;
  const uint64_t fatSectors = CompoundFatSectorCount(bytes);
  // The size must need exactly this many table sectors at 65536 bytes each: 2 accepts 65537 to
  // 131072. The zero test comes first because 0 - 1 would wrap.
  return fatSectors > 0 && (fatSectors - 1) * 65536 < size && size <= fatSectors * 65536;
}

void Resolve(const VolumeView& view, const FatGeometry& geometry, FatTree& tree, FsNode& folder,
             std::set<uint32_t>& used) {
  // Files are gathered before any are added to this folder, so the added nodes are not searched
  // themselves.
  std::vector<FsNode*> files;
  for (FsNode& child : folder.children) {
    if (child.IsFolder())
      Resolve(view, geometry, tree, child, used);
    else
      files.push_back(&child);
  }
  for (FsNode* file : files) {
    FatNode* record = tree.Record(*file);
    const StartKind kind = KindOf(file->name.str());
    if (!record || record->origin != FatOrigin::kEntry || file->NodeType() != node_type::kDeletedFile ||
        kind == StartKind::kNone || record->size == 0)
      continue;
    const FatNode original = *record;
    // A start found earlier is dropped, and the file stays without one when no candidate matches.
    record->dataFound = false;
    const FsNode* last = file;
    for (uint32_t h = 0; h <= geometry.HighWordLimit() && h <= 0xFFFF; ++h) {
      // Low word 0x1234 gives 0x1234 for h = 0 and 0x11234 for h = 1.
      const uint32_t candidate = (h << 16) | (original.firstCluster & 0xFFFF);
      if (!geometry.Usable(candidate) || used.count(candidate)) continue;
      const std::vector<std::byte> bytes = ReadCluster(view, geometry, candidate);
      if (!Matches(ByteView(bytes), kind, original.size)) continue;
      used.insert(candidate);
      if (!tree.Record(*file)->dataFound) {
        FatNode* first = tree.Record(*file);
        first->dataCluster = candidate;
        first->dataFound = true;
      } else {
        FatNode extra = original;
        extra.dataCluster = candidate;
        extra.dataFound = true;
        last = &tree.Add(folder, extra, file->name.str(), last);
      }
    }
  }
}

}  // namespace

void ResolveDeletedStarts(const VolumeView& view, const FatGeometry& geometry, FatTree& tree,
                          std::initializer_list<FsNode*> folders) {
  std::set<uint32_t> used;
  CollectUsed(tree.root(), tree, folders, used);
  for (FsNode* folder : folders) {
    if (folder) Resolve(view, geometry, tree, *folder, used);
  }
}

}  // namespace vellumar::fat
