// Batch progress: 100 steps of total ÷ 100 bytes, at least a byte a step, never past 100.
#include "recover/batch_progress.h"

#include <gtest/gtest.h>

#include <limits>

namespace vellumar {
namespace {

class CountingProgress : public NullProgress {
 public:
  void BeginRange(uint64_t r, uint64_t s) override {
    range = r;
    step = s;
  }
  void Step() override { ++steps; }
  uint64_t range = 0, step = 0, steps = 0;
};

// Writers step once per WriterStep() bytes; bytes is what they wrote in all.
uint64_t ShownSteps(uint64_t total, uint64_t bytes, int32_t* writerStep = nullptr) {
  CountingProgress outer;
  BatchProgress progress(outer, total);
  progress.Begin();
  EXPECT_EQ(outer.range, 100u);
  EXPECT_EQ(outer.step, 1u);
  for (uint64_t written = 0; written + static_cast<uint64_t>(progress.WriterStep()) <= bytes;
       written += static_cast<uint64_t>(progress.WriterStep()))
    progress.Step();
  if (writerStep) *writerStep = progress.WriterStep();
  return outer.steps;
}

TEST(BatchProgress, HundredStepsOfAHundredthOfTheTotal) {
  const struct {
    uint64_t total, written, steps;
    int32_t writerStep;
  } cases[] = {
      {100000, 100000, 100, 1000},
      {100000, 2500, 2, 1000},  // a writer's remainder below a step shows nothing
      {250, 250, 100, 2},
      {99, 99, 99, 1},  // below 100 bytes: a step of one byte, the batch goes on
      {0, 0, 0, 1},
      {100000, 500000, 100, 1000},  // never past the range
  };
  for (const auto& c : cases) {
    int32_t writerStep = 0;
    EXPECT_EQ(ShownSteps(c.total, c.written, &writerStep), c.steps) << c.total << " " << c.written;
    EXPECT_EQ(writerStep, c.writerStep) << c.total;
  }
}

// A step of a total above 214 GB does not fit the writers' 32-bit step: they step in smaller
// units that still add up to 100 steps.
TEST(BatchProgress, TotalsBeyondTheWritersStepStillGiveAHundredSteps) {
  const uint64_t total = 3ull << 40;  // 3 TiB
  int32_t writerStep = 0;
  const uint64_t shown = ShownSteps(total, total, &writerStep);
  EXPECT_EQ(writerStep, std::numeric_limits<int32_t>::max());
  EXPECT_GE(shown, 99u);
  EXPECT_LE(shown, 100u);
  EXPECT_EQ(ShownSteps(total, total / 2), 49u);
}

}  // namespace
}  // namespace vellumar
