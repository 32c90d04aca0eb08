#include "core/ata_identify.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <cstdint>

namespace vellumar {

std::optional<std::array<std::byte, 512>> AtaIdentify(int fd, unsigned char command) {
  std::array<std::byte, 512> block{};
  // ATA PASS-THROUGH (16), SAT-3: protocol 4 (PIO data-in); T_DIR from device, BYT_BLOK,
  // T_LENGTH in the sector count field; one sector; device register 0xA0 (LBA-less legacy bits).
  unsigned char cdb[16] = {};
  cdb[0] = 0x85;
  cdb[1] = 4 << 1;
  cdb[2] = 0x0E;
  cdb[6] = 1;
  cdb[13] = 0xA0;
  cdb[14] = command;
  unsigned char sense[32] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof cdb;
  io.mx_sb_len = sizeof sense;
  io.dxfer_len = static_cast<unsigned>(block.size());
  io.dxferp = block.data();
  io.cmdp = cdb;
  io.sbp = sense;
  io.timeout = 5000;
  if (::ioctl(fd, SG_IO, &io) != 0) return std::nullopt;
  if (io.status != 0 || io.host_status != 0 || (io.driver_status & 0x0F) != 0) return std::nullopt;
  if (io.resid != 0) return std::nullopt;
  return block;
}

}  // namespace vellumar
