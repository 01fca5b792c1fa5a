// Byte-exact run: which bytes the codes read, what the run writes, and a differential test
// against the whole-block CODE SET (parse, marked blocks, applyCodes) over generated lists.
#include "code_list/exact_code_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "code_list/record_run.h"
#include "common/app_state.h"
#include "tests/code_list/code_list_generator.h"

namespace {

using Records = std::vector<CodeRecord>;
using Offsets = std::vector<std::uint32_t>;

// Expected offsets are compared as a whole vector, so order and repeats count: each list here is
// ascending and names a byte once, even where several records look at it.
struct ReadCase {
  const char* name;
  Records records;
  Offsets read;
};

// Records are type, offset, value. A word record covers the even-aligned pair, so 0xD2 at 0x1001
// expects 0x1000 and 0x1001. A write spares a later read only when it is sure to run: after 0xE0
// at 0x1000, the write to 0x2000 may be skipped, so the comparison at 0x2000 still needs the byte
// from memory. A comparison guards just the next record, which is why the second write after it is
// sure again.
const std::vector<ReadCase> kReadCases = {
    {"plain writes read nothing", {{0x30, 0x1000, 0x11}, {0x80, 0x1003, 0x2222}}, {}},
    {"a byte comparison reads its byte", {{0xE0, 0x1001, 0x12}}, {0x1001}},
    {"a word comparison at an odd address reads the word",
     {{0xD2, 0x1001, 0x12}},
     {0x1000, 0x1001}},
    {"AND and OR read what they change",
     {{0x31, 0x1000, 0x0F}, {0x32, 0x1005, 0x01}, {0x81, 0x2001, 0x00FF}, {0x82, 0x2004, 0x1}},
     {0x1000, 0x1005, 0x2000, 0x2001, 0x2004, 0x2005}},
    {"a comparison after a write sees the write",
     {{0x80, 0x2000, 0x1111}, {0xD0, 0x2000, 0x1111}, {0x30, 0x3000, 0x77}},
     {}},
    {"a byte write covers half a word comparison",
     {{0x30, 0x2000, 0x11}, {0xD0, 0x2001, 0x1111}},
     {0x2001}},
    {"an AND after a write of the same byte reads nothing",
     {{0x30, 0x2000, 0x11}, {0x31, 0x2000, 0x01}},
     {}},
    {"a guarded write leaves its byte to be read",
     {{0xE0, 0x1000, 0x01}, {0x30, 0x2000, 0x11}, {0xE0, 0x2000, 0x11}},
     {0x1000, 0x2000}},
    {"a write guarded by a chain of comparisons",
     {{0xE0, 0x1000, 1}, {0xE0, 0x1001, 2}, {0x30, 0x2000, 0x11}, {0xE3, 0x2000, 0}},
     {0x1000, 0x1001, 0x2000}},
    {"a write after the guarded record is sure again",
     {{0xE0, 0x1000, 1}, {0x30, 0x3000, 0x22}, {0x30, 0x2000, 0x11}, {0xE0, 0x2000, 0x11}},
     {0x1000}},
    {"a comparison before the write reads the byte as it was",
     {{0xE0, 0x2000, 0x11}, {0x32, 0x4000, 0x80}, {0x30, 0x2000, 0x11}, {0xE0, 0x2000, 0x11}},
     {0x2000, 0x4000}},
    {"other types and records outside the image read nothing",
     {{0x50, 0x1000, 1}, {0x33, 0x1000, 1}, {0xE0, 0x200000, 1}, {0x31, 0xFFFFFFFF, 1}},
     {}},
};

TEST(ExactCodeRun, ReadsOnlyWhatComparisonsAndMasksLookAtBeforeAnySureWrite) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytesCodesRead(c.records), c.read);
  }
}

// The memory given is exactly what the records need to look at, and the expected writes are
// ascending by offset with one final value per byte.
struct RunCase {
  const char* name;
  std::vector<ImageByte> memory;  // the bytes the run reads
  Records records;
  std::vector<ImageByte> writes;
};

// The low byte of a word value goes to the even address. For 0x81 at 0x1000 with 0x0F0F, 0x0F
// stays 0x0F and is left out, while 0xF0 becomes 0x00 and is written. In the overlap case the last
// word, 0x3344 at 0x2001, lands on 0x2000 as 0x44 and 0x2001 as 0x33. Masks are judged by the end
// result: 0x01 goes to 0x81 and back to 0x01, so nothing is written.
const std::vector<RunCase> kRunCases = {
    {"plain writes are written even when they put the byte as it was",
     {{0x1000, 0x11}},
     {{0xE0, 0x1000, 0x11}, {0x30, 0x1000, 0x11}, {0x80, 0x2001, 0xABCD}},
     {{0x1000, 0x11}, {0x2000, 0xCD}, {0x2001, 0xAB}}},
    {"an AND or OR is written only where it changes the byte",
     {{0x1000, 0x0F}, {0x1001, 0xF0}, {0x2000, 0x01}},
     {{0x81, 0x1000, 0x0F0F}, {0x32, 0x2000, 0x01}},
     {{0x1001, 0x00}}},
    {"a comparison sees an earlier write",
     {},
     {{0x80, 0x2000, 0x1111}, {0xD0, 0x2000, 0x1111}, {0x30, 0x3000, 0x77}},
     {{0x2000, 0x11}, {0x2001, 0x11}, {0x3000, 0x77}}},
    {"a failed comparison skips the write",
     {{0x2000, 0x10}},
     {{0xE0, 0x2000, 0x11}, {0x30, 0x3000, 0x77}, {0x30, 0x3001, 0x88}},
     {{0x3001, 0x88}}},
    {"overlapping writes leave the last value",
     {},
     {{0x80, 0x2000, 0x1111}, {0x30, 0x2001, 0x22}, {0x80, 0x2001, 0x3344}},
     {{0x2000, 0x44}, {0x2001, 0x33}}},
    {"an AND that undoes an OR writes nothing",
     {{0x2000, 0x01}},
     {{0x32, 0x2000, 0x80}, {0x31, 0x2000, 0x7F}},
     {}},
};

TEST(ExactCodeRun, WritesWhatTheCodesPutAndWhatMasksChange) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    const ExactRun run = runCodesExact(c.records, c.memory);
    EXPECT_EQ(run.writes, c.writes);
    // Zero also where the memory is empty: a byte the codes wrote earlier counts as known.
    EXPECT_EQ(run.unknownLooks, 0u);
  }
}

TEST(ExactCodeRun, CountsALookAtAByteItWasNotGiven) {
  // The run must not make up a byte it was not given; it says so instead.
  const Records records = {{0xE0, 0x2000, 0x00}, {0x30, 0x3000, 0x77}};
  // The comparison is with 0x00, so a run that took a missing byte for zero would find it equal
  // and hide the gap.
  EXPECT_EQ(runCodesExact(records, {}).unknownLooks, 1u);
}

// ---- Differential test against CODE SET ----

// What the generated lists went through, so that a generator that stops making a case fails.
struct Coverage {
  unsigned listsWithSkips = 0;       // a failed comparison kept a change from running
  unsigned looksAtWrittenBytes = 0;  // bytes looked at that the run did not have to read
  unsigned blocksCrossed = 0;        // lists whose writes span more than one block
};

// The whole image, counting the bytes the records store.
struct CountingImage {
  // Looks go to the same image the stores change, so a comparison sees what earlier records
  // stored.
  std::uint8_t load(std::uint32_t offset) const { return image[offset]; }
  void store(std::uint32_t offset, std::uint8_t byte, record_run::RecordKind) {
    image[offset] = byte;
    ++stores;
  }
  // Not owned; the replay points it at the image in appState.
  std::uint8_t* image;
  std::size_t stores = 0;
};

// Each seed gives one memory and one list. Both ways start from the same `before`, and their full
// images must match; the sets of bytes looked at and acted on then bound what the exact run may
// read and write.
TEST(ExactCodeRun, EqualsCodeSetOnGeneratedCodeLists) {
  constexpr std::uint32_t kLists = 1500;
  // Static keeps three whole images off the stack, but their contents last from one list to the
  // next, so each is refilled before use.
  static std::uint8_t before[kMemoryImageSize];
  static std::uint8_t codeSet[kMemoryImageSize];
  static std::uint8_t exact[kMemoryImageSize];
  Coverage coverage;
  for (std::uint32_t seed = 1; seed <= kLists; ++seed) {
    CodeListGenerator generator(seed);
    std::memset(before, 0, sizeof before);
    generator.fillMemory(before);
    const std::string text = generator.codeText(before);

    // CODE SET: the marked blocks read, the codes applied, the marked blocks written back.
    clearDirtyBlockMap();
    // Clearing the whole field removes the tail of a longer earlier text and leaves zeros after
    // the new one, since the copy below brings no terminator.
    std::memset(appState.codeText, 0, sizeof appState.codeText);
    std::memcpy(appState.codeText, text.data(), text.size());
    parseCodeText();
    std::memcpy(appState.memoryImage, before, sizeof before);
    applyCodes();
    std::memcpy(codeSet, before, sizeof before);
    // applyCodes works on a full image, but only marked blocks are copied back. A change in a
    // block left unmarked is therefore dropped here and shows up as a difference from the exact
    // run.
    for (std::size_t block = 0; block < kBlockCount; ++block) {
      if (appState.dirtyBlockMap[block] == 0) continue;
      const std::size_t from = block * kBlockSize;
      std::memcpy(codeSet + from, appState.memoryImage + from, kBlockSize);
    }

    // Byte-exact: only the bytes it asks for, only the bytes it writes.
    const std::span<const CodeRecord> records = codeTableRecords();
    const Offsets reads = bytesCodesRead(records);
    std::vector<ImageByte> read;
    for (const std::uint32_t offset : reads) read.push_back({offset, before[offset]});
    const ExactRun run = runCodesExact(records, read);
    std::memcpy(exact, before, sizeof before);
    for (const ImageByte& write : run.writes) exact[write.offset] = write.value;

    // Which bytes the codes look at and put, to hold the read and the writes to them.
    std::set<std::uint32_t> looked, acted;
    // These sets ignore whether a comparison would fail, so they are upper bounds. A mask belongs
    // to both, as its result depends on the old byte.
    for (const CodeRecord& record : records) {
      if (!record_run::runsInImage(record)) continue;
      const auto kind = record_run::recordKind(record.type);
      const auto bytes = record_run::recordBytes(record);
      for (std::uint32_t i = 0; i < bytes.count; ++i) {
        if (kind == record_run::RecordKind::Mask || kind == record_run::RecordKind::Comparison) {
          looked.insert(bytes.first + i);
        }
        if (kind == record_run::RecordKind::Write || kind == record_run::RecordKind::Mask) {
          acted.insert(bytes.first + i);
        }
      }
    }
    // A subset is all that can be asked: a byte surely written before it is looked at is rightly
    // missing from the reads.
    const bool readsOnlyLooks = std::all_of(reads.begin(), reads.end(),
                                            [&](std::uint32_t o) { return looked.contains(o); });
    const bool writesOnlyActed =
        std::all_of(run.writes.begin(), run.writes.end(),
                    [&](const ImageByte& w) { return acted.contains(w.offset); });
    const bool same = std::memcmp(codeSet, exact, sizeof exact) == 0;
    if (!same || run.unknownLooks != 0 || !readsOnlyLooks || !writesOnlyActed) {
      std::size_t differs = 0;
      while (differs < kMemoryImageSize && codeSet[differs] == exact[differs]) ++differs;
      char where[80] = "";
      // With equal images `differs` has reached kMemoryImageSize, and indexing there would run
      // past both arrays.
      if (!same) {
        std::snprintf(where, sizeof where, "byte %08X is %02X, CODE SET leaves %02X",
                      static_cast<unsigned>(kConsoleMemoryBase + differs), exact[differs],
                      codeSet[differs]);
      }
      // The failure is not fatal, so the remaining seeds still run and report.
      ADD_FAILURE() << "list " << seed << ": " << where
                    << (run.unknownLooks != 0 ? " looked at a byte it did not read" : "")
                    << (readsOnlyLooks ? "" : " read a byte no code looks at")
                    << (writesOnlyActed ? "" : " wrote a byte no code writes") << "\n"
                    << codeListing(text);
    }

    // The difference counts the spared bytes only while the reads are distinct members of
    // `looked`; otherwise the subtraction could wrap.
    coverage.looksAtWrittenBytes += static_cast<unsigned>(looked.size() - reads.size());
    // The first and last writes stand for the lowest and highest offsets, which relies on
    // ascending order; the empty test must come first because front() needs an element.
    if (!run.writes.empty() &&
        run.writes.front().offset / kBlockSize != run.writes.back().offset / kBlockSize) {
      ++coverage.blocksCrossed;
    }
    // Bytes the records would store if no comparison failed, with overlaps counted each time,
    // unlike in `acted`.
    std::size_t changeBytes = 0;
    for (const CodeRecord& record : records) {
      const auto kind = record_run::recordKind(record.type);
      if (record_run::runsInImage(record) &&
          (kind == record_run::RecordKind::Write || kind == record_run::RecordKind::Mask)) {
        changeBytes += record_run::recordBytes(record).count;
      }
    }
    // applyCodes has already changed this image, so it is reset; otherwise comparisons in the
    // replay could turn out differently.
    std::memcpy(appState.memoryImage, before, sizeof before);
    CountingImage counting{appState.memoryImage};
    record_run::runRecords(records, counting);
    // A word write and a guarded byte write make 3 bytes; if the guard fails only 2 are stored,
    // and the list counts as one with a skip.
    if (counting.stores < changeBytes) ++coverage.listsWithSkips;
  }
  // The generator must keep making the cases the differential test is for.
  EXPECT_GT(coverage.listsWithSkips, kLists / 4);
  // This total is in bytes, not lists, so one list can add several. With 1500 lists the three
  // limits are 375, 375 and 150, and each must be exceeded.
  EXPECT_GT(coverage.looksAtWrittenBytes, kLists / 4);
  EXPECT_GT(coverage.blocksCrossed, kLists / 10);
}

}  // namespace
