// Identity strings and mount tables as devices and the kernel hand them over: descriptor
// strings (plain or hex), IDENTIFY blocks, mountinfo text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/disk_identity_text.h"
#include "core/mount_points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int64_t offset = size > 0 ? data[0] % 64 - 8 : 0;
  vellumar::DecodeDescriptorString(text, offset);
  vellumar::DecodeIdentityString(text);
  vellumar::SerialFromIdentify(vellumar::ByteView(data, size));
  vellumar::ParseMountInfo(text);
  return 0;
}
