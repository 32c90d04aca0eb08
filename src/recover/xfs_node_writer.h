// The XFS writer of the save engine: SaveNode over one open volume.
#pragma once

#include "recover/save_job.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

class XfsNodeWriter : public NodeWriter {
 public:
  // volume and view must outlive the writer; reads are positional, so jobs may run at once.
  XfsNodeWriter(CXfsVolume& volume, const VolumeView& view) : volume_(volume), view_(view) {}

  SaveKind Kind() const override { return SaveKind::kXfs; }
  // A batch counts its progress from zero.
  void BeginBatch() override { volume_.savedBytes = 0; }
  bool Write(const SaveJob& job, Progress& progress, JobReport& report) override;

 private:
  CXfsVolume& volume_;
  const VolumeView& view_;
};

}  // namespace vellumar
