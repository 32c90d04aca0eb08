// The reader that delivers an NTFS file's bytes to a sink: resident, non-resident with sparse
// runs, compressed by compression units (LZNT1), and carved files copied contiguously.
#pragma once

#include <cstdint>

#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "fs/fs_node.h"
#include "ntfs/boot_sector.h"
#include "ntfs/file_record_reader.h"
#include "ntfs/ntfs_volume.h"

namespace vellumar {

// Delivers the first size bytes of a decoded unnamed data stream. Sparse runs and the bytes
// past the initialized size are holes; a compressed stream is read unit by unit (a unit of
// sparse clusters only is zeros, a fully allocated one is stored as is, any other holds LZNT1
// data for the whole unit). Clusters no run covers, unreadable sectors and malformed
// compressed data are reported unreadable.
NodeReadResult DeliverDataStream(const VolumeView& view, const NtfsGeometry& geometry, const NtfsDataStream& data,
                                 uint64_t size, ByteSink& sink);

// Delivers a file node of the volume's tree: a carved file from its first sector on, any
// other through the record it was found in (the extension records located through the MFT's
// runs when known, else through the record index).
NodeReadResult ReadNtfsFile(const VolumeView& view, const NtfsVolume& volume, const FsNode& node, ByteSink& sink);

}  // namespace vellumar
