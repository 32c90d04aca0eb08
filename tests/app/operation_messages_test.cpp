// Engine messages of one operation: a worker's first message of a kind waits for its box,
// repeats (the same text but for its numbers) are only counted and listed once at the end.
#include "app/operation_messages.h"

#include <thread>

#include "app_test_support.h"

namespace vellumar::test::app {
namespace {

TEST(OperationMessagesTest, RepeatsOfAKindAreCountedAndListedAtTheEnd) {
  EnsureApplication();
  BoxRecorder boxes;
  QWidget owner;
  vellumar::app::COperationMessages messages(&owner);
  std::atomic<bool> done{false};
  std::jthread worker([&] {
    for (int block = 0; block < 50; ++block)
      messages.Show(MessageKind::kWarning, "error", "bad directory block " + std::to_string(block * 8));
    messages.Show(MessageKind::kError, "error", "no superblock");
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("bad directory block 0"));
  EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("no superblock"));
  messages.EndOperation();
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[2].text, QStringLiteral("bad directory block 0 (+49)"));
  // The next operation counts afresh, and one without repeats ends without a box.
  messages.Show(MessageKind::kWarning, "error", "bad directory block 16");
  messages.EndOperation();
  EXPECT_EQ(boxes.boxes.size(), 4u);
}

}  // namespace
}  // namespace vellumar::test::app
