// Disk image files in their container formats, recognised by content: EWF (E01 and its
// segment files), VHD and VHDX (fixed, dynamic, differencing with its parents), VMDK (flat
// and sparse extents, as its descriptor names them), QCOW2 (with its backing files), and raw.
#pragma once

#include <memory>
#include <string>

#include "core/block_device.h"
#include "core/image_info.h"

namespace vellumar {

struct ImageOpenResult {
  std::unique_ptr<BlockDevice> device;  // the disk the image holds, read-only
  ImageInfo info;
  std::string error;  // when device is null: the system's or the library's text
};

// Opens path read-only as the disk it holds: a file in one of the image formats as that
// format's disk, any other file or a block device byte for byte.
ImageOpenResult OpenImage(const std::string& path);

}  // namespace vellumar
