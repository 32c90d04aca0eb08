// EWF (E01, Ex01 and their segment files) through libewf. The acquisition's stored hashes and
// header values are read into the image's details.
#include <libewf.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "core/adler32.h"
#include "core/aligned_buffer.h"
#include "core/image_formats.h"
#include "core/image_library.h"

namespace vellumar {
namespace {

using Error = libewf_error_t;
using Handle = libewf_handle_t;
namespace lib = image_library;

// The stored checksum that follows an uncompressed chunk.
constexpr std::size_t kChecksumBytes = 4;

// One chunk of the image read as stored into stored (room for the chunk and its checksum)
// and checked: an uncompressed one against its Adler-32, a compressed one unpacked into
// unpacked (and so checked) by libewf. nullopt when libewf cannot hand it over whole or it does
// not check out.
std::optional<std::span<const std::byte>> CheckedChunk(Handle* handle, uint64_t chunkStart, size32_t chunkBytes,
                                                       std::span<std::byte> stored, AlignedBuffer& unpacked) {
  Error* error = nullptr;
  int8_t compressed = 0, checksumRead = 0;
  uint32_t checksum = 0;
  uint8_t checksumBytes[kChecksumBytes] = {};
  ssize_t got = -1;
  if (libewf_handle_seek_offset(handle, static_cast<off64_t>(chunkStart), SEEK_SET, &error) >= 0)
    got = libewf_handle_read_chunk(handle, stored.data(), stored.size(), &compressed, checksumBytes, &checksum,
                                   &checksumRead, &error);
  if (got > 0 && compressed) {
    size_t size = unpacked.size();
    got = libewf_handle_prepare_read_chunk(handle, stored.data(), static_cast<size_t>(got), unpacked.data(), &size,
                                           compressed, checksum, checksumRead, &error);
    if (got > 0) return std::span<const std::byte>(unpacked.data(), std::min<size_t>(size, chunkBytes));
  } else if (got > static_cast<ssize_t>(kChecksumBytes) && checksumRead) {
    const auto bytes = std::span<const std::byte>(stored.data(), static_cast<size_t>(got) - kChecksumBytes);
    if (bytes.size() <= chunkBytes && Adler32(bytes) == checksum) return bytes;
  }
  if (error) libewf_error_free(&error);
  return std::nullopt;
}

// libewf's own positional read checks each uncompressed chunk with zlib's byte-wise Adler-32
// and copies it through buffers of its own, at a quarter of the speed of reading the raw image.
// Here each chunk a read touches is fetched as stored, straight into the caller's buffer when
// the chunk and its checksum fit there, and checked; one that does not check out, or that
// libewf cannot hand over, is read through libewf's positional read, which records its damage
// for the unreadable check as ever.
ssize_t ReadByChunks(Handle* handle, void* buffer, size_t size, off64_t offset, Error** error) {
  size32_t chunkBytes = 0;
  if (libewf_handle_get_chunk_size(handle, &chunkBytes, error) != 1 || chunkBytes == 0) {
    if (*error) libewf_error_free(error);
    return libewf_handle_read_random(handle, buffer, size, offset, error);
  }
  thread_local AlignedBuffer stored, unpacked;
  stored.Resize(chunkBytes + kChecksumBytes);
  unpacked.Resize(chunkBytes);
  auto* out = static_cast<std::byte*>(buffer);
  size_t done = 0;
  while (done < size) {
    const uint64_t at = static_cast<uint64_t>(offset) + done;
    const uint64_t chunkStart = at / chunkBytes * chunkBytes;
    const uint64_t within = at - chunkStart;
    const bool inPlace = within == 0 && size - done >= stored.size();
    const auto chunk = CheckedChunk(handle, chunkStart, chunkBytes,
                                    inPlace ? std::span(out + done, stored.size()) : stored.Span(), unpacked);
    if (chunk && within < chunk->size()) {
      const size_t n = std::min<size_t>(size - done, chunk->size() - within);
      if (chunk->data() != out + done) std::memcpy(out + done, chunk->data() + within, n);
      done += n;
      continue;
    }
    const size_t want = std::min<size_t>(size - done, chunkBytes - within);
    const ssize_t n = libewf_handle_read_random(handle, out + done, want, static_cast<off64_t>(at), error);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

const lib::Api<Handle, Error> kApi{ReadByChunks, libewf_handle_close, libewf_handle_free, libewf_error_backtrace_sprint,
                                   libewf_error_free};

// A header or hash value: "" when absent.
template <typename Get, typename GetSize>
std::string Value(Handle* handle, const char* identifier, GetSize getSize, Get get) {
  const auto* id = reinterpret_cast<const uint8_t*>(identifier);
  const size_t idLength = std::char_traits<char>::length(identifier);
  size_t size = 0;
  Error* error = nullptr;
  if (getSize(handle, id, idLength, &size, &error) != 1 || size == 0) {
    if (error) libewf_error_free(&error);
    return {};
  }
  std::string value(size, '\0');
  if (get(handle, id, idLength, reinterpret_cast<uint8_t*>(value.data()), size, &error) != 1) {
    if (error) libewf_error_free(&error);
    return {};
  }
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  return value;
}

void ReadAcquisition(Handle* handle, ImageInfo& info) {
  struct Field {
    const char* identifier;  // libewf's name
    const char* key;
    const char* label;
    bool hash;
  };
  static constexpr Field kFields[] = {
      {"MD5", "md5", "MD5", true},
      {"SHA1", "sha1", "SHA1", true},
      {"case_number", "caseNumber", "Case number", false},
      {"evidence_number", "evidenceNumber", "Evidence number", false},
      {"examiner_name", "examiner", "Examiner", false},
      {"description", "description", "Description", false},
      {"notes", "notes", "Notes", false},
      {"acquiry_date", "acquired", "Acquired", false},
      {"acquiry_software_version", "softwareVersion", "Software version", false},
      {"model", "model", "Model", false},
      {"serial_number", "serialNumber", "Serial number", false},
  };
  for (const Field& f : kFields) {
    std::string v =
        f.hash ? Value(handle, f.identifier, libewf_handle_get_utf8_hash_value_size, libewf_handle_get_utf8_hash_value)
               : Value(handle, f.identifier, libewf_handle_get_utf8_header_value_size,
                       libewf_handle_get_utf8_header_value);
    if (!v.empty()) info.acquisition.push_back({f.key, f.label, std::move(v)});
  }
}

// Whether a byte range touches a chunk libewf found damaged: a checksum that does not match,
// or a chunk whose place it could not tell (a segment file cut short, its table lost). libewf
// records such chunks as it reads them, merging neighbours into one range of sectors, and
// returns their bytes as stored; they are unreadable here.
bool TouchesDamage(Handle* handle, uint32_t sectorBytes, uint64_t offset, uint64_t length) {
  Error* error = nullptr;
  uint32_t count = 0;
  if (libewf_handle_get_number_of_checksum_errors(handle, &count, &error) != 1) {
    libewf_error_free(&error);
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t first = 0, sectors = 0;
    if (libewf_handle_get_checksum_error(handle, i, &first, &sectors, &error) != 1) {
      libewf_error_free(&error);
      return true;
    }
    if (first * sectorBytes < offset + length && offset < (first + sectors) * sectorBytes) return true;
  }
  return false;
}

// The image opened from its segment files, reads failing on its damaged chunks.
std::optional<lib::Slot<Handle, Error>> OpenSlot(std::vector<std::string> segments, std::string& reason) {
  Error* error = nullptr;
  Handle* raw = nullptr;
  if (libewf_handle_initialize(&raw, &error) != 1) {
    reason = lib::TakeErrorText(kApi, error);
    return std::nullopt;
  }
  lib::Slot<Handle, Error> slot;
  slot.handles.push_back(std::make_unique<lib::Owned<Handle, Error>>(kApi, raw));
  std::vector<char*> names;
  for (std::string& s : segments) names.push_back(s.data());
  if (libewf_handle_open(raw, names.data(), static_cast<int>(names.size()), LIBEWF_OPEN_READ, &error) != 1) {
    reason = lib::TakeErrorText(kApi, error);
    return std::nullopt;
  }
  slot.handles.front()->MarkOpened();
  uint32_t sectorBytes = 0;
  if (libewf_handle_get_bytes_per_sector(raw, &sectorBytes, &error) != 1 || sectorBytes == 0) {
    reason = error ? lib::TakeErrorText(kApi, error) : "no sector size";
    return std::nullopt;
  }
  slot.unreadable = [raw, sectorBytes](uint64_t offset, uint64_t length) {
    return TouchesDamage(raw, sectorBytes, offset, length);
  };
  return slot;
}

}  // namespace

std::optional<ImageOpenResult> OpenEwfImage(const std::string& path) {
  Error* error = nullptr;
  if (libewf_check_file_signature(path.c_str(), &error) != 1) {
    if (error) libewf_error_free(&error);
    return std::nullopt;
  }
  ImageOpenResult result;
  result.info.format = ImageFormat::kEwf;
  // The segment files are found by the names of the first (.E01, .E02, …, .Ex01, …); a file
  // of another name can only be an image of one segment.
  std::vector<std::string> segments;
  char** names = nullptr;
  int count = 0;
  if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, &error) == 1) {
    segments.assign(names, names + count);
    libewf_glob_free(names, count, nullptr);
  } else {
    libewf_error_free(&error);
    segments.push_back(path);
  }
  std::optional<lib::Slot<Handle, Error>> slot = OpenSlot(segments, result.error);
  if (!slot) {
    if (segments.size() == 1)
      result.error += " (the segment files of an image are found by its first one's name, .E01)";
    return result;
  }
  for (const std::string& s : segments)
    if (s != path) result.info.files.push_back(s);
  Handle* raw = slot->handles.front()->get();
  size64_t size = 0;
  if (libewf_handle_get_media_size(raw, &size, &error) != 1) {
    result.error = lib::TakeErrorText(kApi, error);
    return result;
  }
  if (libewf_handle_segment_files_corrupted(raw, &error) == 1)
    result.info.damage = "segment files missing or damaged: their chunks cannot be read";
  if (error) libewf_error_free(&error);
  ReadAcquisition(raw, result.info);
  auto more = [segments]() {
    std::string ignored;
    return OpenSlot(segments, ignored);
  };
  result.device = std::make_unique<lib::Device<Handle, Error>>(kApi, std::move(*slot), size, path, more);
  return result;
}

}  // namespace vellumar
