// The tree of an NTFS volume built from its file records: the fixed folders, one node per
// name of a record placed by its parent reference, and the re-homing of parked nodes.
#pragma once

#include <cstdint>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fs/fs_node.h"
#include "ntfs/file_record_reader.h"
#include "ntfs/ntfs_volume.h"

namespace vellumar {

// Empties root and the volume's node and record indexes, then makes the fixed folders
// "根目录", "零散目录" and "扩展目录" children of root, registered under 5, 2 and 1. The
// indexes are made ready for expectedRecords records (a count the caller has bounded by the
// volume's size).
void ResetNtfsTree(NtfsVolume& volume, FsNode& root, uint64_t expectedRecords = 0);

// A checked record decoded for the tree, without touching the volume's state (so that several
// threads may decode at once).
struct TreeRecord {
  uint64_t offset = 0;      // byte offset of the volume where the record lies
  uint32_t number = 0;      // from the record header
  bool makesNodes = false;  // flags listed and attribute walk sound
  NtfsFileRecord decoded;   // without the resident data value
};

TreeRecord DecodeTreeRecord(uint64_t offset, ByteView record);

// Takes a decoded record: records from 27 on are entered into the record index (further copies
// of a number into the duplicate index) and, unless their flags are unlisted, their attribute
// walk failed or they have no parent, become nodes placed under their parent: one node for the
// record's chosen name and one for every further link (a name outside the DOS name space).
void TakeTreeRecord(NtfsVolume& volume, const TreeRecord& record);

// DecodeTreeRecord and TakeTreeRecord of the checked record (fix-up applied) at offset.
void TakeFileRecord(NtfsVolume& volume, uint64_t offset, ByteView record);

// The sizes of the nodes whose records have an attribute list, from the whole record with its
// extension records (located through the MFT's runs when known, else the record index).
void CompleteListedSizes(const VolumeView& view, NtfsVolume& volume);

// Moves every node parked under "根目录" whose parent is not the root into its parent folder,
// or into one placeholder "$$$Folder%d" per missing parent under "零散目录".
void RehomeParkedNodes(NtfsVolume& volume);

}  // namespace vellumar
