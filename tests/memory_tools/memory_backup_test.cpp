// Backup files: the marked blocks round-trip, and anything but an intact backup is refused
// before a block of it is used.
#include "memory_tools/memory_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/memory_tools/scratch_file.h"

namespace {

// Writes backups of the blocks marked in appState.dirtyBlockMap and reads them back, intact or
// altered. The fixture fills the memory image with a pattern, backUpBlocks sets the marks and
// writes the file, and the tests then work on the raw file bytes. An altered file gets a fresh
// checksum where a later check is the one under test, since a wrong checksum would itself count as
// damage.
constexpr std::size_t kHeaderBytes = 8 + 4 + 8;
// A record is a 4-byte address, low byte first, and the 256 bytes of its block. Three blocks make
// a file of 20 + 3 * 260 + 4 = 804 bytes.
constexpr std::size_t kRecordBytes = 4 + kBlockSize;

class MemoryBackupTest : public ScratchFileTest {
 protected:
  MemoryBackupTest() : ScratchFileTest("before.bak") {}

  void SetUp() override {
    ScratchFileTest::SetUp();
    std::memset(&appState, 0, sizeof appState);
    for (std::size_t i = 0; i < kMemoryImageSize; ++i) {
      // The low byte of i * 7 repeats every 256 bytes, so without the second term all blocks would
      // look alike and a block restored to the wrong place could pass.
      appState.memoryImage[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13);
    }
  }

  // Rewrites the checksum after a change to the payload, so that only the payload is wrong.
  static void resum(std::vector<std::uint8_t>& bytes) {
    // The checksum covers everything before its own four bytes, the header included, so this has
    // to run after the last edit.
    const std::size_t checked = bytes.size() - 4;
    const std::uint32_t crc = crc32(std::span(bytes).first(checked));
    for (std::size_t i = 0; i < 4; ++i)
      bytes[checked + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  void backUpBlocks(std::initializer_list<std::size_t> blocks) {
    // Marks left from an earlier call would add their blocks to the file.
    std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
    for (const std::size_t block : blocks) appState.dirtyBlockMap[block] = 1;
    std::string error;
    ASSERT_TRUE(writeBackupOfMarkedBlocks(path, error)) << error;
  }
};

TEST_F(MemoryBackupTest, MarkedBlocksComeBackIntoTheImageAndOnlyThoseAreMarked) {
  // The first block, one in the middle and the last one.
  backUpBlocks({0, 0x1F12, 8191});
  std::vector<std::uint8_t> saved(appState.memoryImage, appState.memoryImage + kMemoryImageSize);
  EXPECT_EQ(fileBytes().size(), kHeaderBytes + 3 * kRecordBytes + 4);

  std::memset(appState.memoryImage, 0, sizeof appState.memoryImage);
  // Every block is marked beforehand, so loading has to clear the marks of the blocks that are not
  // in the backup as well as keep the three.
  std::memset(appState.dirtyBlockMap, 1, sizeof appState.dirtyBlockMap);
  MemoryBackup backup;
  std::string error;
  ASSERT_EQ(readBackupFile(path, backup, error), SavedFileCheck::Ok) << error;
  ASSERT_EQ(backup.size(), 3u);
  loadBackupIntoImage(backup);
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    const bool backedUp = block == 0 || block == 0x1F12 || block == 8191;
    ASSERT_EQ(appState.dirtyBlockMap[block], backedUp ? 1 : 0) << block;
    const std::uint8_t* bytes = appState.memoryImage + block * kBlockSize;
    if (backedUp) {
      ASSERT_EQ(std::memcmp(bytes, saved.data() + block * kBlockSize, kBlockSize), 0) << block;
    } else {
      // Blocks outside the backup must keep the zeros written above.
      ASSERT_EQ(std::count(bytes, bytes + kBlockSize, 0), static_cast<long>(kBlockSize)) << block;
    }
  }
}

TEST_F(MemoryBackupTest, NoMarkedBlockGivesAnEmptyBackup) {
  backUpBlocks({});
  // Starts with one entry, so the empty result shows that the reader replaced the list.
  MemoryBackup backup{BackedUpBlock{1, {}}};
  std::string error;
  ASSERT_EQ(readBackupFile(path, backup, error), SavedFileCheck::Ok) << error;
  EXPECT_TRUE(backup.empty());
}

TEST_F(MemoryBackupTest, AnythingButAnIntactBackupIsRefused) {
  backUpBlocks({0x10, 0x11});
  const std::vector<std::uint8_t> good = fileBytes();
  const std::size_t firstAddress = kHeaderBytes;
  const std::size_t secondAddress = kHeaderBytes + kRecordBytes;
  // Stores the address low byte first: 0x80001001 becomes 01 10 00 80.
  auto setAddress = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t address) {
    for (std::size_t i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(address >> (8 * i));
  };

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    SavedFileCheck check;
    const char* messagePart;
  };
  // Blocks 0x10 and 0x11 are stored as 0x80001000 and 0x80001100. Setting the second to 0x80000F00
  // therefore puts it out of order, and 0x80001000 repeats the first. 0x7FFFFF00 and 0x80200000
  // are block starts too, but lie just outside console memory on either side.
  const Case cases[] = {
      {"a data byte changed", [](auto& b) { b[kHeaderBytes + 100] ^= 1; }, SavedFileCheck::Damaged,
       "wrong checksum"},
      {"cut short", [](auto& b) { b.resize(b.size() - 10); }, SavedFileCheck::Damaged, "damaged"},
      {"another kind of file", [](auto& b) { b[0] = 'X'; }, SavedFileCheck::NotOurs,
       "not a file of this kind"},
      {"another format version",
       [](auto& b) {
         b[8] = 2;
         resum(b);
       },
       SavedFileCheck::OtherVersion, "version 2"},
      {"a block address inside a block",
       [&](auto& b) {
         setAddress(b, firstAddress, 0x80001001);
         resum(b);
       },
       SavedFileCheck::Damaged, "80001001, which is not the start of a block"},
      {"a block address below console memory",
       [&](auto& b) {
         setAddress(b, firstAddress, 0x7FFFFF00);
         resum(b);
       },
       SavedFileCheck::Damaged, "7FFFFF00"},
      {"a block address past console memory",
       [&](auto& b) {
         setAddress(b, secondAddress, 0x80200000);
         resum(b);
       },
       SavedFileCheck::Damaged, "80200000"},
      {"blocks out of order",
       [&](auto& b) {
         setAddress(b, secondAddress, 0x80000F00);
         resum(b);
       },
       SavedFileCheck::Damaged, "out of order or repeated"},
      {"a block twice",
       [&](auto& b) {
         setAddress(b, secondAddress, 0x80001000);
         resum(b);
       },
       SavedFileCheck::Damaged, "out of order or repeated"},
      {"a part of a block",
       [](auto& b) {
         // Removes the last data byte, just before the checksum. The payload shrinks from 520
         // (0x208) to 519 (0x207) bytes, so changing the low byte of the size field at offset 12
         // is enough to keep the header consistent.
         b.erase(b.end() - 4 - 1, b.end() - 4);
         b[12] = static_cast<std::uint8_t>(2 * kRecordBytes - 1);
         resum(b);
       },
       SavedFileCheck::Damaged, "not a list of whole 256-byte blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = good;
    c.change(bytes);
    putFileBytes(bytes);
    // One entry that is in none of the files, so the size check below shows whether a refused file
    // touched the list.
    MemoryBackup backup{BackedUpBlock{1, {}}};
    std::string error;
    EXPECT_EQ(readBackupFile(path, backup, error), c.check);
    EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
    EXPECT_EQ(backup.size(), 1u) << "left as it was";
  }
}

}  // namespace
