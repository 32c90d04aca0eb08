// The free-space extraction command ("&Get Free Room", Ctrl+Alt+G, and the volume context
// menu of the disk list): the free clusters of the selected FAT32 or NTFS volume copied into
// the file chosen in a save dialog, by a worker under the progress dialog "提取分区空闲空间".
// One extraction runs at a time.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

#include "app/app_context.h"
#include "tools/freespace_extract.h"

class QWidget;

namespace vellumar::app {

class CProgressDlg;
struct DiskRow;

class CFreeSpaceExtraction : public QObject {
  Q_OBJECT

 public:
  CFreeSpaceExtraction(AppContext& context, QWidget* owner);
  ~CFreeSpaceExtraction() override;

  // The command on the disk list's selection (nullptr: none): its checks, the layout dialog,
  // the save dialog, then Start.
  void Command(const DiskRow* selected);
  // The extraction of a volume row into path; overwrite: the operator agreed in the save
  // dialog to replace the file there. False, its message shown, when it does not start.
  bool Start(const DiskRow* selected, const QString& path, FreeSpaceLayout layout, bool overwrite);
  bool Running() const { return running_; }
  // Sets the stop flag and waits, handling events, until the worker has ended.
  void StopAndWait();
  CProgressDlg* Progress() const { return progress_; }

 signals:
  // The worker ended and its messages were shown; listed: the volume's free clusters could
  // be listed (FAT32 or NTFS), so that result tells what was written.
  void extractionEnded(bool listed, const vellumar::FreeSpaceResult& result);

 private:
  bool Refused(const DiskRow* selected) const;
  void Ended(const std::string& listError, const std::string& fs, uint64_t unknownTableBytes,
             const FreeSpaceResult& result);

  AppContext& context_;
  QWidget* owner_;
  CProgressDlg* progress_;
  std::jthread worker_;
  std::atomic<bool> running_{false};
};

}  // namespace vellumar::app
