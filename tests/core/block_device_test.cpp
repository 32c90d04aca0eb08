// Image files and block devices behind BlockDevice: positional reads that stop at the end,
// sizes from fstat and from the kernel, a read-only open that cannot write, the explicit
// write open, and the read-ahead that brings a range into the page cache.
#include "core/block_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

// Byte i is the low byte of i * 131, xored with the number of its 256-byte block. Without the xor
// the bytes would repeat every 256, and a read from a wrong block could pass: byte 0 is 0, byte
// 256 is 1. The pattern repeats only after 65536 bytes.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 8));
  return s;
}

// Returns all `length` bytes, whatever ReadAt delivered; `got` takes its result. The 0x55 filling
// stands where nothing was read, so callers compare only the part that lies inside the device.
std::string Read(const BlockDevice& device, uint64_t offset, std::size_t length, int64_t& got) {
  std::string out(length, '\x55');
  got = device.ReadAt(offset, {reinterpret_cast<std::byte*>(out.data()), out.size()});
  return out;
}

TEST(ImageFile, ReadsArePositionalAndStopAtTheEnd) {
  test::TempDir dir;
  const std::string path = dir.File("image.bin");
  const std::string bytes = Pattern(10000);
  std::ofstream(path, std::ios::binary) << bytes;
  const OpenResult opened = OpenReadOnly(path);
  ASSERT_TRUE(opened.device) << opened.error;
  const BlockDevice& device = *opened.device;
  EXPECT_EQ(device.Size(), 10000u);
  EXPECT_EQ(device.Path(), path);

  int64_t got = 0;
  // Asks for 2000 bytes where 1000 are left: a short read with its count, not an error.
  EXPECT_EQ(Read(device, 9000, 2000, got).substr(0, 1000), bytes.substr(9000));
  EXPECT_EQ(got, 1000);
  Read(device, 10000, 10, got);
  EXPECT_EQ(got, 0);
  // Offset plus length wraps round to 5 here, so an end check made on that sum would take the read
  // for one inside the file.
  Read(device, ~uint64_t{0} - 4, 10, got);
  EXPECT_EQ(got, 0);
  // Unlike ReadAt, ReadBytes gives the full 20 bytes: 10 from the file, then zeros for the part
  // past the end.
  const std::vector<std::byte> tail = ReadBytes(device, 9990, 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail.data()), 10), bytes.substr(9990));
  for (std::size_t i = 10; i < 20; ++i) EXPECT_EQ(tail[i], std::byte{0}) << i;

  // No shared file position: threads reading different places all get their own bytes.
  std::vector<std::thread> readers;
  // One counter for each thread, so the threads share no element; they are read only after the
  // joins.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // The offset is at most 8999, so 1000 bytes always fit in the 10000 and a short count is
        // an error.
        const uint64_t at = static_cast<uint64_t>((t * 1237 + round * 71) % 9000);
        int64_t n = 0;
        wrong[t] += Read(device, at, 1000, n) != bytes.substr(at, 1000) || n != 1000;
      }
    });
  }
  for (auto& r : readers) r.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// The pages of [from, to) of the file at fd that are in the page cache.
std::size_t CachedPages(int fd, uint64_t from, uint64_t to) {
  // `from` must be a multiple of the page size, as mmap demands of its offset. Mapping alone loads
  // no pages, so the measurement doesn't change what it measures. A failed mmap or mincore counts
  // as 0 pages.
  const long page = ::sysconf(_SC_PAGESIZE);
  void* map = ::mmap(nullptr, to - from, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(from));
  if (map == MAP_FAILED) return 0;
  std::vector<unsigned char> resident((to - from + page - 1) / page);
  if (::mincore(map, to - from, resident.data()) != 0) resident.clear();
  ::munmap(map, to - from);
  std::size_t cached = 0;
  // mincore defines only the lowest bit of each byte, hence the mask.
  for (const unsigned char r : resident) cached += r & 1;
  return cached;
}

TEST(ImageFile, WillReadBringsTheRangeIntoThePageCache) {
  test::TempDir dir;
  const std::string path = dir.File("image.bin");
  constexpr uint64_t kMiB = 1 << 20;
  std::ofstream(path, std::ios::binary) << Pattern(4 * kMiB);
  // A second descriptor, used to empty the cache and to look into it. The fdatasync has to come
  // before the fadvise, because POSIX_FADV_DONTNEED leaves dirty pages in the cache.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  // On tmpfs, for one, the pages are the file itself and can't be dropped; the count after
  // WillRead would then prove nothing.
  if (CachedPages(fd, 0, 4 * kMiB) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the file system keeps the pages: nothing to show";
  }
  const OpenResult opened = OpenReadOnly(path);
  ASSERT_TRUE(opened.device) << opened.error;
  opened.device->WillRead(kMiB, 2 * kMiB);
  const std::size_t pages = 2 * kMiB / static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  // Counted with no wait after WillRead. With 4096-byte pages, 2 MiB make 512, and each of them
  // must be there.
  EXPECT_EQ(CachedPages(fd, kMiB, 3 * kMiB), pages);
  // Past the end: up to the end, and nothing beyond it.
  opened.device->WillRead(4 * kMiB - 4096, 8 * kMiB);
  opened.device->WillRead(8 * kMiB, kMiB);
  EXPECT_EQ(CachedPages(fd, 4 * kMiB - 4096, 4 * kMiB), 1u);
  ::close(fd);
}

TEST(ImageFile, ReadOnlyOpenCannotWriteAndTheWriteOpenIsExplicit) {
  test::TempDir dir;
  const std::string path = dir.File("image.bin");
  const std::string bytes = Pattern(4096);
  std::ofstream(path, std::ios::binary) << bytes;
  const std::byte patch[4] = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
  {
    const OpenResult opened = OpenReadOnly(path);
    ASSERT_TRUE(opened.device);
    // Two designs pass: a device that isn't a WritableDevice at all, or one whose WriteAt returns
    // false. The file's bytes are compared afterwards in both cases.
    if (auto* writable = dynamic_cast<WritableDevice*>(opened.device.get())) {
      EXPECT_FALSE(writable->WriteAt(0, patch)) << "a read-only source took a write";
    }
  }
  EXPECT_EQ(test::ReadFile(path), bytes);

  // The write tools never follow a symbolic link; reading through one is fine.
  const std::string link = dir.File("link.bin");
  std::filesystem::create_symlink(path, link);
  EXPECT_TRUE(OpenReadOnly(link).device);
  const OpenWritableResult viaLink = OpenForWriting(link);
  EXPECT_FALSE(viaLink.device);
  EXPECT_FALSE(viaLink.error.empty());

  const OpenWritableResult opened = OpenForWriting(path);
  ASSERT_TRUE(opened.device) << opened.error;
  EXPECT_EQ(opened.device->Size(), bytes.size());
  EXPECT_TRUE(opened.device->WriteAt(100, patch));
  std::string want = bytes;
  want.replace(100, 4, "\x01\x02\x03\x04");
  EXPECT_EQ(test::ReadFile(path), want);
}

TEST(ImageFile, FailedOpensGiveTheSystemsText) {
  test::TempDir dir;
  const OpenResult missing = OpenReadOnly(dir.File("absent.img"));
  EXPECT_FALSE(missing.device);
  EXPECT_EQ(missing.error, "No such file or directory");
  EXPECT_FALSE(OpenForWriting(dir.File("absent.img")).device);
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent.img"))) << "the write open created a file";
  // The system opens a folder for reading without complaint, so this refusal has to come from a
  // check of the file type and carries its own text.
  const OpenResult folder = OpenReadOnly(dir.path().string());
  EXPECT_FALSE(folder.device);
  EXPECT_EQ(folder.error, "not a regular file or block device");
}

// A loop device over an image: the size is the kernel's (BLKGETSIZE64), the bytes the image's.
TEST(BlockDeviceNode, SizeFromTheKernelAndTheImagesBytes) {
  if (geteuid() != 0 || !test::HaveTool("losetup")) GTEST_SKIP() << "needs root and losetup";
  test::TempDir dir;
  const std::string path = dir.File("image.bin");
  const std::string bytes = Pattern(3 << 20);
  std::ofstream(path, std::ios::binary) << bytes;
  const test::ToolResult attach = test::RunTool({"losetup", "--find", "--show", "--read-only", path});
  if (attach.status != 0) GTEST_SKIP() << "no loop device: " << attach.err;
  std::string node = attach.out;
  while (!node.empty() && node.back() == '\n') node.pop_back();
  // Detaches on every way out, a failed ASSERT included. Its place matters: `opened` is declared
  // later and so is closed first, and `dir` is declared earlier, so the image is deleted only
  // after the loop device has let go of it.
  struct Detach {
    std::string node;
    ~Detach() { test::RunTool({"losetup", "-d", node}); }
  } detach{node};

  const OpenResult opened = OpenReadOnly(node);
  ASSERT_TRUE(opened.device) << opened.error;
  const test::ToolResult kernel = test::RunTool({"blockdev", "--getsize64", node});
  ASSERT_EQ(kernel.status, 0) << kernel.err;
  EXPECT_EQ(opened.device->Size(), std::stoull(kernel.out));
  EXPECT_EQ(opened.device->Size(), bytes.size());
  int64_t got = 0;
  EXPECT_EQ(Read(*opened.device, (3 << 20) - 1000, 4096, got).substr(0, 1000), bytes.substr((3 << 20) - 1000));
  EXPECT_EQ(got, 1000);
}

}  // namespace
}  // namespace vellumar
