// QCOW (versions 1 to 3) through libqcow. An image with a backing file reads through it; the
// backing file must itself be a QCOW image.
#include <libqcow.h>

#include "core/image_formats.h"
#include "core/image_library.h"
#include "core/qcow_cluster_map.h"

namespace vellumar {
namespace {

using Error = libqcow_error_t;
using Handle = libqcow_file_t;
namespace lib = image_library;

const lib::Api<Handle, Error> kApi{libqcow_file_read_buffer_at_offset, libqcow_file_close, libqcow_file_free,
                                   libqcow_error_backtrace_sprint, libqcow_error_free};
const lib::ChainApi<Handle, Error> kChain{libqcow_file_initialize,
                                          libqcow_file_open,
                                          LIBQCOW_OPEN_READ,
                                          libqcow_file_get_utf8_backing_filename_size,
                                          libqcow_file_get_utf8_backing_filename,
                                          libqcow_file_set_parent_file};

// The cluster maps of the image and its backing files, as far as they can be read: a
// cluster whose stored bytes a file cut short lost is unreadable.
lib::UnreadableCheck CutClusters(const std::string& path, const std::vector<std::string>& backing) {
  // The returned check shares ownership of the maps and keeps them alive after this function ends.
  // The maps cache their last L2 table, so calls to the check must not run at the same time.
  auto chain = std::make_shared<std::vector<QcowClusterMap>>();
  std::vector<std::string> files{path};
  files.insert(files.end(), backing.begin(), backing.end());
  for (const std::string& file : files) {
    OpenResult opened = OpenReadOnly(file);
    // Stops at the first file without a map instead of skipping it: a map's index is its depth in
    // the chain, and a gap would let a deeper file answer for the wrong layer.
    if (!opened.device) break;
    std::optional<QcowClusterMap> map = QcowClusterMap::Read(std::move(opened.device));
    if (!map) break;
    chain->push_back(std::move(*map));
  }
  if (chain->empty()) return {};
  return [chain](uint64_t offset, uint64_t length) { return QcowRangeCut(*chain, offset, length); };
}

}  // namespace

// nullopt means only that the signature check did not succeed, so the path is not taken as QCOW.
// After that, each failure comes back as a result with its error text set.
std::optional<ImageOpenResult> OpenQcowImage(const std::string& path) {
  Error* error = nullptr;
  if (libqcow_check_file_signature(path.c_str(), &error) != 1) {
    if (error) libqcow_error_free(&error);
    return std::nullopt;
  }
  ImageOpenResult result;
  result.info.format = ImageFormat::kQcow2;
  // The header is checked before libqcow opens the file, because some faulty sizes make the
  // library read past its buffers. If this plain open fails, the chain open below still runs.
  if (OpenResult raw = OpenReadOnly(path); raw.device) {
    if (std::optional<std::string> fault = QcowClusterMap::HeaderFault(*raw.device)) {
      result.error = *fault;
      return result;
    }
  }
  lib::ChainSlot<Handle, Error> opened =
      lib::OpenChainSlot(kApi, kChain, path, kMaxParentDepth, ResolveParentPath, CutClusters);
  // Copied before the slot is tested, so a failed open also reports the files listed so far.
  result.info.files = opened.files;
  if (!opened.slot) {
    result.error = opened.error;
    return result;
  }
  Handle* file = opened.slot->handles.front()->get();
  uint32_t version = 0;
  if (libqcow_file_get_format_version(file, &version, &error) == 1)
    result.info.variant = "version " + std::to_string(version);
  // An unknown version is not fatal and leaves the variant empty. Freeing also resets the pointer
  // to null, ready for the next library call.
  if (error) libqcow_error_free(&error);
  // A version 3 image with a backing file reads "version 3, backed", or just "backed" when the
  // version is unknown.
  if (!result.info.files.empty()) result.info.variant += result.info.variant.empty() ? "backed" : ", backed";
  size64_t size = 0;
  if (libqcow_file_get_media_size(file, &size, &error) != 1) {
    result.error = lib::TakeErrorText(kApi, error);
    return result;
  }
  // The slot moves into the device, which from here on owns the library handles; the raw file
  // pointer above is not used again.
  result.device =
      std::make_unique<lib::Device<Handle, Error>>(kApi, std::move(*opened.slot), size, path, std::move(opened.more));
  return result;
}

}  // namespace vellumar
