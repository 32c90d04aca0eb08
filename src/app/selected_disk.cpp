/*
 * Gives the disk behind a selected row, or shows one error box with the reason and returns
 * nullptr.
 */
#include "app/selected_disk.h"

#include "app/disk_list_model.h"
#include "app/message_box.h"
#include "app/texts.h"

namespace vellumar::app {

DiskInfo* SelectedDisk(QWidget* owner, const DiskRow* selected, const char* notDiskText) {
  const char* refusal = nullptr;
  // Null is tested first, since the next test reads through the row.
  if (selected == nullptr)
    refusal = "没有选择磁盘";
  else if (selected->IsVolume() || selected->disk == nullptr || selected->disk->kind != disk_kind::kDisk)
    refusal = notDiskText;
  if (refusal != nullptr) {
    ShowMessage(owner, MessageKind::kError, QStringLiteral("error"), T(refusal));
    return nullptr;
  }
  return selected->disk;
}

}  // namespace vellumar::app
