// The free-space test: is there room on the destination's volume for what a save will write?
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/messages.h"

namespace vellumar {

// Caption of the message boxes that have none of their own.
inline constexpr const char* kApplicationTitle = "Korvane数据恢复软件";

enum class SaveMode { kSingle, kBatch };

// Bytes available to the caller (f_bavail × f_frsize) on the volume that holds destination,
// or its nearest existing ancestor when it does not exist yet; none when that cannot be
// asked (error receives the system's text).
std::optional<uint64_t> AvailableBytes(const std::string& destination, std::string* error = nullptr);

// The refusal text: a single save "即将保存 1.5 KB,磁盘空间不够！", a batch
// "目标盘剩余空间不足，请重新选择盘!".
MessageText NoRoomText(uint64_t totalBytes, SaveMode mode);

// What a batch that passed the room test is about to write: "本次保存 1536 Byte".
MessageText BatchTotalText(uint64_t totalBytes);

// A single save needs more room than it writes (a total equal to the free space is refused);
// a batch fits when the total is at most the free space. A refusal is shown (captioned with
// the application title) and returns false; so does a destination whose volume cannot be asked.
bool HasRoom(uint64_t totalBytes, uint64_t availableBytes, SaveMode mode);
bool TestRoom(uint64_t totalBytes, const std::string& destination, SaveMode mode, Messages& messages);

}  // namespace vellumar
