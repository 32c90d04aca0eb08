/*
 * Copies a disk or volume to another disk or to a file without blocking the window. Start checks
 * the fields, opens the source and packs what the copy needs into a Run, which the dialog and the
 * worker thread both hold. The worker reports into the Run, a timer polls it on the GUI thread,
 * and the end of the copy comes back as a queued call to CopyEnded. That call alone clears
 * running_, so closing and StopAndWait ask for a stop and leave the rest to it, which needs a
 * working event loop.
 */
#include "app/image_dialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <mutex>
#include <vector>

#include "app/disk_list_model.h"
#include "app/disk_picker_popup.h"
#include "app/message_box.h"
#include "app/texts.h"
#include "core/records.h"
#include "recover/room_test.h"
#include "tools/imaging_source.h"

namespace vellumar::app {
namespace {

const QString kError = QStringLiteral("error");
const QString kAppTitle = QString::fromUtf8(kApplicationTitle);
// The bar counts in ten-thousandths of the range, because sector numbers are 64-bit and a
// QProgressBar takes int.
constexpr int kBarScale = 10000;
constexpr int kPollMilliseconds = 100;

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// What the dialog and its worker share: the progress the copy reports, the stop flag, the
// unreadable sectors not shown yet, and the readers of the source.
struct CImgDlg::Run : Progress {
  // The range is kept as the divisor of the bar, and the position starts again from zero with each
  // new range.
  void BeginRange(uint64_t r, uint64_t) override {
    range = r;
    position = 0;
  }
  void Step() override { ++position; }
  void SetPosition(uint64_t p) override { position = p; }
  void SetStatus(const MessageText&) override {}
  bool StopRequested() const override { return stop; }

  // The count replaces the old one, so copied must be a running total and not an increment. The
  // lock is taken only when there are unreadable sectors to hand over, which keeps ordinary blocks
  // cheap.
  void BlockWritten(uint64_t copied, std::span<const uint64_t> unreadable) {
    sectors = copied;
    if (unreadable.empty()) return;
    std::lock_guard lock(mutex);
    unshown.insert(unshown.end(), unreadable.begin(), unreadable.end());
  }
  // The list is taken and emptied under one lock, so a sector goes to the view once, and one added
  // meanwhile waits for the next call.
  std::vector<uint64_t> TakeUnshown() {
    std::lock_guard lock(mutex);
    return std::exchange(unshown, {});
  }

  // Atomics, since the copy writes these while the GUI thread reads them for the bar; stop goes
  // the other way.
  std::atomic<uint64_t> range{0};
  std::atomic<uint64_t> position{0};
  std::atomic<uint64_t> sectors{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<uint64_t> unshown;
  // The ImagingRequest holds plain pointers to these two views, so the Run has to live as long as
  // the copy does.
  std::unique_ptr<VolumeView> view;
  std::unique_ptr<VolumeView> sectorView;
};

CImgDlg::CImgDlg(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
  setWindowTitle(T("镜像"));
  setModal(false);
  rows_ = new CDiskListModel(context_.disks, this);
  picker_ = new CDiskPickerPopup(context_.disks, this);
  // One pop-up serves both the source and the target field; pickerField_ tells which one asked.
  // setText does not emit textEdited, so the length has to be filled here by hand.
  connect(picker_, &CDiskPickerPopup::picked, this, [this](const DiskRow* row) {
    if (pickerField_ == nullptr) return;
    pickerField_->setText(DiskRowPath(*row));
    if (pickerField_ == source_) FillLength();
  });

  toDisk_ = new QRadioButton(T("到磁盘"), this);
  toFile_ = new QRadioButton(T("到文件"), this);
  auto* mode = new QButtonGroup(this);
  mode->addButton(toDisk_);
  mode->addButton(toFile_);
  // Checked before the signal is connected, as SetMode touches fields that are not built yet. The
  // call at the end of the constructor makes up for it.
  toDisk_->setChecked(true);
  connect(toDisk_, &QRadioButton::toggled, this, &CImgDlg::SetMode);

  // At most 19 digits: 9999999999999999999 is still below 2^64, so toULongLong cannot overflow on
  // what the field accepts. An empty field passes the pattern and is refused in Start.
  const auto* sectorNumber = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,19}")), this);
  auto field = [this, sectorNumber](const QString& text, bool number) {
    auto* edit = new QLineEdit(text, this);
    if (number) edit->setValidator(sectorNumber);
    return edit;
  };
  source_ = field({}, false);
  sourceStart_ = field(QStringLiteral("0"), true);
  length_ = field({}, false);
  // The length follows from the source and is filled by FillLength; an empty one marks a path that
  // matches no row.
  length_->setReadOnly(true);
  target_ = field({}, false);
  targetStart_ = field(QStringLiteral("0"), true);
  path_ = field({}, false);
  browse_ = new QPushButton(QStringLiteral("..."), this);
  browse_->setFixedWidth(32);
  for (QLineEdit* pickable : {source_, target_}) {
    pickable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pickable, &QLineEdit::customContextMenuRequested, this, [this, pickable] { OpenPicker(pickable); });
  }
  // textEdited fires for typing only, so the code paths that call setText fill the length
  // themselves.
  connect(source_, &QLineEdit::textEdited, this, &CImgDlg::FillLength);
  connect(browse_, &QPushButton::clicked, this, &CImgDlg::Browse);

  bar_ = new QProgressBar(this);
  bar_->setRange(0, kBarScale);
  bar_->setValue(0);
  sectorsDone_ = new QLabel(QStringLiteral("0"), this);
  sectorsDone_->setMinimumWidth(90);
  sectorsDone_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  start_ = new QPushButton(T("开始"), this);
  stop_ = new QPushButton(T("停止"), this);
  stop_->setEnabled(false);
  connect(start_, &QPushButton::clicked, this, &CImgDlg::Start);
  // Only the flag is set. The buttons change back in CopyEnded, when the worker has really
  // finished.
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (run_) run_->stop = true;
  });

  badSectors_ = new QStandardItemModel(0, 2, this);
  badSectors_->setHorizontalHeaderLabels({T("坏扇区数目"), T("坏扇区扇区号")});
  badView_ = new QTreeView(this);
  badView_->setModel(badSectors_);
  badView_->setRootIsDecorated(false);
  badView_->setUniformRowHeights(true);
  badView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  badView_->setColumnWidth(0, 90);
  badView_->setColumnWidth(1, 100);
  badView_->setFixedWidth(220);
  badView_->hide();

  // row moves on with the last item of each line, so the items before it share the same grid row.
  auto* form = new QGridLayout;
  int row = 0;
  auto* modes = new QHBoxLayout;
  modes->addWidget(toDisk_);
  modes->addWidget(toFile_);
  modes->addStretch();
  form->addLayout(modes, row++, 0, 1, 4);
  form->addWidget(new QLabel(T("源文件："), this), row, 0);
  form->addWidget(source_, row++, 1, 1, 3);
  form->addWidget(new QLabel(T("起始扇区："), this), row, 0);
  form->addWidget(sourceStart_, row, 1);
  form->addWidget(new QLabel(T("扇区数目："), this), row, 2);
  form->addWidget(length_, row++, 3);
  form->addWidget(new QLabel(T("目标磁盘："), this), row, 0);
  form->addWidget(target_, row, 1);
  form->addWidget(new QLabel(T("起始扇区："), this), row, 2);
  form->addWidget(targetStart_, row++, 3);
  auto* file = new QHBoxLayout;
  file->addWidget(path_, 1);
  file->addWidget(browse_);
  form->addWidget(new QLabel(T("文件路径："), this), row, 0);
  form->addLayout(file, row++, 1, 1, 3);
  form->addWidget(bar_, row++, 0, 1, 4);
  auto* done = new QHBoxLayout;
  done->addWidget(sectorsDone_);
  done->addWidget(new QLabel(T("扇区完成镜像"), this));
  done->addStretch();
  done->addWidget(start_);
  done->addWidget(stop_);
  form->addLayout(done, row++, 0, 1, 4);
  form->setColumnStretch(1, 1);
  form->setColumnStretch(3, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addWidget(badView_);
  setMinimumWidth(520);

  poll_ = new QTimer(this);
  poll_->setInterval(kPollMilliseconds);
  connect(poll_, &QTimer::timeout, this, &CImgDlg::ShowProgress);
  SetMode(true);
}

// The worker's lambda captures this, so it must be over before the members go. The flag comes
// before the join, or the destructor would wait for the whole copy.
CImgDlg::~CImgDlg() {
  if (run_) run_->stop = true;
  if (worker_.joinable()) worker_.join();
}

// The two radio buttons exclude each other, so the toggled signal of toDisk_ is enough to switch
// both groups of fields.
void CImgDlg::SetMode(bool toDisk) {
  target_->setEnabled(toDisk);
  targetStart_->setEnabled(toDisk);
  path_->setEnabled(!toDisk);
  browse_->setEnabled(!toDisk);
}

void CImgDlg::SetSource(const QString& path) {
  source_->setText(path);
  FillLength();
}

// The rows are refilled first so that the path is looked up among the disks listed now. A path
// without a row clears the length, and Start then refuses to run.
void CImgDlg::FillLength() {
  rows_->Refill();
  const DiskRow* row = rows_->FindByPath(source_->text());
  if (row == nullptr) {
    length_->clear();
    return;
  }
  length_->setText(QString::number(SectorsOf(ResolveImageSource(*row->disk, row->partition, row->logicalVolume))));
}

// The field is noted before the pop-up shows, since the picked handler writes into it.
void CImgDlg::OpenPicker(QLineEdit* field) {
  if (running_ || !field->isEnabled()) return;
  pickerField_ = field;
  picker_->ShowBelow(field);
}

void CImgDlg::Browse() {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("Img files(*.img)"), QStringLiteral("All files(*)")});
  dialog.setDefaultSuffix(QStringLiteral("img"));
  // An image whose map lies beside it is gone on with, never overwritten: no question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    path_->setText(dialog.selectedFiles().front());
}

// Shows the text and returns false, for use in a return statement; Start discards the value.
bool CImgDlg::Error(const QString& text) {
  ShowMessage(this, MessageKind::kError, kError, text);
  return false;
}

// The checks run from cheap to costly: empty fields, then the source, then the room on the target.
// Up to the point where the inputs are disabled, a return leaves the dialog as it was.
void CImgDlg::Start() {
  if (running_) return;
  const bool toDisk = toDisk_->isChecked();
  if (source_->text().isEmpty()) return void(Error(T("请选择源磁盘信息")));
  if (length_->text().isEmpty()) return void(Error(T("请填写源磁盘镜像大小")));
  if (sourceStart_->text().isEmpty()) return void(Error(T("请填写源磁盘镜像起始扇区")));
  if (toDisk) {
    if (target_->text().isEmpty()) return void(Error(T("请选择目标磁盘信息")));
    if (targetStart_->text().isEmpty()) return void(Error(T("请填写目标磁盘镜像起始扇区")));
  } else if (path_->text().isEmpty()) {
    return void(Error(T("请选择目标文件路径")));
  }

  // The disk list may have changed since the field was filled, so the row is looked up anew.
  rows_->Refill();
  const DiskRow* sourceRow = rows_->FindByPath(source_->text());
  if (sourceRow == nullptr) return void(Error(T("打开失败")));
  const ImageSource source = ResolveImageSource(*sourceRow->disk, sourceRow->partition, sourceRow->logicalVolume);
  auto run = std::make_shared<Run>();
  std::string error;
  run->view = OpenImageSourceView(context_.disks, source, context_.pool, &error);
  if (!run->view) return void(Error(T("打开失败") + QStringLiteral("：") + Text(error)));
  run->sectorView = OpenImageSectorView(source, run->view->Size());
  ImagingRequest request;
  request.source = run->view.get();
  request.sectorSource = run->sectorView.get();
  // Bytes to sectors: a baseByte of 2048 * SECTOR_SIZE gives a sectorBase of 2048.
  request.sectorBase = source.baseByte / SECTOR_SIZE;
  request.startSector = sourceStart_->text().toULongLong();
  // The callback borrows the Run by plain pointer; the worker's own shared pointer keeps it alive
  // while the request is in use.
  request.blockWritten = [raw = run.get()](uint64_t copied, std::span<const uint64_t> unreadable) {
    raw->BlockWritten(copied, unreadable);
  };
  const auto domain = DomainOf(request);
  if (!domain) return void(Error(T("源磁盘镜像起始扇区超出源磁盘的末尾")));

  // A disk target: the disk itself, or the range of one of its partitions.
  std::string targetPath;
  uint64_t targetStart = targetStart_->text().toULongLong();
  if (toDisk) {
    const DiskRow* targetRow = rows_->FindByPath(target_->text());
    // Logical volumes, entries that are not plain disks, and partitions whose memberLayout is not
    // kSingle are refused as targets: the copy needs one device path and one start sector.
    if (targetRow == nullptr || targetRow->logicalVolume != nullptr || targetRow->disk->kind != disk_kind::kDisk ||
        (targetRow->partition && targetRow->partition->memberLayout != member_layout::kSingle))
      return void(Error(T("目标必须是一个磁盘或磁盘上的一个分区")));
    const PartitionInfo* p = targetRow->partition;
    const uint64_t room = p ? p->sectorCount : targetRow->disk->sizeBytes / SECTOR_SIZE;
    // The first test guards the unsigned subtraction, which would wrap round for a start beyond
    // the end. With a room of 1000 sectors and a start at 990, 10 sectors are left, and a longer
    // domain is refused.
    if (targetStart > room || (room - targetStart) * SECTOR_SIZE < domain->length)
      return void(Error(p ? T("目标分区容纳不下镜像的扇区") : T("目标磁盘容纳不下镜像的扇区")));
    // The start typed counts from the partition, the copy's from the disk: sector 100 of a
    // partition that begins at 2048 becomes 2148. The room test above needs the relative number,
    // so this comes after it.
    if (p) targetStart += p->startSector;
    targetPath = targetRow->disk->devicePath;
    if (!AskOkCancel(this, T("警告"), T("该操作可能破坏目标磁盘"))) return;
  }

  // These values are worked out on the GUI thread and copied into the worker, which then has no
  // need to read the fields or look up rows.
  const std::vector<std::string> sourceDevices = ImageSourceDevices(context_.disks, source);
  const uint64_t pastTheDevice = SectorsPastTheDevice(source);
  const std::string command =
      "vellumar-gui image " + source_->text().toStdString() + " from sector " + std::to_string(request.startSector);
  const std::string file = path_->text().toStdString();

  SetInputsEnabled(false);
  badSectors_->removeRows(0, badSectors_->rowCount());
  bar_->setValue(0);
  sectorsDone_->setText(QStringLiteral("0"));
  // run_ is set before the timer starts, because ShowProgress does nothing without it.
  run_ = run;
  running_ = true;
  poll_->start();
  if (worker_.joinable()) worker_.join();
  worker_ =
      std::jthread([this, run, request, toDisk, targetPath, targetStart, sourceDevices, command, file, pastTheDevice] {
        const ImagingResult result = toDisk ? CopyToDisk(request, targetPath, targetStart, sourceDevices, *run)
                                            : CopyToFile(request, file, command, *run);
        // Queued, so CopyEnded runs on the dialog's thread and not on the worker, which it joins.
        QMetaObject::invokeMethod(
            this, [this, result, pastTheDevice] { CopyEnded(result, pastTheDevice); }, Qt::QueuedConnection);
      });
}

void CImgDlg::ShowProgress() {
  if (!run_) return;
  const uint64_t range = run_->range, position = run_->position;
  // Rounded to the nearest step: position 1 of 3 gives 3333, 2 of 3 gives 6667. A range of zero
  // shows an empty bar instead of dividing by it.
  bar_->setValue(range == 0 ? 0 : static_cast<int>(static_cast<double>(position) / range * kBarScale + 0.5));
  sectorsDone_->setText(QString::number(run_->sectors.load()));
  AddBadSectors();
}

// Needs a live run_, so CopyEnded calls ShowProgress before it resets the pointer.
void CImgDlg::AddBadSectors() {
  const std::vector<uint64_t> sectors = run_->TakeUnshown();
  if (sectors.empty()) return;
  if (badView_->isHidden()) {
    // The dialog widens to show the list when the first bad sector is met.
    badView_->show();
    resize(width() + badView_->width() + 12, height());
  }
  for (uint64_t sector : sectors) {
    // Counted from the rows already there, so the numbering goes on from one poll to the next;
    // Start clears the rows for a new copy.
    const int ordinal = badSectors_->rowCount() + 1;
    badSectors_->appendRow(
        {new QStandardItem(T(UnreadableSectorText(ordinal))), new QStandardItem(QString::number(sector))});
  }
  badView_->scrollToBottom();
}

// The order matters: after the join nothing more is reported, so the last ShowProgress picks up
// the final counts and sectors; only then may run_ go. running_ is cleared before any close(),
// since closeEvent ignores the event while it is set.
void CImgDlg::CopyEnded(const ImagingResult& result, uint64_t sectorsPastTheDevice) {
  if (worker_.joinable()) worker_.join();
  poll_->stop();
  ShowProgress();
  running_ = false;
  run_.reset();
  SetInputsEnabled(true);
  if (result.failed) {
    Error(T("镜像失败：") + Text(result.error));
    emit copyEnded(result);
    return;
  }
  if (result.stopped) {
    // A stopped copy ends without a word; its map tells a later run where to go on.
    bar_->setValue(0);
    emit copyEnded(result);
    close();
    return;
  }
  ShowMessage(this, MessageKind::kInformation, kAppTitle, T("镜像完毕"));
  // What could not be read is said, and the dialog stays with its list in view.
  QStringList missing;
  if (!result.unreadable.empty()) {
    QString text = T("%1 个扇区无法读取，镜像中以空格 (0x20) 填充，见坏扇区列表").arg(result.unreadable.size());
    if (!result.mapPath.empty()) text += T("；它们记在 %1 中，再次开始只重读它们").arg(Text(result.mapPath));
    missing << text;
  }
  if (sectorsPastTheDevice > 0)
    missing << T("分区表或文件系统所说的 %1 个扇区在设备的末尾之外，不在镜像中").arg(sectorsPastTheDevice);
  if (!missing.isEmpty()) {
    ShowMessage(this, MessageKind::kWarning, kAppTitle, missing.join(QStringLiteral("\n")));
    emit copyEnded(result);
    return;
  }
  emit copyEnded(result);
  close();
}

// Switches between the idle and the copying state; Stop is enabled exactly when the other inputs
// are not.
void CImgDlg::SetInputsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{toDisk_, toFile_, source_, sourceStart_, start_})
    w->setEnabled(enabled);
  stop_->setEnabled(!enabled);
  if (enabled) {
    // The target and path fields depend on the mode, so SetMode decides which of them come back.
    SetMode(toDisk_->isChecked());
  } else {
    for (QWidget* w : std::initializer_list<QWidget*>{target_, targetStart_, path_, browse_}) w->setEnabled(false);
  }
}

// Events must be handled here: running_ is cleared by the queued CopyEnded, and a plain wait would
// hold that call back for good.
void CImgDlg::StopAndWait() {
  if (run_) run_->stop = true;
  while (running_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void CImgDlg::closeEvent(QCloseEvent* event) {
  // Closing while the copy runs stops it; the dialog closes once the copy has ended.
  if (running_) {
    if (run_) run_->stop = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape arrives here without a close event before it, so the same rule as in closeEvent is
// needed: ask for a stop and stay open.
void CImgDlg::reject() {
  if (running_) {
    if (run_) run_->stop = true;
    return;
  }
  QDialog::reject();
}

}  // namespace vellumar::app
