// VMDK through libvmdk: a descriptor file with its flat or sparse extents beside it, or a
// sparse extent that holds its own descriptor. libvmdk cannot read through a parent image,
// so a child image (a snapshot) is refused rather than read with holes in place of its
// parent's data.
#include <libvmdk.h>

#include <filesystem>

#include "core/image_formats.h"
#include "core/image_library.h"

namespace vellumar {
namespace {

using Error = libvmdk_error_t;
using Handle = libvmdk_handle_t;
namespace lib = image_library;

const lib::Api<Handle, Error> kApi{libvmdk_handle_read_buffer_at_offset, libvmdk_handle_close, libvmdk_handle_free,
                                   libvmdk_error_backtrace_sprint, libvmdk_error_free};

const char* DiskTypeText(int type) {
  switch (type) {
    case LIBVMDK_DISK_TYPE_2GB_EXTENT_FLAT: return "split flat";
    case LIBVMDK_DISK_TYPE_2GB_EXTENT_SPARSE: return "split sparse";
    case LIBVMDK_DISK_TYPE_MONOLITHIC_FLAT: return "monolithic flat";
    case LIBVMDK_DISK_TYPE_MONOLITHIC_SPARSE: return "monolithic sparse";
    case LIBVMDK_DISK_TYPE_STREAM_OPTIMIZED: return "stream optimized";
    case LIBVMDK_DISK_TYPE_VMFS_FLAT:
    case LIBVMDK_DISK_TYPE_VMFS_FLAT_PRE_ALLOCATED:
    case LIBVMDK_DISK_TYPE_VMFS_FLAT_ZEROED: return "VMFS flat";
    case LIBVMDK_DISK_TYPE_VMFS_SPARSE:
    case LIBVMDK_DISK_TYPE_VMFS_SPARSE_THIN: return "VMFS sparse";
    default: return "";
  }
}

// The extent files the descriptor names, as paths beside it; the image itself is left out.
std::vector<std::string> ExtentFiles(Handle* handle, const std::string& path) {
  std::vector<std::string> files;
  Error* error = nullptr;
  int count = 0;
  if (libvmdk_handle_get_number_of_extents(handle, &count, &error) != 1) count = 0;
  if (error) libvmdk_error_free(&error);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (int i = 0; i < count; ++i) {
    libvmdk_extent_descriptor_t* extent = nullptr;
    if (libvmdk_handle_get_extent_descriptor(handle, i, &extent, &error) != 1) {
      if (error) libvmdk_error_free(&error);
      continue;
    }
    size_t size = 0;
    if (libvmdk_extent_descriptor_get_utf8_filename_size(extent, &size, &error) == 1 && size > 1) {
      std::string name(size, '\0');
      if (libvmdk_extent_descriptor_get_utf8_filename(extent, reinterpret_cast<uint8_t*>(name.data()), size, &error) ==
          1) {
        name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
        const std::string file = (folder / std::filesystem::path(name).filename()).string();
        if (file != path) files.push_back(file);
      }
    }
    if (error) libvmdk_error_free(&error);
    libvmdk_extent_descriptor_free(&extent, nullptr);
  }
  return files;
}

// The image opened with its extent files.
std::optional<lib::Slot<Handle, Error>> OpenSlot(const std::string& path, std::string& reason) {
  Error* error = nullptr;
  Handle* raw = nullptr;
  if (libvmdk_handle_initialize(&raw, &error) != 1) {
    reason = lib::TakeErrorText(kApi, error);
    return std::nullopt;
  }
  lib::Slot<Handle, Error> slot;
  slot.handles.push_back(std::make_unique<lib::Owned<Handle, Error>>(kApi, raw));
  if (libvmdk_handle_open(raw, path.c_str(), LIBVMDK_OPEN_READ, &error) != 1) {
    reason = lib::TakeErrorText(kApi, error);
    return std::nullopt;
  }
  slot.handles.front()->MarkOpened();
  size_t parentSize = 0;
  if (libvmdk_handle_get_utf8_parent_filename_size(raw, &parentSize, &error) == 1 && parentSize > 1) {
    reason = "a VMDK image with a parent image (a snapshot) cannot be read: convert it to a whole image first";
    return std::nullopt;
  }
  if (error) libvmdk_error_free(&error);
  if (libvmdk_handle_open_extent_data_files(raw, &error) != 1) {
    reason = "VMDK extent files: " + lib::TakeErrorText(kApi, error);
    return std::nullopt;
  }
  return slot;
}

}  // namespace

std::optional<ImageOpenResult> OpenVmdkImage(const std::string& path) {
  Error* error = nullptr;
  if (libvmdk_check_file_signature(path.c_str(), &error) != 1) {
    if (error) libvmdk_error_free(&error);
    return std::nullopt;
  }
  ImageOpenResult result;
  result.info.format = ImageFormat::kVmdk;
  std::optional<lib::Slot<Handle, Error>> slot = OpenSlot(path, result.error);
  if (!slot) return result;
  Handle* raw = slot->handles.front()->get();
  int diskType = 0;
  if (libvmdk_handle_get_disk_type(raw, &diskType, &error) == 1) result.info.variant = DiskTypeText(diskType);
  if (error) libvmdk_error_free(&error);
  result.info.files = ExtentFiles(raw, path);
  size64_t size = 0;
  if (libvmdk_handle_get_media_size(raw, &size, &error) != 1) {
    result.error = lib::TakeErrorText(kApi, error);
    return result;
  }
  auto more = [path]() {
    std::string ignored;
    return OpenSlot(path, ignored);
  };
  result.device = std::make_unique<lib::Device<Handle, Error>>(kApi, std::move(*slot), size, path, more);
  return result;
}

}  // namespace vellumar
