// Saved files: the envelope is checked on reading, and a failed write leaves nothing behind.
#include "memory_tools/saved_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "tests/memory_tools/scratch_file.h"

namespace fs = std::filesystem;

namespace {

// Checks the file envelope of magic, version, payload size, payload and CRC, first the CRC alone
// and then whole files written, altered byte by byte and read back. Each refusal must come with
// its own result and leave the caller's payload as it was. The tests share a scratch folder and
// one small payload, and they count the folder's entries to catch temporary files left behind.
constexpr SavedFileMagic kMagic = {'Z', 'K', 'T', 'E', 'S', 'T', '\r', '\n'};
constexpr std::uint64_t kLargestPayload = 1000;

class SavedFileTest : public ScratchFileTest {
 protected:
  SavedFileTest() : ScratchFileTest("session") {}

  // Counts direct entries, folders included, without descending into them.
  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  // The zero byte and the values above 0x7F would expose any handling of the payload as text.
  const std::vector<std::uint8_t> payload{1, 2, 3, 0, 0xFF, 0x80, 7};
};

TEST(Crc32Test, MatchesTheCommonCheckValueAndContinuesOverPieces) {
  const std::string text = "123456789";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(crc32(bytes), 0xCBF43926u);
  // Passing the CRC of the first piece as the second argument continues it: "1234" and then
  // "56789" must give the same value as the whole.
  EXPECT_EQ(crc32(bytes.subspan(4), crc32(bytes.first(4))), 0xCBF43926u);
  EXPECT_EQ(crc32({}), 0u);
}

// The CRC taken many bytes at a step must be the one taken bit by bit, at every length around
// the step's size and wherever a piece ends.
TEST(Crc32Test, LongInputsMatchTheBitwiseDefinition) {
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 73 + 5);
  // Holds the CRC register before its final inversion, hence the ~ in the comparisons. At length 0
  // that gives ~0xFFFFFFFF = 0, the CRC of no bytes.
  std::uint32_t bitwise = 0xFFFFFFFFu;
  // Each turn adds one byte to the reference, so all 301 lengths are checked in a single pass over
  // the data.
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::span all = std::span(bytes).first(length);
    EXPECT_EQ(crc32(all), ~bitwise) << length << " bytes";
    // The cut moves with the length: it is 0 at length 1, which tests an empty first piece, and
    // 120 at length 300.
    const std::size_t cut = length * 2 / 5;
    EXPECT_EQ(crc32(all.subspan(cut), crc32(all.first(cut))), ~bitwise) << length << " bytes";
    // The last length has no next byte, and going on would read past the end of the vector.
    if (length == bytes.size()) break;
    bitwise ^= bytes[length];
    for (int bit = 0; bit < 8; ++bit)
      bitwise = (bitwise >> 1) ^ ((bitwise & 1) != 0 ? 0xEDB88320u : 0);
  }
}

TEST_F(SavedFileTest, WhatIsWrittenReadsBackAndReplacesTheOldFile) {
  std::string error;
  // The first file is the longer one, 124 bytes against 31, so remains of it would show in the
  // size check below.
  ASSERT_TRUE(writeSavedFile(path, kMagic, 3, std::vector<std::uint8_t>(100, 9), error,
                             NonRegularTarget::Refuse))
      << error;
  ASSERT_TRUE(writeSavedFile(path, kMagic, 3, payload, error, NonRegularTarget::Refuse)) << error;
  std::vector<std::uint8_t> read;
  EXPECT_EQ(readSavedFile(path, kMagic, 3, kLargestPayload, read, error), SavedFileCheck::Ok)
      << error;
  EXPECT_EQ(read, payload);
  EXPECT_EQ(fileBytes().size(), 8 + 4 + 8 + payload.size() + 4);
  EXPECT_EQ(filesInFolder(), 1u) << "no temporary file is left beside it";
}

TEST_F(SavedFileTest, EveryDamageIsToldApartAndGivesNoPayload) {
  std::string error;
  ASSERT_TRUE(writeSavedFile(path, kMagic, 3, payload, error, NonRegularTarget::Refuse)) << error;
  const std::vector<std::uint8_t> good = fileBytes();

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    SavedFileCheck expected;
  };
  std::vector<Case> cases;
  // Works on a copy and leaves the checksum as it was, so each case differs from the good file in
  // one bit.
  auto flipped = [&](std::size_t at) {
    auto bytes = good;
    bytes[at] ^= 0x01;
    return bytes;
  };
  cases.push_back({"another magic", flipped(0), SavedFileCheck::NotOurs});
  cases.push_back({"empty file", {}, SavedFileCheck::NotOurs});
  auto oldestReader = [&](std::uint8_t version) {
    auto bytes = good;
    // The four version bytes start at offset 8, and the upper two name the oldest reader. With 4
    // there, reader 3 must answer OtherVersion although the checksum no longer fits, so the
    // version has to be judged before the checksum.
    bytes[10] = version;
    return bytes;
  };
  cases.push_back({"only a later version reads it", oldestReader(4), SavedFileCheck::OtherVersion});
  // Offset 12 is the low byte of the payload size, which turns from 7 into 6.
  cases.push_back({"size field", flipped(12), SavedFileCheck::Damaged});
  // The header takes 20 bytes, so this hits the fourth payload byte.
  cases.push_back({"payload byte", flipped(20 + 3), SavedFileCheck::Damaged});
  cases.push_back({"checksum byte", flipped(good.size() - 1), SavedFileCheck::Damaged});
  cases.push_back(
      {"cut short", std::vector(good.begin(), good.end() - 1), SavedFileCheck::Damaged});
  // Twelve bytes hold the magic and the version but no size. The file is recognised by its magic,
  // so it counts as damaged and not as foreign.
  cases.push_back(
      {"header only", std::vector(good.begin(), good.begin() + 12), SavedFileCheck::Damaged});
  auto longer = good;
  longer.push_back(0);
  cases.push_back({"a byte appended", longer, SavedFileCheck::Damaged});

  for (const Case& c : cases) {
    putFileBytes(c.bytes);
    // A recognisable value that must survive every refusal.
    std::vector<std::uint8_t> read{42};
    error.clear();
    EXPECT_EQ(readSavedFile(path, kMagic, 3, kLargestPayload, read, error), c.expected) << c.what;
    EXPECT_EQ(read, std::vector<std::uint8_t>{42}) << c.what;
    EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
  }

  fs::remove(path);
  std::vector<std::uint8_t> read;
  EXPECT_EQ(readSavedFile(path, kMagic, 3, kLargestPayload, read, error),
            SavedFileCheck::CannotOpen);
}

// Versions both ways: a reader takes every file whose oldest reader it is or comes after,
// older files and those of a later format that only adds fields after the payload alike, and
// refuses those only a later reader can read.
TEST_F(SavedFileTest, AReaderTakesEveryFileItsVersionCanRead) {
  // What a later writer adds: its own fields after the payload, inside the checksum.
  auto withLaterFields = [&](std::vector<std::uint8_t> bytes) {
    // Takes off the old checksum, adds the fields and computes a new one over everything. The size
    // field still gives 7, so the added bytes lie outside the payload.
    bytes.resize(bytes.size() - 4);
    bytes.insert(bytes.end(), {0xAB, 0xCD, 0xEF});
    const std::uint32_t crc = crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
  };
  struct Case {
    const char* what;
    SavedFormat written;
    bool laterFields;
    std::uint32_t reader;
    SavedFileCheck expected;
  };
  // The reader's version is compared with the file's oldest reader, not with the version that
  // wrote it: {5, 3} is open to readers 3 and 4, while {5, 4} is closed to reader 3.
  const Case cases[] = {
      {"its own version", {3}, false, 3, SavedFileCheck::Ok},
      {"an older version", {2}, false, 3, SavedFileCheck::Ok},
      {"a later version that an older reader still reads", {5, 3}, true, 3, SavedFileCheck::Ok},
      {"a later version read by its oldest reader's successor",
       {5, 3},
       true,
       4,
       SavedFileCheck::Ok},
      {"a later version that only later readers read",
       {5, 4},
       true,
       3,
       SavedFileCheck::OtherVersion},
      {"a later version itself", {5}, false, 3, SavedFileCheck::OtherVersion},
      // Fields after the payload come only from a later writer; from one's own, they are damage.
      {"fields after the payload from the reader's own version",
       {3},
       true,
       3,
       SavedFileCheck::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ASSERT_TRUE(writeSavedFile(path, kMagic, c.written, payload, error, NonRegularTarget::Refuse))
        << error;
    if (c.laterFields) putFileBytes(withLaterFields(fileBytes()));
    std::vector<std::uint8_t> read;
    error.clear();
    EXPECT_EQ(readSavedFile(path, kMagic, c.reader, kLargestPayload, read, error), c.expected)
        << error;
    if (c.expected == SavedFileCheck::Ok) {
      EXPECT_EQ(read, payload);
    }
    if (c.expected == SavedFileCheck::OtherVersion) {
      EXPECT_NE(error.find("needs format version " + std::to_string(c.written.oldestReader)),
                std::string::npos)
          << error;
    }
  }
  // The files before the oldest reader was written down: version 1 in the whole field.
  std::string error;
  ASSERT_TRUE(writeSavedFile(path, kMagic, 1, payload, error, NonRegularTarget::Refuse));
  // The field reads 1, 0, 0, 0, so for version 1 the upper half stays zero and names no oldest
  // reader.
  EXPECT_EQ(fileBytes()[8], 1);
  EXPECT_EQ(fileBytes()[9] | fileBytes()[10] | fileBytes()[11], 0);
}

TEST_F(SavedFileTest, AFailedWriteLeavesTheOldFileAndNoNewOne) {
  std::string error;
  ASSERT_TRUE(writeSavedFile(path, kMagic, 1, payload, error, NonRegularTarget::Refuse)) << error;
  const auto before = fileBytes();

  // A folder is no regular file: it is refused before a new file is made.
  const std::string folderInTheWay = (folder / "in_the_way").string();
  fs::create_directory(folderInTheWay);
  // With an entry inside, the folder cannot be cleared away by a plain remove to make room for the
  // file.
  fs::create_directory(folderInTheWay + "/keep");
  EXPECT_EQ(writeFileReplacing(folderInTheWay, payload, error, NonRegularTarget::Refuse),
            FileWrite::NotCreated);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(folderInTheWay));

  // Here the parent folder is missing, so the new file cannot even be created beside its target.
  EXPECT_EQ(writeFileReplacing((folder / "no_such_folder" / "x").string(), payload, error,
                               NonRegularTarget::Refuse),
            FileWrite::NotCreated);
  EXPECT_EQ(fileBytes(), before);
  EXPECT_EQ(filesInFolder(), 2u) << "only the session and the folder in the way";
}

}  // namespace
