// Copies XFS nodes out of a volume into a destination folder, byte-exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/xfs_node.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

// One item that could not be written.
struct SaveFailure {
  std::string path;    // destination path that was meant
  std::string reason;  // why not
};

// What one SaveNode call wrote.
struct SaveTally {
  uint64_t files = 0;    // files and links written whole
  uint64_t folders = 0;  // folders made (or found there already) below the destination folder
  uint64_t bytes = 0;    // bytes of those files (a link: its target's length)
};

// Writes node (a file, a link, or a folder with everything below it) under destinationFolder
// (no trailing "/"); the root (the node without parent) writes its children straight into
// it. Every disk name is joined through SafeComponent; folders are created, links are made
// as links (a small file holding the target where the destination refuses links). batchStep is the number
// of bytes per progress step in batch mode; 0 means single-file mode (range and position per
// file). Returns false when anything could not be written or the stop was requested; each
// such item is appended to failures when given; what was written is added to tally when given.
bool SaveNode(CXfsVolume& volume, const VolumeView& view, const XfsNode& node,
              const std::string& destinationFolder, Progress& progress, int32_t batchStep,
              std::vector<SaveFailure>* failures = nullptr, SaveTally* tally = nullptr);

// An output file created exclusively; closed when destroyed.
class DestinationFile {
 public:
  DestinationFile() = default;
  ~DestinationFile();
  DestinationFile(DestinationFile&& other) noexcept;
  DestinationFile& operator=(DestinationFile&& other) noexcept;
  DestinationFile(const DestinationFile&) = delete;
  DestinationFile& operator=(const DestinationFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }  // the name actually created
  bool IsOpen() const { return fd_ >= 0; }
  bool Close();  // false when the close reported an error

 private:
  friend bool OpenDestinationFile(DestinationFile& file, const std::string& path);
  int fd_ = -1;
  std::string path_;
};

// Creates path, or the first free name of the sequence a.txt, a.txt0.txt, a.txt1.txt …
// (data, data0, data1 …), exclusively and without following a symbolic link; creates the
// folder chain when it is missing.
bool OpenDestinationFile(DestinationFile& file, const std::string& path);

// Creates a symbolic link at path, or at the first free name of the same sequence, without
// replacing anything; chosen receives the name made.
bool CreateDestinationLink(const std::string& path, const std::string& target, std::string* chosen = nullptr);

// Creates every missing folder of path; true when path is a folder afterwards.
bool CreateDirectoryPath(const std::string& path);

}  // namespace vellumar
