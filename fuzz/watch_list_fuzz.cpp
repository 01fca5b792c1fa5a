// Fuzz target: the watch-list reader. Beyond the sanitizers it checks that a list that reads
// writes back, line by line, to a list that reads as the same entries, and that a period's
// frozen values land in the image, each in a block it marks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "memory_tools/watch_list.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool sameEntry(const WatchEntry& a, const WatchEntry& b) {
  return a.address == b.address && a.type.bytes == b.type.bytes &&
         a.type.isSigned == b.type.isSigned && a.name == b.name && a.frozenValue == b.frozenValue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  WatchListProblem problem;
  const auto entries = readWatchList(text, problem);
  if (!entries) {
    require(problem.line >= 1 && !problem.message.empty());
    return 0;
  }
  std::string written;
  for (const WatchEntry& entry : *entries) written += watchListLine(entry) + "\r\n";
  const auto again = readWatchList(written, problem);
  require(again.has_value() && again->size() == entries->size());
  for (std::size_t i = 0; i < entries->size(); ++i) require(sameEntry((*entries)[i], (*again)[i]));

  // On a zeroed image the frozen values change only their own bytes, in the blocks marked; the
  // bytes are zeroed again afterwards, so every input starts from the same image.
  static std::vector<std::uint8_t> image(kMemoryImageSize);
  static std::vector<std::uint8_t> blocks(kBlockCount);
  const std::uint32_t marked = applyFrozenValues(*entries, image.data(), blocks.data());
  std::uint32_t frozenNonZero = 0;
  for (const WatchEntry& entry : *entries) {
    if (!entry.frozenValue) continue;
    require(watchedValue(entry, image.data()) == *entry.frozenValue);
    if (*entry.frozenValue != 0) {
      ++frozenNonZero;
      require(blocks[(entry.address - kConsoleMemoryBase) / kBlockSize] != 0);
    }
  }
  require(marked <= frozenNonZero);
  for (const WatchEntry& entry : *entries) {
    const std::uint32_t offset = entry.address - kConsoleMemoryBase;
    for (unsigned i = 0; i < entry.type.bytes; ++i) image[offset + i] = 0;
  }
  return 0;
}
