// VHD and VHDX (fixed, dynamic, differencing) through libvhdi. A differencing image reads
// through its parents, found by the name the image stores.
#include <libvhdi.h>

#include <cstring>

#include "core/image_formats.h"
#include "core/image_library.h"

namespace vellumar {
namespace {

using Error = libvhdi_error_t;
using Handle = libvhdi_file_t;
namespace lib = image_library;

const lib::Api<Handle, Error> kApi{libvhdi_file_read_buffer_at_offset, libvhdi_file_close, libvhdi_file_free,
                                   libvhdi_error_backtrace_sprint, libvhdi_error_free};
const lib::ChainApi<Handle, Error> kChain{libvhdi_file_initialize,
                                          libvhdi_file_open,
                                          LIBVHDI_OPEN_READ,
                                          libvhdi_file_get_utf8_parent_filename_size,
                                          libvhdi_file_get_utf8_parent_filename,
                                          libvhdi_file_set_parent_file};

const char* DiskTypeText(uint32_t type) {
  switch (type) {
    case LIBVHDI_DISK_TYPE_FIXED: return "fixed";
    case LIBVHDI_DISK_TYPE_DYNAMIC: return "dynamic";
    case LIBVHDI_DISK_TYPE_DIFFERENTIAL: return "differencing";
    default: return "";
  }
}

// A dynamic or differencing VHD keeps a copy of its footer at the start, then its dynamic
// header. libvhdi knows a VHD only by the footer at the end, so a file cut short would pass
// for a raw disk.
bool StartsAsSparseVhd(const std::string& path) {
  OpenResult file = OpenReadOnly(path);
  if (!file.device) return false;
  const std::vector<std::byte> start = ReadBytes(*file.device, 0, 520);
  return std::memcmp(start.data(), "conectix", 8) == 0 && std::memcmp(start.data() + 512, "cxsparse", 8) == 0;
}

}  // namespace

std::optional<ImageOpenResult> OpenVhdImage(const std::string& path) {
  Error* error = nullptr;
  const bool recognised = libvhdi_check_file_signature(path.c_str(), &error) == 1;
  if (error) libvhdi_error_free(&error);
  ImageOpenResult result;
  result.info.format = ImageFormat::kVhd;
  if (!recognised) {
    if (!StartsAsSparseVhd(path)) return std::nullopt;
    result.error = "a dynamic VHD without the footer at its end: the file is cut short";
    return result;
  }
  lib::ChainSlot<Handle, Error> opened = lib::OpenChainSlot(kApi, kChain, path, kMaxParentDepth, ResolveParentPath);
  result.info.files = opened.files;
  if (!opened.slot) {
    result.error = opened.error;
    return result;
  }
  Handle* file = opened.slot->handles.front()->get();
  int fileType = 0;
  uint32_t diskType = 0;
  size64_t size = 0;
  if (libvhdi_file_get_file_type(file, &fileType, &error) == 1 && fileType == LIBVHDI_FILE_TYPE_VHDX)
    result.info.format = ImageFormat::kVhdx;
  if (error) libvhdi_error_free(&error);
  if (libvhdi_file_get_disk_type(file, &diskType, &error) == 1) result.info.variant = DiskTypeText(diskType);
  if (error) libvhdi_error_free(&error);
  if (libvhdi_file_get_media_size(file, &size, &error) != 1) {
    result.error = lib::TakeErrorText(kApi, error);
    return result;
  }
  result.device =
      std::make_unique<lib::Device<Handle, Error>>(kApi, std::move(*opened.slot), size, path, std::move(opened.more));
  return result;
}

}  // namespace vellumar
