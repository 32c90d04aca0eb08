/*
 * Opens a path by offering it to the format openers in turn, and as plain bytes when all of them
 * decline. It also finds the parent file a child image names, and supplies the format names used
 * in error texts.
 */
#include "core/image_device.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/image_formats.h"

namespace vellumar {

const char* ImageFormatText(ImageFormat format) {
  switch (format) {
    case ImageFormat::kEwf: return "ewf";
    case ImageFormat::kVhd: return "vhd";
    case ImageFormat::kVhdx: return "vhdx";
    case ImageFormat::kVmdk: return "vmdk";
    case ImageFormat::kQcow2: return "qcow2";
    case ImageFormat::kRaw: break;
  }
  return "raw";
}

const char* ImageFilesCaption(ImageFormat format) {
  switch (format) {
    case ImageFormat::kEwf: return "Segment files";
    case ImageFormat::kVmdk: return "Extent files";
    default: return "Parent images";
  }
}

std::string ResolveParentPath(const std::string& childPath, const std::string& storedName) {
  namespace fs = std::filesystem;
  if (storedName.empty()) return {};
  std::string name = storedName;
  for (char& c : name)
    if (c == '\\') c = '/';
  const fs::path folder = fs::path(childPath).parent_path();
  std::error_code ec;
  // A drive letter means nothing here, so for "D:\vm\base.vhd" only "base.vhd" in the child's own
  // folder is tried.
  const bool windowsDrive = name.size() > 1 && name[1] == ':';
  if (!windowsDrive) {
    const fs::path given = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    if (fs::is_regular_file(given, ec)) return given.string();
  }
  const fs::path beside = folder / fs::path(name).filename();
  if (fs::is_regular_file(beside, ec)) return beside.string();
  return {};
}

ImageOpenResult OpenImage(const std::string& path) {
  struct stat st {};
  // Block devices and paths that stat cannot reach skip the openers; OpenReadOnly then supplies
  // the device or the error.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    for (auto* opener : {OpenEwfImage, OpenVhdImage, OpenVmdkImage, OpenQcowImage}) {
      std::optional<ImageOpenResult> opened = opener(path);
      // Only nullopt moves on to the next opener. A recognised image that fails to open returns
      // its error, so its container bytes are not served as a raw disk.
      if (!opened) continue;
      if (!opened->device)
        opened->error = std::string(ImageFormatText(opened->info.format)) + " image: " + opened->error;
      return std::move(*opened);
    }
  }
  ImageOpenResult result;
  OpenResult raw = OpenReadOnly(path);
  result.device = std::move(raw.device);
  result.error = std::move(raw.error);
  return result;
}

}  // namespace vellumar
