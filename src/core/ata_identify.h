// ATA IDENTIFY through the SCSI generic interface (SG_IO with ATA PASS-THROUGH (16)), for
// the serial number of disks whose sysfs entry does not carry one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace vellumar {

inline constexpr unsigned char kAtaIdentifyDevice = 0xEC;
inline constexpr unsigned char kAtaIdentifyPacketDevice = 0xA1;

// The 512-byte identify block of the device open as fd; nullopt when the device or its
// driver does not take the command.
std::optional<std::array<std::byte, 512>> AtaIdentify(int fd, unsigned char command);

}  // namespace vellumar
