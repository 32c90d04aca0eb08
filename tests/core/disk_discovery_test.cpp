// Discovery on a fake sysfs tree, a fake /dev of image files and mountinfo text, and on
// the machine's real disks against lsblk.
#include "core/disk_discovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/mount_points.h"
#include "core/sysfs_disks.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

// One call of Show, with title and text reduced to their Source() strings.
struct Recorded {
  MessageKind kind;
  std::string title;
  std::string text;
};

// Keeps the messages in the order they were shown, so that a test can check their number and
// sequence as well as their words.
class RecordingMessages : public Messages {
 public:
  void Show(MessageKind kind, const MessageText& title, const MessageText& text) override {
    shown.push_back({kind, title.Source(), text.Source()});
  }
  std::vector<Recorded> shown;
};

// Creates the folders on the way and replaces a file that exists. Tests rely on the latter to turn
// the "0" that AddDisk puts into `removable` into "1".
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A sysfs tree under root: devices/<name>/ with block entries, dev/block/M:m links.
class FakeSysfs {
 public:
  explicit FakeSysfs(const fs::path& root) : root_(root) { fs::create_directories(root_ / "block"); }

  // A disk with an identity folder; attributes are written as name → value.
  fs::path AddDisk(const std::string& name, unsigned major, unsigned minor,
                   const std::vector<std::pair<std::string, std::string>>& device = {}) {
    // The real folder lies under devices/, and block/, class/block/ and dev/block/ only link to
    // it, as in the kernel's tree. The path returned is the real one, for adding attributes and
    // partitions.
    const fs::path folder = root_ / "devices" / "pci0" / "block" / name;
    fs::create_directories(folder);
    Write(folder / "removable", "0\n");
    // Made even when no attributes are given, so a disk without identity data still has its
    // folder. The enumeration test removes it to make the identity query fail.
    fs::create_directories(folder / "device");
    // Values are written as given: the padding and the newline that real attributes have must be
    // in the caller's string.
    for (const auto& [attr, value] : device) Write(folder / "device" / attr, value);
    fs::create_directory_symlink(folder, root_ / "block" / name);
    Link(major, minor, folder);
    return folder;
  }
  // `disk` must be the folder AddDisk returned: the partition's folder goes inside it, so the
  // parent of a partition is its disk. `start` counts sectors, as sysfs does.
  void AddPartition(const fs::path& disk, const std::string& name, unsigned major, unsigned minor, uint64_t start) {
    const fs::path folder = disk / name;
    Write(folder / "partition", "1\n");
    Write(folder / "start", std::to_string(start) + "\n");
    Link(major, minor, folder);
  }
  // Makes a device reachable by name and by number: sda1 with 8:1 appears as class/block/sda1 and
  // dev/block/8:1. A name or number used twice in one tree throws, since the link already exists.
  void Link(unsigned major, unsigned minor, const fs::path& folder) {
    fs::create_directories(root_ / "class" / "block");
    fs::create_directory_symlink(folder, root_ / "class" / "block" / folder.filename());
    fs::create_directories(root_ / "dev" / "block");
    fs::create_directory_symlink(folder,
                                 root_ / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor)));
  }
  std::string Root() const { return root_.string(); }

 private:
  fs::path root_;
};

TEST(SysfsDisks, ListsRealDisksInDiscoveryOrder) {
  TempDir dir;
  FakeSysfs sys(dir.path() / "sys");
  unsigned minor = 0;
  // Half of the 18 names must drop out: loop, RAM, zram, device-mapper, optical and md devices,
  // the boot and rpmb areas of the card, and nvme0c0n1, which is marked hidden below.
  for (const char* name : {"sdaa", "sdb", "sda", "sdz", "nvme10n1", "nvme2n1", "nvme0c0n1", "loop0", "ram0", "zram0",
                           "dm-0", "sr0", "mmcblk0", "mmcblk0boot0", "mmcblk0rpmb", "vda", "hda", "md0"})
    sys.AddDisk(name, 8, minor++);
  Write(dir.path() / "sys" / "block" / "nvme0c0n1" / "hidden", "1\n");
  // Families come in alphabetical order. Inside a family numbers count as numbers, nvme2n1 before
  // nvme10n1, and a shorter letter suffix goes first, sdz before sdaa; plain string order would
  // get both wrong.
  const std::vector<std::string> want = {"hda", "mmcblk0", "nvme2n1", "nvme10n1", "sda", "sdb", "sdz", "sdaa", "vda"};
  EXPECT_EQ(ListSysfsDisks(sys.Root()), want);
  // A missing sysfs root gives an empty list, not an exception.
  EXPECT_TRUE(ListSysfsDisks((dir.path() / "nothing").string()).empty());
  // A device name with a slash can't be a folder name, so sysfs writes "!" in its place.
  EXPECT_EQ(DevNameOfSysfsName("cciss!c0d0"), "cciss/c0d0");
}

TEST(SysfsDisks, ReadsTheIdentityOfEachFamily) {
  TempDir dir;
  FakeSysfs sys(dir.path() / "sys");
  // SCSI/ATA: padded INQUIRY strings, serial only in the unit serial number page.
  const std::string vpd(
      "\x00\x80\x00\x0d"
      "  WD-WCC4N123",
      17);
  // In `vpd`, 0x80 is the page code and 0x0d the length: 13 bytes, two spaces and the 11
  // characters of the serial. The explicit size 17, header included, is needed because the string
  // begins with a zero byte and would otherwise come out empty.
  sys.AddDisk("sda", 8, 0,
              {{"vendor", "ATA     \n"},
               {"model", "WDC WD10EZEX-08W\n"},
               {"rev", "1A01\n"},
               {"vpd_pg80", vpd},
               {"type", "0\n"}});
  // NVMe controller attributes; a removable card reader; a descriptor in hex.
  sys.AddDisk("nvme0n1", 259, 0,
              {{"model", "Samsung SSD 970\n"}, {"firmware_rev", "2B2QEXM7\n"}, {"serial", "S4EWNX0N\n"}});
  // The vendor is given as seven pairs of hex digits and is expected as "Generic". The vendor
  // "0x1af4" of vda below must stay as it is.
  const fs::path sdc = sys.AddDisk("sdc", 8, 32, {{"vendor", "47656e65726963\n"}, {"model", "STORAGE DEVICE\n"}});
  Write(sdc / "removable", "1\n");
  // virtio: the serial sits beside the block entry.
  const fs::path vda = sys.AddDisk("vda", 252, 0, {{"vendor", "0x1af4\n"}});
  Write(vda / "serial", "QM00001\n");

  // The expected strings have lost their padding and newline, "ATA     \n" giving "ATA".
  // Attributes that don't exist give empty strings, not a failure.
  struct Want {
    const char* name;
    const char* vendor;
    const char* product;
    const char* revision;
    const char* serial;
    bool removable;
  } wants[] = {
      {"sda", "ATA", "WDC WD10EZEX-08W", "1A01", "WD-WCC4N123", false},
      {"nvme0n1", "", "Samsung SSD 970", "2B2QEXM7", "S4EWNX0N", false},
      {"sdc", "Generic", "STORAGE DEVICE", "", "", true},
      {"vda", "0x1af4", "", "", "QM00001", false},
  };
  std::string error;
  for (const Want& w : wants) {
    const auto id = ReadSysfsIdentity(sys.Root(), w.name, error);
    ASSERT_TRUE(id) << w.name << ": " << error;
    EXPECT_EQ(id->vendor, w.vendor) << w.name;
    EXPECT_EQ(id->product, w.product) << w.name;
    EXPECT_EQ(id->revision, w.revision) << w.name;
    EXPECT_EQ(id->serial, w.serial) << w.name;
    EXPECT_EQ(id->removable, w.removable) << w.name;
    EXPECT_FALSE(id->packetDevice) << w.name;
  }
  // A disk that isn't in the tree at all gives no identity, and `error` takes the system's text.
  EXPECT_FALSE(ReadSysfsIdentity(sys.Root(), "sdq", error));
  EXPECT_EQ(error, "No such file or directory");
}

TEST(MountInfo, ParsesFieldsEscapesAndSkipsMalformedLines) {
  // Between the mount options and the lone "-" stands a varying number of optional fields, two in
  // the second line and none in the others, so type and source can be found only from the "-".
  // \040 is the octal escape for a space.
  const std::string text =
      "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
      "36 35 8:1 / /media/my\\040disk rw,noatime master:1 shared:7 - ext4 /dev/sda1 rw\n"
      "37 35 8:1 /sub /srv/bind rw - ext4 /dev/sda1 rw\n"
      "garbage line\n"
      "38 35 x:1 / /bad rw - ext4 /dev/sdb1 rw\n";
  const auto mounts = ParseMountInfo(text);
  // Five lines, three mounts: the one without fields and the one whose major number is "x" are
  // passed over, and parsing goes on after them.
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].major, 0u);
  EXPECT_EQ(mounts[0].source, "proc");
  EXPECT_EQ(mounts[1].major, 8u);
  EXPECT_EQ(mounts[1].minor, 1u);
  EXPECT_EQ(mounts[1].root, "/");
  EXPECT_EQ(mounts[1].mountPoint, "/media/my disk");
  EXPECT_EQ(mounts[1].source, "/dev/sda1");
  EXPECT_EQ(mounts[2].root, "/sub");
}

// Mounts are matched by the start sector; the length of 1000 is mere filling.
PartitionInfo PartitionAt(uint64_t start) {
  PartitionInfo p;
  p.startSector = start;
  p.sectorCount = 1000;
  return p;
}

TEST(MountPoints, AttachToTheMountedDevicesDiskAndStartOnly) {
  TempDir dir;
  FakeSysfs sys(dir.path() / "sys");
  // The two names share the beginning "nvme1", and both disks have a partition at sector 2048, so
  // a comparison by prefix would mix them up.
  const fs::path n1 = sys.AddDisk("nvme1n1", 259, 0);
  const fs::path n11 = sys.AddDisk("nvme11n1", 259, 10);
  const fs::path sda = sys.AddDisk("sda", 8, 0);
  sys.AddPartition(n1, "nvme1n1p1", 259, 1, 2048);
  sys.AddPartition(n11, "nvme11n1p1", 259, 11, 2048);
  sys.AddPartition(n11, "nvme11n1p2", 259, 12, 63);
  sys.AddPartition(sda, "sda1", 8, 1, 2048);
  sys.AddDisk("sdb", 8, 16);  // a whole disk with a file system, mounted as such

  DiskList list;
  // Returns the address of the entry inside the list. The pointers are used after further Append
  // calls, so this holds only while DiskList doesn't move its entries.
  auto add = [&](const std::string& path, uint32_t kind, std::vector<uint64_t> starts) {
    DiskInfo d;
    d.devicePath = path;
    d.kind = kind;
    for (uint64_t s : starts) d.partitions.push_back(PartitionAt(s));
    return &list.Append(d);
  };
  // Has the same path and start as the disk sda added further down; only its kind sets it apart.
  DiskInfo* group = add("/dev/sda", disk_kind::kLvmGroup, {2048});  // groups never get mount points
  DiskInfo* disk1 = add("/dev/nvme1n1", disk_kind::kDisk, {2048});
  DiskInfo* disk11 = add("/dev/nvme11n1", disk_kind::kDisk, {63, 2048, 2048});
  DiskInfo* sdaDisk = add("/dev/sda", disk_kind::kDisk, {2048});
  DiskInfo* sdb = add("/dev/sdb", disk_kind::kDisk, {0});
  // Ends in the same name as a disk but doesn't lie under /dev, so it must get no mount point.
  DiskInfo* image = add("/images/nvme11n1", disk_kind::kDisk, {2048});

  const auto mounts = ParseMountInfo(
      "1 0 259:11 / /data rw - xfs /dev/nvme11n1p1 rw\n"
      "2 0 259:12 / /boot rw - vfat /dev/nvme11n1p2 rw\n"
      "3 0 259:11 / /data-again rw - xfs /dev/nvme11n1p1 rw\n"  // a second mount: the first names it
      "4 0 8:1 /home /srv rw - ext4 /dev/sda1 rw\n"             // bind mount of a sub-folder
      "5 0 179:1 / /card rw - vfat /dev/mmcblk0p1 rw\n"         // no such device: an empty reader
      "6 0 0:27 / /tmp rw - tmpfs tmpfs rw\n"
      "7 0 8:16 / /whole rw - xfs /dev/sdb rw\n"
      "8 0 0:45 / /pool rw - btrfs /dev/sda1 rw\n");  // anonymous number: found by source
  // For instance 259:11 leads to nvme11n1p1, whose `start` is 2048 and whose parent is nvme11n1;
  // the mount point then goes to the partitions of /dev/nvme11n1 that begin at 2048.
  AttachMountPoints(list, mounts, sys.Root(), "/dev");

  EXPECT_EQ(disk11->partitions[0].driveLetter, "/boot");  // extent starting at sector 63
  EXPECT_EQ(disk11->partitions[1].driveLetter, "/data");
  EXPECT_EQ(disk11->partitions[2].driveLetter, "/data");  // every partition with that start
  EXPECT_EQ(disk1->partitions[0].driveLetter, "");        // disk 1 is not disk 11
  EXPECT_EQ(image->partitions[0].driveLetter, "");
  EXPECT_EQ(group->partitions[0].driveLetter, "");
  // Two rows concern sda1. The first mounts only its folder /home and is passed over, which leaves
  // the place to /pool.
  EXPECT_EQ(sdaDisk->partitions[0].driveLetter, "/pool");
  // A whole disk has no `start` attribute; its mount belongs to the partition that begins at
  // sector 0.
  EXPECT_EQ(sdb->partitions[0].driveLetter, "/whole");
}

// Counts the calls of the two analysis steps and notes the size of each device handed in.
struct AnalyserLog {
  int analysed = 0;
  int identified = 0;
  std::vector<uint64_t> sizes;
};

// Stands in for the real analysis: each disk gets one partition at sector 2048, where the fake
// sda1 begins, so mount points have something to attach to. Both functions hold a reference to
// `log`, which must outlive the DiskAnalysis.
DiskAnalysis FakeAnalysis(AnalyserLog& log) {
  DiskAnalysis a;
  a.analyseDisk = [&log](const BlockDevice& device, DiskInfo& disk, DiskList&) {
    ++log.analysed;
    log.sizes.push_back(device.Size());
    disk.partitions.push_back(PartitionAt(2048));
  };
  a.identifyLogicalVolumes = [&log](DiskList&) { ++log.identified; };
  return a;
}

TEST(OpenImageFile, ListsTheImageUnderItsFileName) {
  TempDir dir;
  fs::create_directories(dir.path() / "some folder");
  const std::string path = (dir.path() / "some folder" / "disk1.img").string();
  // One cylinder is 255 * 63 sectors of 512 bytes, 8225280 bytes. The size is 100 of them and 4096
  // bytes more, so the cylinder count has to be rounded down to 100, while sizeBytes keeps the
  // remainder.
  const uint64_t size = 100ull * 255 * 63 * 512 + 4096;
  test::MakeSparseFile(path, size);
  DiskList list;
  RecordingMessages messages;
  AnalyserLog log;
  ASSERT_TRUE(OpenImageFile(path, list, messages, FakeAnalysis(log)));
  ASSERT_TRUE(OpenImageFile(path, list, messages, FakeAnalysis(log)));  // twice: listed twice
  ASSERT_EQ(list.size(), 2u);
  const DiskInfo& disk = *list.At(0);
  EXPECT_EQ(disk.devicePath, path);
  EXPECT_EQ(disk.vendorId, "disk1.img");
  EXPECT_EQ(disk.diskNumber, "");
  EXPECT_EQ(disk.sizeBytes, size);
  EXPECT_EQ(disk.cylinders, 100u);
  EXPECT_EQ(disk.tracksPerCylinder, 255u);
  EXPECT_EQ(disk.sectorsPerTrack, 63u);
  EXPECT_EQ(disk.partitions.size(), 1u);
  EXPECT_EQ(log.analysed, 2);
  // Logical volumes are identified once for each image opened; EnumerateDisks does it once for the
  // whole list.
  EXPECT_EQ(log.identified, 2);
  EXPECT_EQ(log.sizes, (std::vector<uint64_t>{size, size}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST(OpenImageFile, FailsWithTheMessageAndListsNothing) {
  TempDir dir;
  DiskList list;
  RecordingMessages messages;
  AnalyserLog log;
  std::string error;
  EXPECT_FALSE(OpenImageFile(dir.File("missing.img"), list, messages, FakeAnalysis(log), &error));
  EXPECT_FALSE(OpenImageFile(dir.path().string(), list, messages, FakeAnalysis(log)));  // a folder
  EXPECT_TRUE(list.empty());
  // `error` gets the bare system text; the message shown wraps it with the path.
  EXPECT_EQ(error, "No such file or directory");
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "文件打开失败：" + dir.File("missing.img") + "（No such file or directory）");
  // rfind with position 0 tests for a prefix: the reason given for a folder is left open here.
  EXPECT_EQ(messages.shown[1].text.rfind("文件打开失败：" + dir.path().string() + "（", 0), 0u);
  EXPECT_EQ(log.analysed, 0);
  EXPECT_EQ(log.identified, 0);
}

TEST(EnumerateDisks, ListsWhatOpensReportsFailedQueriesAndAttachesMounts) {
  TempDir dir;
  FakeSysfs sys(dir.path() / "sys");
  const fs::path dev = dir.path() / "dev";
  fs::create_directories(dev);
  const fs::path sda = sys.AddDisk(
      "sda", 8, 0,
      {{"vendor", "ATA     \n"}, {"model", "TOSHIBA DT01ACA1\n"}, {"rev", "MS2OA750\n"}, {"serial", "Z3JK1ABCDE\n"}});
  sys.AddPartition(sda, "sda1", 8, 1, 2048);
  test::MakeSparseFile((dev / "sda").string(), 8 << 20);
  // sdb opens but its identity cannot be read: reported, not listed.
  sys.AddDisk("sdb", 8, 16);
  // Leaves sdb's block entry and its links in place, so the disk is still found and opened and
  // only the identity query fails.
  fs::remove_all(dir.path() / "sys" / "devices" / "pci0" / "block" / "sdb" / "device");
  test::MakeSparseFile((dev / "sdb").string(), 1 << 20);
  // sdc cannot be opened: not listed but named with the reason; the index still counts it.
  sys.AddDisk("sdc", 8, 32);
  // sdd: removable, no serial anywhere.
  const fs::path sdd = sys.AddDisk("sdd", 8, 48, {{"model", "Card Reader\n"}});
  Write(sdd / "removable", "1\n");
  test::MakeSparseFile((dev / "sdd").string(), 2 << 20);
  const std::string mountInfo = (dir.path() / "mountinfo").string();
  Write(mountInfo, "1 0 8:1 / /mnt/data rw - xfs /dev/sda1 rw\n");

  DiskList list;
  RecordingMessages messages;
  AnalyserLog log;
  std::vector<std::string> unopened;
  // The three paths replace the sysfs root, the device folder and the mountinfo file, so nothing
  // of the real machine is read.
  EnumerateDisks(list, messages, FakeAnalysis(log), {sys.Root(), dev.string(), mountInfo}, &unopened);
  EXPECT_EQ(unopened, std::vector<std::string>{(dev / "sdc").string() + ": No such file or directory"});

  ASSERT_EQ(list.size(), 2u);
  const DiskInfo& a = *list.At(0);
  EXPECT_EQ(a.devicePath, (dev / "sda").string());
  // The number is the position among the disks discovered, not among those listed: sdb and sdc
  // take 1 and 2, so sdd below has 3.
  EXPECT_EQ(a.diskNumber, "0");
  EXPECT_EQ(a.vendorId, "ATA");
  EXPECT_EQ(a.productId, "TOSHIBA DT01ACA1");
  EXPECT_EQ(a.productRevision, "MS2OA750");
  EXPECT_EQ(a.serialNumber, "Z3JK1ABCDE");
  EXPECT_EQ(a.sizeBytes, 8u << 20);
  EXPECT_EQ(a.fixedMedia, 1u);
  ASSERT_EQ(a.partitions.size(), 1u);
  // Shows that mounts are attached after the analysis, which creates the partition. The row names
  // /dev/sda1 though the disk lies in the temporary folder, and the match still succeeds, by way
  // of 8:1.
  EXPECT_EQ(a.partitions[0].driveLetter, "/mnt/data");
  const DiskInfo& d = *list.At(1);
  EXPECT_EQ(d.diskNumber, "3");
  EXPECT_EQ(d.productId, "Card Reader");
  EXPECT_EQ(d.serialNumber, "");  // no sysfs serial, and a file takes no ATA command
  EXPECT_EQ(d.fixedMedia, 0u);
  // Only sda and sdd are analysed; sdb and sdc drop out before that step.
  EXPECT_EQ(log.analysed, 2);
  EXPECT_EQ(log.identified, 1);

  // The geometry of the listed "disks" (files take no HDIO_GETGEO) and sdb's identity query.
  ASSERT_EQ(messages.shown.size(), 3u);
  // The messages follow the order of the disks: sda's geometry, sdb's identity, sdd's geometry. A
  // failed geometry query is reported but doesn't keep the disk off the list; its geometry stays
  // 0. sdc adds no message, only its line in `unopened`.
  EXPECT_EQ(messages.shown[0].kind, MessageKind::kError);
  EXPECT_EQ(messages.shown[0].title, "Error");
  EXPECT_EQ(messages.shown[0].text, "Inappropriate ioctl for device");
  EXPECT_EQ(messages.shown[1].kind, MessageKind::kInformation);
  EXPECT_EQ(messages.shown[1].title, "Error");
  EXPECT_EQ(messages.shown[1].text, "No such file or directory");
  EXPECT_EQ(messages.shown[2].text, "Inappropriate ioctl for device");
  EXPECT_EQ(a.tracksPerCylinder, 0u);
}

// lsblk -P rows: KEY="value" pairs, one disk a line.
std::map<std::string, std::map<std::string, std::string>> LsblkRows(const std::string& out) {
  std::map<std::string, std::map<std::string, std::string>> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::map<std::string, std::string> row;
    // In NAME="sda" SIZE="8" the first round finds eq = 4 and close = 9, takes the 3 characters
    // between the quotes, and goes on at 11, past the quote and the space.
    for (std::size_t i = 0; i < line.size();) {
      const auto eq = line.find("=\"", i);
      // Passes npos on instead of adding 2 to it, which would wrap round and search from the start
      // of the line.
      const auto close = eq == std::string::npos ? eq : line.find('"', eq + 2);
      if (close == std::string::npos) break;
      row[line.substr(i, eq - i)] = line.substr(eq + 2, close - eq - 2);
      i = close + 2;
    }
    rows[row["NAME"]] = row;
  }
  return rows;
}

// The machine's own disks against lsblk, when there are any this process can open.
TEST(EnumerateDisks, AgreesWithLsblkOnThisMachine) {
  const test::ToolResult lsblk = test::RunTool({"lsblk", "-b", "-d", "-n", "-P", "-o", "NAME,SIZE,MODEL,RM"});
  if (lsblk.status != 0) GTEST_SKIP() << "lsblk not available";
  DiskList list;
  RecordingMessages messages;
  // The default paths, so the real disks, and a DiskAnalysis with nothing set: only identity, size
  // and geometry matter here.
  EnumerateDisks(list, messages, DiskAnalysis{});
  if (list.empty()) GTEST_SKIP() << "no physical disk can be opened here";
  auto rows = LsblkRows(lsblk.out);
  for (const DiskInfo& disk : list) {
    // Cuts off "/dev/", 5 characters, to get the name lsblk prints.
    const std::string name = disk.devicePath.substr(5);
    ASSERT_TRUE(rows.count(name)) << name;
    auto& row = rows[name];
    EXPECT_EQ(row["SIZE"], std::to_string(disk.sizeBytes)) << name;
    EXPECT_EQ(row["MODEL"], disk.productId) << name;
    // The two flags are opposites: RM is 1 for removable media, fixedMedia is 0 for them.
    EXPECT_EQ(row["RM"] == "1", disk.fixedMedia == 0) << name;
    EXPECT_GT(disk.tracksPerCylinder, 0u) << name;
  }
}

}  // namespace
}  // namespace vellumar
