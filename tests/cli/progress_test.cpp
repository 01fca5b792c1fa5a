// The progress line's text: the share of blocks done, and the time left at the pace so far.
#include "cli/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressText, GivesTheShareDoneAndTheTimeLeftAtThePaceSoFar) {
  const struct {
    std::uint32_t done;
    std::uint32_t total;
    long long elapsed;
    const char* text;
  } rows[] = {
      {0, 20, 0, "read 0/20 blocks   0%  0:00 elapsed, -:-- left"},
      {0, 20, 7, "read 0/20 blocks   0%  0:07 elapsed, -:-- left"},
      {5, 20, 10, "read 5/20 blocks  25%  0:10 elapsed, 0:30 left"},
      {1, 8192, 1, "read 1/8192 blocks   0%  0:01 elapsed, 136:31 left"},
      {300, 400, 95, "read 300/400 blocks  75%  1:35 elapsed, 0:31 left"},
      {20, 20, 61, "read 20/20 blocks 100%  1:01 elapsed, 0:00 left"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(progressText("read", row.done, row.total, row.elapsed), row.text);
  }
}

}  // namespace
