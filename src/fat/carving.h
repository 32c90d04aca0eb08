// Carving on a FAT volume: the JPEG pictures and Office documents that start at a cluster,
// read from the volume for the shared rules of src/carve.
#pragma once

#include <cstdint>
#include <optional>

#include "carve/office_document.h"
#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fat/boot_sector.h"
#include "fat/fat_names.h"

namespace vellumar::fat {

// The size of the picture that starts at a byte offset of the volume, by the JPEG end rule
// over the 10 MB window from there. The window is read in growing pieces; the answer is the
// one the whole window gives.
std::optional<uint64_t> JpegSizeAt(const VolumeView& view, uint64_t offset, uint32_t bytesPerSector);

// The document that starts at cluster (clusterBytes: that cluster's bytes), named from its
// summary information (decoded from the OEM code page) and as long as the sectors its FAT
// uses, at most bytesPerSector × FAT sectors × 128.
std::optional<CarvedOffice> OfficeDocumentAt(const VolumeView& view, const FatGeometry& geometry, uint32_t cluster,
                                             ByteView clusterBytes, const OemDecoder& names);

// The FAT reading of the summary information.
OfficeRule FatOfficeRule(uint32_t bytesPerSector);

}  // namespace vellumar::fat
