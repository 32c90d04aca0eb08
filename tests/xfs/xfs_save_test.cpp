// Destination files and folders, safe names, batch progress.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "xfs/save_node.h"
#include "xfs/xfs_volume.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

// The name sequence keeps the whole requested name, then adds a counter from 0 and the extension
// once more: with a.txt and a.txt0.txt taken, the next is a.txt1.txt. A name without an extension
// gets the counter alone, so data becomes data0.
TEST(XfsDestinationFile, NeverOverwritesAndFollowsTheNamingSequence) {
  TempDir dir;
  const struct {
    std::string requested;
    std::vector<std::string> existing;
    std::string created;
  } cases[] = {
      {"a.txt", {}, "a.txt"},
      {"a.txt", {"a.txt", "a.txt0.txt"}, "a.txt1.txt"},
      {"data", {"data"}, "data0"},
      {"x.d/data", {"x.d/data"}, "x.d/data0"},  // a dot in a folder name is no extension
      {"new/chain/of/folders/f", {}, "new/chain/of/folders/f"},
  };
  int round = 0;
  for (const auto& c : cases) {
    // A numbered folder for each case, so that a file left by one case can't take a name the next
    // one asks for.
    const fs::path base = dir.path() / std::to_string(round++);
    fs::create_directories(base);
    for (const auto& e : c.existing) {
      // An ofstream creates no folders: x.d must exist before x.d/data can be put in the way.
      fs::create_directories((base / e).parent_path());
      std::ofstream(base / e) << "old";
    }
    DestinationFile file;
    ASSERT_TRUE(OpenDestinationFile(file, (base / c.requested).string())) << c.requested;
    EXPECT_EQ(file.path(), (base / c.created).string());
    // The new name alone would not show that the old file survived; its bytes show that it was not
    // truncated on the way.
    for (const auto& e : c.existing) EXPECT_EQ(ReadFile((base / e).string()), "old");
  }
}

TEST(XfsDestinationFile, ALinkInTheWayIsNeitherFollowedNorReplaced) {
  TempDir dir;
  std::ofstream(dir.File("victim")) << "untouched";
  fs::create_symlink(dir.File("victim"), dir.File("a.txt"));
  DestinationFile file;
  ASSERT_TRUE(OpenDestinationFile(file, dir.File("a.txt")));
  // The link's own name counts as taken, whatever it points to.
  EXPECT_EQ(file.path(), dir.File("a.txt0.txt"));
  EXPECT_TRUE(fs::is_symlink(dir.File("a.txt")));
  EXPECT_EQ(ReadFile(dir.File("victim")), "untouched");
  std::string chosen;
  ASSERT_TRUE(CreateDestinationLink(dir.File("a.txt"), "target", &chosen));
  // Links share the sequence with files: a.txt is the symlink and a.txt0.txt the file opened
  // above, so the first free counter is 1.
  EXPECT_EQ(chosen, dir.File("a.txt1.txt"));
}

TEST(XfsDestinationFile, CreateDirectoryPathMakesTheChain) {
  TempDir dir;
  EXPECT_TRUE(CreateDirectoryPath(dir.File("p/q/r")));
  EXPECT_TRUE(fs::is_directory(dir.File("p/q/r")));
  std::ofstream(dir.File("plain")) << "";
  // A plain file in the middle of the chain can't become a folder, so the call must fail.
  EXPECT_FALSE(CreateDirectoryPath(dir.File("plain/sub")));
}

class CountingProgress : public NullProgress {
 public:
  void Step() override { ++steps; }
  int steps = 0;
};

// A volume with a few files whose nodes the tests rename.
struct SmallVolume {
  // Members are destroyed in reverse order, so the volume and the open image go before the folder
  // that holds the image file.
  TempDir dir;
  OpenImage image;
  CXfsVolume volume;
  SmallVolume() {
    const std::string path = MakeXfsImage(dir, "s", {{"f1", 'f', std::string(2500, 'a')}, {"f2", 'f', "second"},
                                                     {"sub", 'd', ""}, {"sub/f3", 'f', "third"}}, {});
    image = OpenImageFile(path);
    NullProgress progress;
    // EXPECT, since the ASSERT macros return from the function and can't be used in a constructor.
    EXPECT_TRUE(volume.OpenVolume(*image.view, progress));
  }
  // Gives the node in the tree itself, so a name set through the reference is the one SaveNode
  // meets. Only the root's direct children are searched, by their current name: a renamed child is
  // no longer found under its old one.
  XfsNode& Child(const std::string& name) {
    for (XfsNode& c : volume.rootNode.children) if (c.name == name) return c;
    throw std::runtime_error("no " + name);
  }
};

// A name made only of dots has each dot replaced by $, while in a longer name the slashes are
// replaced and the dots stay: ../../escape becomes ..$..$escape.
TEST(XfsSaveNode, DiskNamesNeverLeaveTheDestination) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP();
  SmallVolume v;
  v.Child("f1").name = "..";
  v.Child("f2").name = "../../escape";
  v.Child("sub").name = ".";
  NullProgress progress;
  const std::string out = v.dir.File("out/dest");
  ASSERT_TRUE(SaveNode(v.volume, *v.image.view, v.volume.rootNode, out, progress, 0));
  EXPECT_EQ(ReadFile(out + "/$$"), std::string(2500, 'a'));
  EXPECT_EQ(ReadFile(out + "/..$..$escape"), "second");
  EXPECT_EQ(ReadFile(out + "/$/f3"), "third");
  // Where ../../escape would land if it were resolved from out/dest.
  EXPECT_FALSE(fs::exists(v.dir.File("escape")));
  EXPECT_FALSE(fs::exists(v.dir.File("out/f3")));
}

TEST(XfsSaveNode, AFolderNameTakenByALinkIsNotEntered) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP();
  SmallVolume v;
  const std::string out = v.dir.File("out");
  fs::create_directories(out);
  fs::create_directories(v.dir.File("elsewhere"));
  // The link leads to a real folder, so a check that follows links would accept it and f3 would be
  // written into elsewhere.
  fs::create_symlink(v.dir.File("elsewhere"), out + "/sub");
  NullProgress progress;
  std::vector<SaveFailure> failures;
  EXPECT_FALSE(SaveNode(v.volume, *v.image.view, v.Child("sub"), out, progress, 0, &failures));
  EXPECT_TRUE(fs::is_empty(v.dir.File("elsewhere")));
  // The folder is reported once, under its destination path; f3 below it gets no entry of its own.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, out + "/sub");
}

TEST(XfsSaveNode, BatchStepsDropTheRemainder) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP();
  SmallVolume v;
  CountingProgress progress;
  ASSERT_TRUE(SaveNode(v.volume, *v.image.view, v.Child("f1"), v.dir.File("out"), progress, 1000));
  // 2,500 bytes in batches of 1,000 make two steps, and the remaining 500 bytes make none.
  EXPECT_EQ(progress.steps, 2);
  EXPECT_EQ(v.volume.savedBytes.load(), 0u);
  ASSERT_TRUE(SaveNode(v.volume, *v.image.view, v.Child("f2"), v.dir.File("out"), progress, 1000));
  EXPECT_EQ(progress.steps, 2);
  // Only the 6 bytes of "second" are counted. Had the 500 left from f1 been carried over, this
  // would be 506, while the step count would still be 2.
  EXPECT_EQ(v.volume.savedBytes.load(), 6u);
}

TEST(XfsSaveNode, AStopLeavesTheRestUnwritten) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP();
  SmallVolume v;
  class Stopped : public NullProgress {
    bool StopRequested() const override { return true; }
  } stopped;
  // The stop holds from the first question on, so the save reports failure and f1 is never
  // created.
  EXPECT_FALSE(SaveNode(v.volume, *v.image.view, v.volume.rootNode, v.dir.File("out"), stopped, 0));
  EXPECT_FALSE(fs::exists(v.dir.File("out/f1")));
}

TEST(XfsSaveNode, AStopInABatchLetsTheRunningFileFinish) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP();
  SmallVolume v;
  // Not stopped for the root and the first file's start; stopped from then on.
  class StopsAfterTwoQuestions : public NullProgress {
   public:
    // The first two calls answer false and the third true, so the test depends on how often
    // SaveNode asks: one more question before f1 is done would change its outcome.
    bool StopRequested() const override { return ++asked > 2; }
    mutable int asked = 0;
  } progress;
  EXPECT_FALSE(SaveNode(v.volume, *v.image.view, v.volume.rootNode, v.dir.File("out"), progress, 1000));
  // f1 spans more than two batches, so a stop obeyed between batches would leave it short of 2,500
  // bytes.
  EXPECT_EQ(ReadFile(v.dir.File("out/f1")), std::string(2500, 'a'));
  EXPECT_FALSE(fs::exists(v.dir.File("out/f2")));
}

}  // namespace
}  // namespace vellumar::test
