// The set of disks a command works on and the volume it chose. Every command that reads a
// volume does:
//
//   Session session(context, messages);
//   if (const int status = session.Load()) return status;
//   const auto volume = session.SelectVolume(status);   // --vol, or the only volume
//   auto view = session.OpenView(*volume, status);       // the VolumeView engines read
//
// Failing steps have printed their one line on stderr and give the exit status.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/messages.h"
#include "core/volume_opener.h"
#include "core/volume_view.h"

namespace vellumar::cli {

// A volume as `disks` lists it: entry index of a disk, counting the disk's partitions first
// and then its logical volumes.
struct VolumeRef : vellumar::VolumeRef {
  std::size_t diskIndex = 0;
  std::size_t index = 0;
  const std::string& Name() const { return partition ? partition->name : logicalVolume->name; }
};

class Session {
 public:
  Session(const CliContext& context, Messages& messages);

  // The machine's disks (--devices), then the images in the order given, then the regions
  // on the first disk. 0, or the exit status after the failure line was printed.
  int Load();

  const DiskList& Disks() const { return disks_; }
  DevicePool& Pool() { return pool_; }

  // Every volume of every disk, in listing order.
  std::vector<VolumeRef> Volumes() const;

  // The volume named by --vol: DISK:INDEX, a partition name, a dynamic volume's own or its
  // component's name, an LVM2 logical volume name (alone or as GROUP/NAME), or a mount
  // point. Without --vol, the one volume of the set (physical volumes and dynamic-disk markers do not count).
  std::optional<VolumeRef> SelectVolume(int& status) const;

  // The reader of the volume's bytes; a line on stderr when some of them lie on missing or
  // cut-short members.
  std::unique_ptr<VolumeView> OpenView(const VolumeRef& volume, int& status);

 private:
  const CliContext& context_;
  Messages& messages_;
  DevicePool pool_;
  DiskList disks_;
};

}  // namespace vellumar::cli
