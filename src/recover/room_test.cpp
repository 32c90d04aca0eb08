/*
 * Asks the destination's volume for its free bytes and compares them with a save's total. TestRoom
 * joins the steps: AvailableBytes, then HasRoom, then a message on refusal. The save mode picks
 * both the comparison and the text.
 */
#include "recover/room_test.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/text.h"

namespace vellumar {

std::optional<uint64_t> AvailableBytes(const std::string& destination, std::string* error) {
  namespace fs = std::filesystem;
  // Made absolute so that a relative path has ancestors to climb. With only /mnt present,
  // /mnt/out/new is answered by /mnt; the climb ends at the root.
  fs::path probe = fs::absolute(fs::path(destination.empty() ? "." : destination)).lexically_normal();
  std::error_code ec;
  while (!fs::exists(probe, ec) && probe.has_relative_path()) probe = probe.parent_path();
  struct statvfs st {};
  if (::statvfs(probe.c_str(), &st) != 0) {
    if (error) *error = probe.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

MessageText NoRoomText(uint64_t totalBytes, SaveMode mode) {
  if (mode == SaveMode::kBatch) return "目标盘剩余空间不足，请重新选择盘!";
  return MessageText::Format("即将保存 %1,磁盘空间不够！", SizeText(totalBytes));
}

MessageText BatchTotalText(uint64_t totalBytes) { return MessageText::Format("本次保存 %1 Byte", totalBytes); }

bool HasRoom(uint64_t totalBytes, uint64_t availableBytes, SaveMode mode) {
  // With 4096 bytes free, a total of 4096 passes as a batch but not as a single save, which passes
  // up to 4095.
  return mode == SaveMode::kBatch ? totalBytes <= availableBytes : totalBytes < availableBytes;
}

bool TestRoom(uint64_t totalBytes, const std::string& destination, SaveMode mode, Messages& messages) {
  std::string error;
  const auto available = AvailableBytes(destination, &error);
  if (!available) {
    messages.Show(MessageKind::kError, kApplicationTitle, MessageText::Format("cannot ask the free space of %1", error));
    return false;
  }
  if (HasRoom(totalBytes, *available, mode)) return true;
  messages.Show(MessageKind::kError, kApplicationTitle, NoRoomText(totalBytes, mode));
  return false;
}

}  // namespace vellumar
