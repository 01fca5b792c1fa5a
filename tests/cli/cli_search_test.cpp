// zekucode-cli search on the virtual adapter, with the memory file changed between scans the way
// a game changes its memory: the walk to one address, every test, undo, the session file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cheat_lists/cheat_name_line.h"
#include "memory_tools/watch_list.h"
#include "tests/cli/cli_process.h"
#include "tests/wire_cost.h"

namespace {

using Memory = std::string;

// The same seed yields the same image on every call, so a test can rebuild what it wrote instead
// of keeping a copy: the bad-usage test compares the memory file with a second randomMemory(10).
// The cast keeps the low 8 bits of each generated number.
Memory randomMemory(std::uint32_t seed) {
  std::mt19937 random(seed);
  Memory memory(kMemoryImageSize, '\0');
  for (char& byte : memory) byte = static_cast<char>(random());
  return memory;
}

// Stores the value with its low byte first, at the address less the console base: FFFE in 2 bytes
// at 801F0020 puts FE at offset 1F0020 and FF at 1F0021. Higher bits that do not fit are dropped,
// so 5A5A5A5A in 1 byte stores 5A. The caller keeps address and size inside the image.
void put(Memory& memory, std::uint32_t address, std::uint32_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) {
    memory[address - kConsoleMemoryBase + i] = static_cast<char>(value >> (8 * i));
  }
}

std::uint32_t get(const Memory& memory, std::uint32_t address, unsigned bytes) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    // The cast to an unsigned byte comes first because char may be signed, and a byte such as FE
    // would otherwise fill the upper bits with ones. Widening to 32 bits before the shift lets the
    // fourth byte move up by 24.
    value |= std::uint32_t{static_cast<std::uint8_t>(memory[address - kConsoleMemoryBase + i])}
             << (8 * i);
  }
  return value;
}

// The number right after `prefix` in `text`, or -1 when there is none.
long long numberAfter(const std::string& text, const std::string& prefix) {
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) return -1;
  const std::size_t digits = at + prefix.size();
  const std::size_t end = text.find_first_not_of("0123456789", digits);
  // The text after the prefix has to begin with a digit: "search next: 4 candidates" gives 4,
  // while a word in that place gives -1. Tests also use -1 as the expected answer when a message
  // should not appear.
  if (end == digits) return -1;
  return std::stoll(text.substr(digits, end - digits));
}

// One search in a folder of its own: the memory file and the session file, and the runs.
class Search {
 public:
  // Starts from an image of zeros, where a test knows exactly which bytes it has made different:
  // after new, a changed step leaves just what was put there.
  Search() { writeFile(ram(), Memory(kMemoryImageSize, '\0')); }
  explicit Search(const Memory& memory) { writeFile(ram(), memory); }

  std::string ram() const { return dir_.file("ram"); }
  std::string session() const { return dir_.file("session"); }
  std::string file(const std::string& name) const { return dir_.file(name); }

  // Each run is a process of its own that gets the memory file by name, so what was written here
  // last is what the next scan sees. Changing a Memory in the test has no effect until it is
  // passed to this.
  void setMemory(const Memory& memory) const { writeFile(ram(), memory); }
  Memory memory() const { return readFile(ram()); }
  std::string sessionBytes() const { return readFile(session()); }

  // `search WORDS... --session FILE`, after the global options.
  CliRun run(const std::vector<std::string>& words, std::vector<std::string> global = {}) const {
    // Global options such as --trace go before the word search, the action and its arguments after
    // it, and the session last. With no words at all this gives a bare search with a session,
    // which one of the bad-usage cases needs.
    std::vector<std::string> arguments = {"--sim", ram()};
    arguments.insert(arguments.end(), global.begin(), global.end());
    arguments.push_back("search");
    arguments.insert(arguments.end(), words.begin(), words.end());
    arguments.push_back("--session");
    arguments.push_back(session());
    return runCli(arguments);
  }

  // The candidates `list` prints, one line each, without the line ends.
  std::vector<std::string> list(const std::vector<std::string>& options = {"--limit", "100000"}) {
    std::vector<std::string> words = {"list"};
    words.insert(words.end(), options.begin(), options.end());
    const CliRun listed = run(words);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
    // function that returns one. After a failed run the lines found so far are still returned, and
    // the test goes on.
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < listed.out.size()) {
      const std::size_t end = listed.out.find('\n', from);
      lines.push_back(listed.out.substr(from, end - from));
      // A last line without a line end gives npos; substr then takes what is left, and moving to
      // the end of the text stops the loop.
      from = end == std::string::npos ? listed.out.size() : end + 1;
    }
    return lines;
  }

  // The console addresses `list` shows, as 8 hex digits.
  std::vector<std::string> addresses() {
    std::vector<std::string> found;
    for (const std::string& line : list()) found.push_back(line.substr(0, 8));
    return found;
  }

 private:
  TempDir dir_;
};

// Padded to eight capital digits, the form in which list prints addresses, so the two compare as
// strings. It also serves as the START of --range, which takes hex without a prefix.
std::string hex8(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(address));
  return text;
}

// Plays a game frame before each step and narrows one session until only the planted address
// stands. The memory is random, so plenty of other bytes hold 3 at the start and the value alone
// would not single it out.
TEST(CliSearch, ClassicWalkEndsAtThePlantedAddress) {
  // Lives at 801F1234 go 3, 2, 2, 1 while the game changes thousands of other bytes.
  constexpr std::uint32_t kLives = 0x801F1234;
  Memory memory = randomMemory(5);
  put(memory, kLives, 3, 1);
  Search search(memory);
  const CliRun started = search.run({"new"});
  ASSERT_EQ(started.exitStatus, 0) << started.err;
  EXPECT_EQ(started.out, "");
  // The search defaults to 8 bits and to all of memory, so there is one candidate for each of the
  // 2 MiB, 2048 * 1024 = 2097152.
  EXPECT_EQ(numberAfter(started.err, "search new: "), 2097152) << started.err;

  std::mt19937 random(6);
  std::uniform_int_distribution<std::uint32_t> anywhere(0, kMemoryImageSize - 1);
  // The lives are written after the random bytes, since one of those may land on the same address.
  // The image carries over from frame to frame: only up to 4000 other bytes move, so the first dec
  // can leave 4001 candidates at most.
  const auto playAFrame = [&](std::uint32_t lives) {
    for (int i = 0; i < 4000; ++i) memory[anywhere(random)] = static_cast<char>(random());
    put(memory, kLives, lives, 1);
    search.setMemory(memory);
  };
  const struct {
    std::uint32_t lives;
    std::vector<std::string> test;
  } steps[] = {
      {2, {"dec"}},     {2, {"eq", "2"}}, {2, {"unchanged"}}, {1, {"dec-by", "1"}},
      {1, {"lt", "2"}}, {0, {"dec"}},     {0, {"eq", "0"}},   {0, {"unchanged"}},
  };
  long long left = 2097152;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.test.front());
    playAFrame(step.lives);
    std::vector<std::string> words = {"next"};
    words.insert(words.end(), step.test.begin(), step.test.end());
    const CliRun next = search.run(words);
    ASSERT_EQ(next.exitStatus, 0) << next.err;
    const long long now = numberAfter(next.err, "search next: ");
    // The planted address passes every test in the table, so at least one candidate has to stand
    // after each step. A step only removes candidates, so the count may not rise above the one
    // before.
    ASSERT_GE(now, 1) << next.err;
    EXPECT_LE(now, left);
    left = now;
  }
  EXPECT_EQ(left, 1);
  // The first value, 3, is from new and stays through all the steps. Previous and current are both
  // 0 because the last steps ran with the lives at 0. The code at the end writes the current
  // value.
  EXPECT_EQ(search.list(), std::vector<std::string>{
                               "801F1234    3 (0x03)    0 (0x00)    0 (0x00)  301F1234,0000"});
}

// A small table of old and new values at every size, each test against it, signed and not.
// Rows: A 3 -> 2, B 2 -> 3, C 5 -> 5, D 0 -> all ones, E largest signed -> smallest signed,
// F 1 -> 0.
TEST(CliSearch, EachTestKeepsTheRowsWhereItHolds) {
  // The strings name the rows kept, in address order. For lt 3 the new values are A 2, B 3, C 5, D
  // all ones, E smallest signed and F 0: unsigned, only A and F are below 3; signed, D is -1 and E
  // is negative, so they join. The by-tests wrap at the value's size, so 0 to all ones counts as
  // dec-by 1 whether signed or not.
  const struct {
    std::vector<std::string> test;
    const char* unsignedRows;
    const char* signedRows;
  } cases[] = {
      {{"eq", "2"}, "A", "A"},         {{"eq", "0x2"}, "A", "A"},
      {{"ne", "2"}, "BCDEF", "BCDEF"}, {{"lt", "3"}, "AF", "ADEF"},
      {{"le", "3"}, "ABF", "ABDEF"},   {{"gt", "3"}, "CDE", "C"},
      {{"ge", "3"}, "BCDE", "BC"},     {{"changed"}, "ABDEF", "ABDEF"},
      {{"unchanged"}, "C", "C"},       {{"inc"}, "BDE", "B"},
      {{"dec"}, "AF", "ADEF"},         {{"inc-by", "1"}, "BE", "BE"},
      {{"dec-by", "1"}, "ADF", "ADF"}, {{"inc-by", "0"}, "C", "C"},
  };
  // Kept apart because an unsigned session refuses a negative VALUE. Row D now holds -1, so lt -1
  // keeps only E, and inc-by -1 keeps the same rows as dec-by 1.
  const struct {
    std::vector<std::string> test;
    const char* rows;
  } signedOnly[] = {
      {{"eq", "-1"}, "D"},
      {{"inc-by", "-1"}, "ADF"},
      {{"lt", "-1"}, "E"},
      {{"ge", "-1"}, "ABCDF"},
  };
  constexpr std::uint32_t kBase = 0x801F0100;
  for (const unsigned bits : {8u, 16u, 32u}) {
    for (const bool isSigned : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (isSigned ? " bits signed" : " bits"));
      const unsigned bytes = bits / 8;
      // Shifting a 32-bit one by 32 is undefined, so that size is given its mask directly. At 8
      // bits the mask is FF and the largest signed value 7F, which makes row E go from 7F to 80.
      const std::uint32_t ones = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
      const std::uint32_t signedMax = ones >> 1;
      const std::uint32_t rows[][2] = {
          {3, 2}, {2, 3}, {5, 5}, {0, ones}, {signedMax, signedMax + 1}, {1, 0}};
      Memory memory = randomMemory(bits);
      for (std::uint32_t row = 0; row < 6; ++row) {
        put(memory, kBase + row * bytes, rows[row][0], bytes);
      }
      Search search(memory);
      char length[8];
      // The length of --range is hex as well: six rows take 6, C or 18 bytes at the three sizes.
      // The range covers exactly the rows, so the random bytes around them cannot become
      // candidates.
      std::snprintf(length, sizeof length, "%X", 6 * bytes);
      std::vector<std::string> start = {"new",     "--size",    std::to_string(bits),
                                        "--range", hex8(kBase), length};
      if (isSigned) start.push_back("--signed");
      const CliRun started = search.run(start);
      ASSERT_EQ(started.exitStatus, 0) << started.err;
      ASSERT_EQ(numberAfter(started.err, "search new: "), 6) << started.err;
      // The session as new left it, with the old values. It has to be taken before any step,
      // because each next writes its own result into the file.
      const std::string fresh = search.sessionBytes();
      for (std::uint32_t row = 0; row < 6; ++row) {
        put(memory, kBase + row * bytes, rows[row][1], bytes);
      }
      search.setMemory(memory);

      // Puts the fresh session back, runs one step and compares the rows that are left. Without
      // that the second test would see only what the first had kept, with the new values as its
      // previous ones. An ASSERT that fails in here ends this check alone; the loop goes on with
      // the next test.
      const auto check = [&](const std::vector<std::string>& test, const std::string& expected) {
        std::string name;
        for (const std::string& word : test) name += word + " ";
        SCOPED_TRACE(name);
        writeFile(search.session(), fresh);
        std::vector<std::string> words = {"next"};
        words.insert(words.end(), test.begin(), test.end());
        const CliRun next = search.run(words);
        ASSERT_EQ(next.exitStatus, 0) << next.err;
        std::string kept;
        for (const std::string& address : search.addresses()) {
          // Turns an address back into its row letter: at 16 bits 801F0104 is 4 bytes past the
          // base, 4 / 2 = 2, so C. The addresses are expected in rising order, which is why the
          // table's strings are alphabetical.
          kept += static_cast<char>('A' + (std::stoul(address, nullptr, 16) - kBase) / bytes);
        }
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(numberAfter(next.err, "search next: "), static_cast<long long>(expected.size()));
      };
      for (const auto& c : cases) check(c.test, isSigned ? c.signedRows : c.unsignedRows);
      if (isSigned) {
        for (const auto& c : signedOnly) check(c.test, c.rows);
      }
    }
  }
}

TEST(CliSearch, ComparesWithTheFirstScanWhenAsked) {
  // Per address, the values at the three scans; 801F0000 climbs by one each time.
  constexpr std::uint32_t kBase = 0x801F0000;
  // The first three columns differ in each row between scan one and scan two, so the changed step
  // keeps all four addresses and the real comparisons start from a full set. Four 16-bit values
  // fill the range of 8 bytes exactly.
  const std::uint32_t values[][3] = {{10, 11, 12}, {10, 12, 12}, {10, 9, 11}, {10, 11, 10}};
  Memory memory(kMemoryImageSize, '\0');
  const auto scan = [&](int at) {
    for (std::uint32_t i = 0; i < 4; ++i) put(memory, kBase + 2 * i, values[i][at], 2);
  };
  scan(0);
  Search search(memory);
  ASSERT_EQ(search.run({"new", "--size", "16", "--range", hex8(kBase), "8"}).exitStatus, 0);
  scan(1);
  search.setMemory(memory);
  ASSERT_EQ(search.run({"next", "changed"}).exitStatus, 0);
  scan(2);
  search.setMemory(memory);
  // Taken before any of the cases runs and put back for each, since a step replaces the previous
  // values that the next case would compare with.
  const std::string afterFirstStep = search.sessionBytes();
  // The third scan holds 12, 12, 11, 10 against a first scan of 10 throughout and a previous one
  // of 11, 12, 9, 11. So inc-by 2 keeps the first two addresses against the first scan but only
  // 801F0004 (9 to 11) against the previous. Without --vs the previous scan counts, and the option
  // may stand before or after the test.
  const struct {
    std::vector<std::string> test;
    std::vector<std::string> kept;
  } cases[] = {
      {{"inc-by", "2", "--vs", "first"}, {"801F0000", "801F0002"}},
      {{"inc-by", "2", "--vs", "previous"}, {"801F0004"}},
      {{"inc-by", "1"}, {"801F0000"}},
      {{"inc", "--vs", "first"}, {"801F0000", "801F0002", "801F0004"}},
      {{"unchanged", "--vs", "first"}, {"801F0006"}},
      {{"--vs", "first", "unchanged"}, {"801F0006"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test.front() + " " + c.test.back());
    writeFile(search.session(), afterFirstStep);
    std::vector<std::string> words = {"next"};
    words.insert(words.end(), c.test.begin(), c.test.end());
    const CliRun next = search.run(words);
    ASSERT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(search.addresses(), c.kept);
  }
}

// Records the session's bytes and its list before each of three steps, then undoes the steps and
// expects each record back in reverse order. Comparing the whole file shows that the stored values
// return too, not just the count.
TEST(CliSearch, UndoPutsBackTheCandidatesAndTheValuesOfEachStep) {
  constexpr std::uint32_t kBase = 0x80100000;
  Memory memory = randomMemory(21);
  Search search(memory);
  ASSERT_EQ(search.run({"new", "--range", hex8(kBase), "4000"}).exitStatus, 0);
  std::mt19937 random(22);
  // Offsets into the image, not console addresses: 100000 to 103FFF is the searched range of 4000
  // hex bytes from 80100000. Every change therefore falls on a byte that the search started with.
  std::uniform_int_distribution<std::uint32_t> where(0x100000, 0x103FFF);
  std::vector<std::string> sessions;
  std::vector<std::vector<std::string>> lists;
  for (const char* test : {"changed", "changed", "inc"}) {
    for (int i = 0; i < 3000; ++i) memory[where(random)] = static_cast<char>(random());
    search.setMemory(memory);
    sessions.push_back(search.sessionBytes());
    lists.push_back(search.list());
    ASSERT_EQ(search.run({"next", test}).exitStatus, 0);
  }
  // Counts down 2, 1, 0: the test happens before the decrement takes effect in the body, so the
  // unsigned index does not wrap inside the loop.
  for (std::size_t step = sessions.size(); step-- > 0;) {
    SCOPED_TRACE("undoing step " + std::to_string(step + 1));
    const CliRun undo = search.run({"undo"});
    ASSERT_EQ(undo.exitStatus, 0) << undo.err;
    EXPECT_EQ(numberAfter(undo.err, "search undo: "), static_cast<long long>(lists[step].size()))
        << undo.err;
    // EXPECT_TRUE on the comparison, so that a failure does not print two whole session files of
    // binary data.
    EXPECT_TRUE(search.sessionBytes() == sessions[step]);
    EXPECT_EQ(search.list(), lists[step]);
  }
  const std::string atStart = search.sessionBytes();
  // Back at the first scan there is no step left: this counts as bad usage with exit status 64,
  // and the file stays byte for byte as it was.
  const CliRun nothing = search.run({"undo"});
  EXPECT_EQ(nothing.exitStatus, 64);
  EXPECT_NE(nothing.err.find("nothing to undo"), std::string::npos) << nothing.err;
  EXPECT_TRUE(search.sessionBytes() == atStart);
}

TEST(CliSearch, RangeStartingAndEndingInsideBlocksReadsExactlyTheRange) {
  // 801F00F3 + 0x20 at 16 bits: the values at 801F00F4 to 801F0110; at 32 bits from 801F00F4
  // to 801F010C. One command of the range's 0x20 bytes whatever the size.
  const struct {
    const char* size;
    long long candidates;
    const char* first;
    const char* last;
  } cases[] = {
      {"8", 32, "801F00F3", "801F0112"},
      {"16", 15, "801F00F4", "801F0110"},
      {"32", 7, "801F00F4", "801F010C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Search search(randomMemory(3));
    const CliRun started = search.run({"new", "--size", c.size, "--range", "801F00F3", "20"},
                                      {"--trace", search.file("trace")});
    ASSERT_EQ(started.exitStatus, 0) << started.err;
    EXPECT_EQ(numberAfter(started.err, "search new: "), c.candidates);
    std::vector<TraceAccess> accesses;
    ASSERT_TRUE(parseTrace(readFile(search.file("trace")), accesses));
    const std::string nibbles = offeredNibbles(accesses, 0x378);
    // The first check counts how often a command starts, the second that the start address and the
    // length follow it directly. The unaligned bounds go to the adapter as given, not rounded to
    // the value size or to a block.
    EXPECT_EQ(countOf(nibbles, "475401"), 1u);
    EXPECT_NE(nibbles.find("475401801F00F300000020"), std::string::npos);
    const std::vector<std::string> found = search.addresses();
    // An ASSERT, because front and back below need a list that is not empty.
    ASSERT_EQ(static_cast<long long>(found.size()), c.candidates);
    EXPECT_EQ(found.front(), c.first);
    EXPECT_EQ(found.back(), c.last);
  }
}

TEST(CliSearch, NextReadsOnlyTheBytesOfTheCandidates) {
  // 4 KiB searched in one command; after the first step four candidates stand, two of them 14
  // bytes apart (one command) and two far from the rest: three commands in one conversation.
  constexpr std::uint32_t kBase = 0x80080000;
  Memory memory(kMemoryImageSize, '\0');
  Search search(memory);
  const CliRun started =
      search.run({"new", "--range", hex8(kBase), "1000"}, {"--trace", search.file("trace")});
  ASSERT_EQ(started.exitStatus, 0) << started.err;
  // The trace has one line for each register access, so its line count is the cost of the run:
  // choosing the port, then one conversation with a single command of 4 KiB.
  EXPECT_EQ(countOf(readFile(search.file("trace")), "\n"),
            kPortSelectionAccesses + conversationAccesses({0x1000}));
  for (const std::uint32_t address : {kBase + 0x010, kBase + 0x5F0, kBase + 0x5FF, kBase + 0xF00}) {
    put(memory, address, 7, 1);
  }
  search.setMemory(memory);
  // This step still reads the whole 4 KiB, as every byte is a candidate. Only the following one
  // can show the narrowed reads, so only that one is traced; its count fits only if the trace file
  // starts anew and does not continue the one from new.
  ASSERT_EQ(search.run({"next", "changed"}).exitStatus, 0);
  const CliRun next = search.run({"next", "eq", "7"}, {"--trace", search.file("trace")});
  ASSERT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(numberAfter(next.err, "search next: "), 4);
  // The message counts the candidates' own bytes, 4, although the commands fetch 1 + 16 + 1 = 18:
  // the 14 bytes between 5F0 and 5FF are read but belong to no candidate.
  EXPECT_NE(next.err.find(", 4 bytes read"), std::string::npos) << next.err;
  EXPECT_EQ(countOf(readFile(search.file("trace")), "\n"),
            kPortSelectionAccesses + conversationAccesses({1, 16, 1}));
}

// Candidates one byte long: a gap of 19 bytes is read over, one of 20 is not (the two cost
// the same then, and the plan keeps two commands). Scattered candidates share a conversation,
// 196 one-byte commands at most (what one 4 KiB command costs).
TEST(CliSearch, NextCostsTheWiresFormulaForTheCandidatesStanding) {
  const auto scattered = [](std::uint32_t count, std::uint32_t apart) {
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t i = 0; i < count; ++i) offsets.push_back(i * apart);
    return offsets;
  };
  // 200 accesses for a command and 10 for each byte it reads. That is where the limits come from:
  // over a gap of 20, one command of 22 bytes costs 200 + 220 = 420, as much as two of 210; over a
  // gap of 19 it costs 410. And 196 * 210 = 41160 equals 200 + 4096 * 10.
  constexpr std::uint64_t kOneByteCommand = 200 + 10;
  const struct {
    const char* what;
    std::vector<std::uint32_t> offsets;  // from 80100000
    std::uint64_t accesses;
    std::uint64_t blocks;  // the blocks that hold them, for --whole-blocks
  } cases[] = {
      {"19 bytes between", {0, 20}, conversationAccesses({21}), 1},
      {"20 bytes between", {0, 21}, conversationAccesses({1, 1}), 1},
      {"5 scattered",
       {0, 0x1000, 0x2345, 0x8000, 0xFFFF},
       conversationAccesses({1, 1, 1, 1, 1}),
       5},
      {"50 scattered", scattered(50, 0x400), conversationAccesses({}) + 50 * kOneByteCommand, 50},
      {"500 scattered", scattered(500, 0x80), 3 * conversationAccesses({}) + 500 * kOneByteCommand,
       250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Memory memory(kMemoryImageSize, '\0');
    Search search(memory);
    ASSERT_EQ(search.run({"new", "--range", "80100000", "10000"}).exitStatus, 0);
    for (const std::uint32_t offset : c.offsets) put(memory, 0x80100000 + offset, 9, 1);
    search.setMemory(memory);
    // An untraced step over the whole range first, which leaves exactly the offsets of the case,
    // since the rest of the range is 0. The traced steps below repeat the same test, so they keep
    // every candidate and differ only in how they read.
    ASSERT_EQ(search.run({"next", "eq", "9"}).exitStatus, 0);
    const std::string before = search.sessionBytes();
    for (const bool wholeBlocks : {false, true}) {
      SCOPED_TRACE(wholeBlocks ? "--whole-blocks" : "spans");
      std::vector<std::string> options = {"--trace", search.file("trace")};
      if (wholeBlocks) options.push_back("--whole-blocks");
      const CliRun next = search.run({"next", "eq", "9"}, options);
      ASSERT_EQ(next.exitStatus, 0) << next.err;
      EXPECT_EQ(numberAfter(next.err, "search next: "), static_cast<long long>(c.offsets.size()));
      EXPECT_EQ(countOf(readFile(search.file("trace")), "\n"),
                kPortSelectionAccesses +
                    (wholeBlocks ? c.blocks * kBlockConversationAccesses : c.accesses));
      // Takes the traced step back so that the second way of reading starts from the same session
      // as the first.
      ASSERT_EQ(search.run({"undo"}).exitStatus, 0);
      EXPECT_TRUE(search.sessionBytes() == before);
    }
  }
}

TEST(CliSearch, ShowsTheReadPassOnATerminal) {
  // 80 KiB: twenty conversations of one 4 KiB command each.
  Search search;
  const CliRun run = runCliWithTerminalStderr({"--sim", search.ram(), "search", "new", "--range",
                                               "801E0000", "14000", "--session", search.session()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::size_t from = 0;
  // Looks for 0/20 to 20/20, each only after the place where the one before was found, so a count
  // that is missing or out of order fails. The carriage return at the start redraws the line in
  // place. The summary is searched for from the last of them on, so it has to come after the
  // progress.
  for (unsigned done = 0; done <= 20; ++done) {
    const std::string line = "\rzekucode-cli: read " + std::to_string(done) + "/20 blocks";
    const std::size_t at = run.err.find(line, from);
    ASSERT_NE(at, std::string::npos) << "no '" << line.substr(1) << "' in order:\n" << run.err;
    from = at + 1;
  }
  EXPECT_NE(run.err.find("search new: 81920 candidates", from), std::string::npos) << run.err;
}

TEST(CliSearch, FailedReadPassLeavesTheSessionAsItWas) {
  Memory memory = randomMemory(8);
  Search search(memory);
  ASSERT_EQ(search.run({"new", "--range", "801F0000", "800"}).exitStatus, 0);
  // Exactly one byte inside the range differs from the first scan. That makes the last step's
  // answer known: once the adapter works again, changed must leave 1.
  memory[0x1F0010] = static_cast<char>(memory[0x1F0010] + 1);
  search.setMemory(memory);
  const std::string before = search.sessionBytes();
  const struct {
    const char* fault;
    // Each kind of failure has its own exit status, so this also tells whether the run failed for
    // the reason the case is about.
    int status;
  } cases[] = {{"read-sum:10", 4}, {"silent", 1}, {"no-game", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const CliRun next = search.run({"next", "changed"}, {"--sim-fault", c.fault});
    EXPECT_EQ(next.exitStatus, c.status) << next.err;
    EXPECT_TRUE(search.sessionBytes() == before);
    for (const auto& entry : std::filesystem::directory_iterator(search.file("."))) {
      const std::string name = entry.path().filename().string();
      // Anything else whose name begins with "session" would be a helper file of an unfinished
      // save. The memory file in the same folder does not begin that way and passes.
      EXPECT_TRUE(name == "session" || name.rfind("session", 0) != 0) << name << " left behind";
    }
  }
  // The same step on a clean adapter goes through.
  const CliRun next = search.run({"next", "changed"});
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(numberAfter(next.err, "search next: "), 1);
}

// SIGINT can be caught and cleaned up after, SIGKILL cannot. The second case therefore holds only
// if the session file on disk is whole at every moment of the read pass, not if it is repaired at
// exit.
TEST(CliSearch, RunStoppedDuringItsReadPassLeavesTheSessionAsItWas) {
  // A step over 1024 blocks, stopped once its trace shows the pass well under way.
  for (const int stopSignal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(stopSignal == SIGINT ? "SIGINT" : "SIGKILL");
    Memory memory = randomMemory(11);
    Search search(memory);
    ASSERT_EQ(search.run({"new", "--range", "80000000", "40000"}).exitStatus, 0);
    memory[0x10] = static_cast<char>(memory[0x10] + 1);
    search.setMemory(memory);
    const std::string before = search.sessionBytes();
    const pid_t child = startCli({"--sim", search.ram(), "--trace", search.file("trace"), "search",
                                  "next", "changed", "--session", search.session()},
                                 search.file("out"), search.file("err"));
    const auto traced = [&] {
      // With an error code file_size does not throw while the child has yet to create the trace; a
      // missing file then simply means not yet.
      std::error_code missing;
      const auto size = std::filesystem::file_size(search.file("trace"), missing);
      return !missing && size > (1u << 20);
    };
    // EXPECT rather than ASSERT: even if the trace does not grow in time, the child still has to
    // be stopped and waited for below.
    EXPECT_TRUE(waitUntil(traced, std::chrono::seconds(60)));
    kill(child, stopSignal);
    const std::optional<int> status = waitForExit(child, std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_TRUE(search.sessionBytes() == before);
    // The same step then runs from the beginning and finds the one changed byte, so the stopped
    // run has left nothing behind that blocks or confuses the next one.
    EXPECT_EQ(numberAfter(search.run({"next", "changed"}).err, "search next: "), 1);
  }
}

TEST(CliSearch, RefusesASessionFileThatIsNotAWholeSessionOfThisVersion) {
  Search search(randomMemory(9));
  ASSERT_EQ(search.run({"new", "--range", "801F0000", "100"}).exitStatus, 0);
  const std::string good = search.sessionBytes();
  // Changes one bit of the byte at that position and leaves the length alone. The checksum is not
  // recomputed, so a flipped byte no longer agrees with it.
  const auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  // Three kinds of refusal are told apart. Byte 9 belongs to the version, and flipping it must be
  // reported as a version even though the checksum is not adjusted. A file that does not start
  // like a session, an empty one included, is "not a" session rather than a damaged one.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"a flipped byte in the values", flipped(good.size() / 2), "damaged"},
      {"a flipped byte in the checksum", flipped(good.size() - 1), "damaged"},
      {"cut short", good.substr(0, good.size() - 10), "damaged"},
      {"another version", flipped(9), "version"},
      {"a code file", "801F1234,0001\r\n", "not a"},
      {"empty", "", "not a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"next", "changed"}, {"list"}, {"undo"}}) {
      SCOPED_TRACE(words.front());
      // Written anew for each action, so that each one meets the bad file itself and not something
      // the action before may have made of it.
      writeFile(search.session(), c.bytes);
      const CliRun run = search.run(words);
      EXPECT_EQ(run.exitStatus, 65) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_TRUE(search.sessionBytes() == c.bytes) << "the refused file was changed";
    }
  }
  // A new search replaces a session of ours, damaged or not, but nothing else.
  writeFile(search.session(), flipped(good.size() / 2));
  EXPECT_EQ(search.run({"new", "--range", "801F0000", "100"}).exitStatus, 0);
  // The memory and the arguments are those of the first new, and the result has to match it byte
  // for byte. So the session's contents depend on nothing else, such as the time of the run.
  EXPECT_TRUE(search.sessionBytes() == good);
  writeFile(search.session(), "801F1234,0001\r\n");
  // The file is in the place of the session but holds codes. Status 65 and unchanged contents show
  // that new looks at what it is about to replace.
  const CliRun replaced = search.run({"new"});
  EXPECT_EQ(replaced.exitStatus, 65) << replaced.err;
  EXPECT_EQ(search.sessionBytes(), "801F1234,0001\r\n");
  // No session at all: an input that cannot be read.
  std::filesystem::remove(search.session());
  const CliRun missing = search.run({"list"});
  EXPECT_EQ(missing.exitStatus, 66) << missing.err;
  EXPECT_NE(missing.err.find("search new"), std::string::npos) << missing.err;
}

TEST(CliSearch, BadUsageLeavesTheSessionAsItWas) {
  Search search(randomMemory(10));
  ASSERT_EQ(search.run({"new", "--size", "8", "--range", "801F0000", "100"}).exitStatus, 0);
  const std::string before = search.sessionBytes();
  // The session is 8 bits unsigned, which decides several cases: 256 and 0x100 are one too many,
  // and -1 has no place. In the range cases memory ends at 801FFFFF, so a length of 2 from there
  // is one byte too long, and 7FFFFFFF lies just below its start.
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"next"}, "missing TEST"},
      {{"next", "bigger"}, "unknown TEST 'bigger'"},
      {{"next", "eq"}, "eq needs a VALUE"},
      {{"next", "inc-by"}, "inc-by needs a VALUE"},
      {{"next", "changed", "3"}, "changed takes no VALUE"},
      {{"next", "eq", "2", "3"}, "unexpected argument '3'"},
      {{"next", "eq", "256"}, "256"},
      {{"next", "eq", "-1"}, "-1"},
      {{"next", "eq", "0x100"}, "0x100"},
      {{"next", "eq", "2x"}, "2x"},
      {{"next", "eq", ""}, "''"},
      {{"next", "changed", "--vs", "last"}, "--vs"},
      {{"next", "eq", "2", "--vs", "first"}, "--vs"},
      {{"next", "changed", "--size", "16"}, "--size"},
      {{"list", "--limit", "ten"}, "ten"},
      {{"list", "--limit", "-1"}, "-1"},
      {{"list", "extra"}, "unexpected argument 'extra'"},
      {{"undo", "2"}, "unexpected argument '2'"},
      {{"new", "--size", "12"}, "12"},
      {{"new", "--range", "801F0000"}, "LENGTH"},
      {{"new", "--range", "801FFFFF", "2"}, "runs past the end"},
      {{"new", "--range", "7FFFFFFF", "1"}, "outside console memory"},
      {{"frob"}, "frob"},
      {{}, "search"},
      {{"new", "dec"}, "dec compares with an earlier scan"},
      {{"new", "eq"}, "eq needs a VALUE"},
      {{"new", "eq", "256"}, "VALUE '256' does not fit 8 bits"},
      {{"new", "eq", "-1"}, "negative"},
      {{"new", "eq", "3", "4"}, "unexpected argument '4'"},
      {{"new", "eq", "3", "--range", "801F0000"}, "LENGTH"},
      {{"next", "eq", "3", "--watch"}, "--watch"},
      {{"list", "--codes", "--watch"}, "exclude each other"},
  };
  for (const auto& c : cases) {
    std::string line;
    // Quoted, so that the case with an empty VALUE shows as '' in a failure message.
    for (const std::string& word : c.words) line += "'" + word + "' ";
    SCOPED_TRACE(line);
    const CliRun run = search.run(c.words);
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'zekucode-cli search --help'."), std::string::npos) << run.err;
    EXPECT_TRUE(search.sessionBytes() == before);
  }
  // The session file may not be the memory file.
  const CliRun onMemory =
      runCli({"--sim", search.ram(), "search", "new", "--session", search.ram()});
  EXPECT_EQ(onMemory.exitStatus, 64) << onMemory.err;
  EXPECT_EQ(search.memory(), randomMemory(10));
  // The range of a VALUE follows the session: 16 bits signed take -32768 but not 32768.
  ASSERT_EQ(
      search.run({"new", "--size", "16", "--signed", "--range", "801F0000", "100"}).exitStatus, 0);
  EXPECT_EQ(search.run({"next", "eq", "32768"}).exitStatus, 64);
  EXPECT_EQ(search.run({"next", "eq", "-32768"}).exitStatus, 0);
}

TEST(CliSearch, ListedCodesWriteTheListedValues) {
  // Three candidates at each size; the game then moves on, and the codes put the values back.
  const struct {
    const char* size;
    unsigned bytes;
    std::vector<std::uint32_t> values;
  } cases[] = {
      {"8", 1, {0x11, 0x22, 0x33}},
      {"16", 2, {0x1111, 0xA2B2, 0x3333}},
      {"32", 4, {0x11111111, 0x2222A2B2, 0xC3C3D3D3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    constexpr std::uint32_t kBase = 0x801F0200;
    Memory memory(kMemoryImageSize, '\0');
    Search search(memory);
    ASSERT_EQ(search.run({"new", "--size", c.size, "--range", hex8(kBase), "300"}).exitStatus, 0);
    // All three offsets are multiples of 4 and so valid at each size. The last, 2FC, is the final
    // 32-bit place in a range of 300 hex bytes. The rest is 0 and none of the planted values is,
    // so changed leaves just these three.
    const std::uint32_t at[] = {kBase + 0x10, kBase + 0x104, kBase + 0x2FC};
    for (std::size_t i = 0; i < 3; ++i) put(memory, at[i], c.values[i], c.bytes);
    search.setMemory(memory);
    ASSERT_EQ(search.run({"next", "changed"}).exitStatus, 0);

    const std::vector<std::string> lines = search.list();
    ASSERT_EQ(lines.size(), 3u);
    // The address; the first, previous and current value in decimal and hex.
    char value[32];
    // The width is two hex digits for each byte of the value: A2B2 at 16 bits must appear as
    // "41650 (0xA2B2)", and a zero as "0 (0x0000)".
    std::snprintf(value, sizeof value, "%u (0x%0*X)", static_cast<unsigned>(c.values[1]),
                  static_cast<int>(c.bytes * 2), static_cast<unsigned>(c.values[1]));
    const std::string zero = "0 (0x" + std::string(c.bytes * 2, '0') + ")";
    std::istringstream words(lines[1]);
    std::string address;
    std::string shown[3];
    // Reading by words skips the padding, so the check does not depend on the width of the
    // columns. Decimal and hex are two words and are joined again; the code at the end of the line
    // is left unread.
    words >> address;
    for (std::string& column : shown) {
      std::string decimal;
      std::string hex;
      words >> decimal >> hex;
      column = decimal + " " + hex;
    }
    EXPECT_EQ(address, hex8(at[1]));
    EXPECT_EQ(shown[0], zero);
    EXPECT_EQ(shown[1], zero);
    EXPECT_EQ(shown[2], value);

    const CliRun codes = search.run({"list", "--codes"});
    ASSERT_EQ(codes.exitStatus, 0) << codes.err;
    // A candidate of 32 bits takes two code lines, so three of them make six. The next check, as
    // many LF as CR LF, shows that no line ends in a bare LF.
    EXPECT_EQ(countOf(codes.out, "\r\n"), c.bytes == 4 ? 6u : 3u) << codes.out;
    EXPECT_EQ(countOf(codes.out, "\n"), countOf(codes.out, "\r\n"));
    writeFile(search.file("found.cod"), codes.out);
    // Wipes the listed values, so that finding them afterwards can only be the work of the codes.
    // At the smaller sizes just the low bytes of the pattern are stored.
    for (std::size_t i = 0; i < 3; ++i) put(memory, at[i], 0x5A5A5A5A, c.bytes);
    search.setMemory(memory);
    const CliRun set = runCli({"--sim", search.ram(), "set", search.file("found.cod")});
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    const Memory after = search.memory();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(get(after, at[i], c.bytes), c.values[i]);
  }
}

TEST(CliSearch, ListStopsAtTheLimitAndSaysHowManyMore) {
  Search search;
  ASSERT_EQ(search.run({"new", "--size", "32", "--range", "801F0000", "100"}).exitStatus, 0);
  // list and undo read nothing from the adapter: no trace, and no memory file made.
  std::filesystem::remove(search.ram());
  for (const char* action : {"list", "undo"}) {
    SCOPED_TRACE(action);
    const CliRun run = search.run({action}, {"--trace", search.file("trace")});
    EXPECT_FALSE(std::filesystem::exists(search.file("trace")));
    EXPECT_FALSE(std::filesystem::exists(search.ram()));
    EXPECT_EQ(run.exitStatus, std::string(action) == "list" ? 0 : 64) << run.err;
  }
  // 100 hex bytes at 32 bits are 64 candidates, exactly the default limit, so the plain list has
  // nothing more to announce. The limit counts candidates and not lines: with --codes and a limit
  // of 3 there are 6 lines and 64 - 3 = 61 left.
  const struct {
    std::vector<std::string> options;
    std::size_t lines;
    long long more;
  } cases[] = {
      {{}, 64, -1},
      {{"--limit", "10"}, 10, 54},
      {{"--limit", "64"}, 64, -1},
      {{"--limit", "0"}, 0, 64},
      {{"--codes", "--limit", "3"}, 6, 61},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"list"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const CliRun run = search.run(words);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(countOf(run.out, "\n"), c.lines);
    EXPECT_EQ(numberAfter(run.err, "search list: "), c.more) << run.err;
  }
}

// Two steps on one session at once: the second waits for the first to save, then steps from
// its result, so both land and undo takes back each. The memory file is held meanwhile, as
// another program's run would hold it, so that both are under way before either reads.
TEST(CliSearch, TwoStepsAtOnceBothLandOneAfterTheOther) {
  Search search(randomMemory(21));
  ASSERT_EQ(search.run({"new", "--range", "801F0000", "800"}).exitStatus, 0);
  const int memory = open(search.ram().c_str(), O_RDWR);
  ASSERT_GE(memory, 0);
  ASSERT_EQ(flock(memory, LOCK_EX), 0);
  std::vector<pid_t> steps;
  for (const char* name : {"1", "2"}) {
    steps.push_back(startCli(
        {"--sim", search.ram(), "search", "next", "unchanged", "--session", search.session()},
        search.file(std::string("out") + name), search.file(std::string("err") + name)));
  }
  // Time for both children to start and come to a stop: one at the memory file held here, the
  // other behind the first one's hold on the session.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The explicit unlock takes effect even if a child holds a copy of this descriptor. Closing
  // alone would not release the lock then, as it belongs to the open file and not to one
  // descriptor.
  flock(memory, LOCK_UN);
  close(memory);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::optional<int> status = waitForExit(steps[i], std::chrono::minutes(1));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << readFile(search.file("err" + std::to_string(i + 1)));
  }
  const CliRun first = search.run({"undo"});
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  // One more step left after the first undo is the proof that both were saved. Had the second
  // started from the session as it was before the first, one would have overwritten the other and
  // there would be nothing more to undo.
  EXPECT_NE(first.err.find("1 more step to undo"), std::string::npos) << first.err;
  const CliRun second = search.run({"undo"});
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_NE(second.err.find("0 more steps to undo"), std::string::npos) << second.err;
}

// A session held past the wait, as by a step that does not end, is given up with 75.
TEST(CliSearch, ASessionHeldPastTheWaitIsGivenUpWith75) {
  Search search;
  ASSERT_EQ(search.run({"new", "--range", "801F0000", "100"}).exitStatus, 0);
  const std::string before = search.sessionBytes();
  const int held = open(search.session().c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // The lock alone makes the session busy; its contents stay valid. The runs below must therefore
  // fail over the lock, not over a bad file.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  for (const char* action : {"next", "undo"}) {
    SCOPED_TRACE(action);
    std::vector<std::string> words = {action};
    if (std::string(action) == "next") words.push_back("changed");
    const auto asked = std::chrono::steady_clock::now();
    const CliRun run = search.run(words);
    // Only the lower bound is checked: the run has to wait for some seconds before it gives up, as
    // a short step by another process would have ended by then.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(4));
    EXPECT_EQ(run.exitStatus, 75) << run.err;
    EXPECT_NE(run.err.find("another process is using the session " + search.session()),
              std::string::npos)
        << run.err;
  }
  close(held);
  EXPECT_EQ(search.sessionBytes(), before);
}

// The lines of --trace for one run, counted as they come through a pipe: a full read is
// 23 million of them, far too many for a file.
long long traceLines(const Search& search, const std::vector<std::string>& words, CliRun& run) {
  const std::string trace = search.file("trace.pipe");
  // mkfifo fails if the name exists, and a walk calls this once for each step in the same folder.
  std::filesystem::remove(trace);
  if (mkfifo(trace.c_str(), 0600) != 0) return -1;
  long long lines = 0;
  // Opening a pipe to read waits until something opens it to write, and the writer waits for a
  // reader in turn. The reader therefore needs a thread of its own beside the run. Reading ends
  // when the last writer has closed the pipe.
  std::thread counter([&] {
    const int reader = open(trace.c_str(), O_RDONLY);
    char buffer[1 << 16];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) {
      for (ssize_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
    }
    close(reader);
  });
  run = search.run(words, {"--trace", trace});
  // A run that failed before it opened the trace leaves the counter waiting for a writer.
  const int unblock = open(trace.c_str(), O_WRONLY | O_NONBLOCK);
  if (unblock >= 0) close(unblock);
  counter.join();
  return lines;
}

TEST(CliSearch, FirstScanWithAKnownValueReachesItWithOneFullReadLess) {
  // The README's walk: 3 lives at 801F1234, a timer, a stage number that is 3 as well; then a
  // life is lost. Without a first test a full read finds nothing, dec a second one the two
  // values that fell; eq 3 on the first scan leaves the two threes.
  // All of memory: 512 conversations of one 4 KiB command.
  constexpr auto kFullRead =
      static_cast<long long>(kPortSelectionAccesses + conversationAccesses({4096}) * 512);
  // Fixes the figure that the walks are compared with; a change in the cost formula then shows
  // when this is compiled, not as a puzzling difference in the counts.
  static_assert(kFullRead == 21096450);
  // The timer at 801F0200 and the lives at 801F1234: two commands in one conversation.
  constexpr auto kTwoBytes =
      static_cast<long long>(kPortSelectionAccesses + conversationAccesses({1, 1}));
  const auto play = [](Search& search, std::uint8_t lives, std::uint8_t timer) {
    Memory memory(kMemoryImageSize, '\0');
    put(memory, 0x801F1234, lives, 1);
    put(memory, 0x801F0200, timer, 1);
    put(memory, 0x801F0300, 3, 1);
    // Once a life is lost another byte rises from 0 to 10 hex. It changes but does not fall, so
    // dec must leave it out and keep just the lives (3 to 2) and the timer (5 to 4).
    if (lives == 2) put(memory, 0x801F0100, 0x10, 1);
    search.setMemory(memory);
  };
  const struct {
    std::vector<std::vector<std::string>> steps;  // each with its life lost before it (past the
                                                  // first)
    std::vector<long long> candidates;
    std::vector<long long> lines;
    const char* listed;
  } walks[] = {
      {{{"new"}, {"next", "dec"}, {"next", "eq", "2"}},
       {2097152, 2, 1},
       {kFullRead, kFullRead, kTwoBytes},
       "801F1234    3 (0x03)    2 (0x02)    2 (0x02)  301F1234,0002"},
      {{{"new", "eq", "3"}, {"next", "eq", "2"}},
       {2, 1},
       {kFullRead, kTwoBytes},
       "801F1234    3 (0x03)    3 (0x03)    2 (0x02)  301F1234,0002"},
  };
  long long total[2] = {0, 0};
  for (std::size_t walk = 0; walk < 2; ++walk) {
    Search search;
    play(search, 3, 5);
    for (std::size_t step = 0; step < walks[walk].steps.size(); ++step) {
      const std::vector<std::string>& words = walks[walk].steps[step];
      SCOPED_TRACE(words.front() + (words.size() > 1 ? " " + words[1] : ""));
      // The life is lost once, before the second step. A third step reads the same memory again.
      if (step == 1) play(search, 2, 4);
      CliRun run;
      const long long lines = traceLines(search, words, run);
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(numberAfter(run.err, "search " + words.front() + ": "),
                walks[walk].candidates[step])
          << run.err;
      EXPECT_EQ(lines, walks[walk].lines[step]);
      total[walk] += lines;
    }
    EXPECT_EQ(search.list(), std::vector<std::string>{walks[walk].listed});
  }
  // Both walks end with the same two-byte step, so what is left of the difference is exactly one
  // pass over all of memory.
  EXPECT_EQ(total[0] - total[1], kFullRead);
}

TEST(CliSearch, StepThatLeavesNoCandidateSaysUndoTakesItBack) {
  Search search;
  // The memory is all zeros, so a first scan for values above 0 leaves nothing. The session has no
  // step to take back here, and the message names the test instead of offering undo.
  const CliRun none = search.run({"new", "--range", "801F0000", "100", "gt", "0"});
  ASSERT_EQ(none.exitStatus, 0) << none.err;
  EXPECT_NE(none.err.find("search new: 0 candidates: no value passes gt 0"), std::string::npos)
      << none.err;
  ASSERT_EQ(search.run({"new", "--range", "801F0000", "100"}).exitStatus, 0);
  const CliRun step = search.run({"next", "eq", "7"});
  ASSERT_EQ(step.exitStatus, 0) << step.err;
  EXPECT_NE(step.err.find("0 candidates left, 256 bytes read; 'search undo' takes the step back"),
            std::string::npos)
      << step.err;
  const CliRun undo = search.run({"undo"});
  EXPECT_EQ(numberAfter(undo.err, "search undo: "), 256) << undo.err;
  // All 256 candidates pass this one, so the hint must be missing: it belongs to steps that leave
  // nothing.
  const CliRun some = search.run({"next", "eq", "0"});
  EXPECT_EQ(some.err.find("undo"), std::string::npos) << some.err;
}

TEST(CliSearch, ListShowsSignedDecimalsUnderAHeaderOnATerminalAndWatchEntries) {
  Memory memory(kMemoryImageSize, '\0');
  put(memory, 0x801F0010, 1000, 2);
  // FFFE is -2 in a signed session, so it passes ne 0 as 1000 does, and two candidates stand. Only
  // 1000 then falls, to 981 (3D5), and the dec step leaves it alone in the list.
  put(memory, 0x801F0020, 0xFFFE, 2);
  Search search(memory);
  ASSERT_EQ(search.run({"new", "--size", "16", "--signed", "--range", "801F0000", "100", "ne", "0"})
                .exitStatus,
            0);
  put(memory, 0x801F0010, 981, 2);
  search.setMemory(memory);
  ASSERT_EQ(search.run({"next", "dec"}).exitStatus, 0);
  const std::vector<std::string> expected = {
      "801F0010    1000 (0x03E8)    1000 (0x03E8)     981 (0x03D5)  801F0010,03D5",
  };
  EXPECT_EQ(search.list(), expected);
  // On a terminal a header names the columns; the pseudo-terminal turns LF into CR LF.
  const CliRun shown =
      runCliOnTerminal({"search", "list", "--session", search.session()}, 1, {}, std::nullopt);
  EXPECT_EQ(shown.exitStatus, 0);
  EXPECT_EQ(shown.out, "ADDRESS             FIRST         PREVIOUS          CURRENT  CODES\r\n" +
                           expected[0] + "\r\n");
  const CliRun codes = runCliOnTerminal(
      {"search", "list", "--codes", "--session", search.session()}, 1, {}, std::nullopt);
  // The codes already end in CR LF, and the terminal puts another CR before the LF, so two CRs are
  // right. There is no header either, as the output has to remain a code file.
  EXPECT_EQ(codes.out, "801F0010,03D5\r\r\n");
  // --watch: entries of the session's size and signedness, to be added to a list.
  ASSERT_EQ(search.run({"undo"}).exitStatus, 0);
  EXPECT_EQ(search.list({"--watch"}), (std::vector<std::string>{"801F0010 16s", "801F0020 16s"}));
}

TEST(CliSearch, ListedCodesAndEntriesTakeAValueAndAName) {
  // Lives found at two addresses of a signed 16-bit search; the codes that hold them at -2 and
  // at 1000 under the cheat's name, and the same as frozen watch-list entries.
  constexpr std::uint32_t kAt[] = {0x801F0010, 0x801F0120};
  Memory memory(kMemoryImageSize, '\0');
  for (const std::uint32_t at : kAt) put(memory, at, 3, 2);
  Search search(memory);
  ASSERT_EQ(search.run({"new", "--size", "16", "--signed", "--range", "801F0000", "200", "eq", "3"})
                .exitStatus,
            0);
  // The value as typed and the 16 bits it has to become in memory: -2 is stored as FFFE, and 7FFF
  // is the largest that a signed 16-bit session accepts.
  const struct {
    const char* value;
    std::uint32_t stored;
  } values[] = {{"-2", 0xFFFE}, {"1000", 1000}, {"0x7FFF", 0x7FFF}};
  for (const auto& v : values) {
    SCOPED_TRACE(v.value);
    const CliRun codes = search.run(
        {"list", "--codes", "--value", v.value, "--name", "Lives \xE6\xAE\x8B\xE6\xA9\x9F"});
    ASSERT_EQ(codes.exitStatus, 0) << codes.err;
    const std::size_t firstEnd = codes.out.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos) << codes.out;
    EXPECT_EQ(cheatLabelOfLine(codes.out.substr(0, firstEnd)), "Lives \xE6\xAE\x8B\xE6\xA9\x9F")
        << codes.out;
    // One name line and one code for each of the two addresses. The name holds characters outside
    // ASCII as UTF-8 bytes, which have to come through the code file and the export unchanged.
    EXPECT_EQ(countOf(codes.out, "\r\n"), 3u) << codes.out;
    writeFile(search.file("lives.cod"), codes.out);
    // export takes the name line as the cheat's name.
    const CliRun exported =
        runCli({"export", search.file("lives.cod"), search.file("lives.cht"), "--to", "retroarch"});
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
    EXPECT_NE(readFile(search.file("lives.cht")).find("\"Lives \xE6\xAE\x8B\xE6\xA9\x9F\""),
              std::string::npos)
        << readFile(search.file("lives.cht"));
    const CliRun set = runCli({"--sim", search.ram(), "set", search.file("lives.cod")});
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    for (const std::uint32_t at : kAt) EXPECT_EQ(get(search.memory(), at, 2), v.stored);

    const CliRun entries = search.run({"list", "--watch", "--value", v.value, "--name", "Lives"});
    ASSERT_EQ(entries.exitStatus, 0) << entries.err;
    WatchListProblem problem;
    // Read back with the program's own reader rather than compared as text, so the entries are
    // shown to be usable in a watch list and not just to look right.
    const auto list = readWatchList(entries.out, problem);
    ASSERT_TRUE(list) << problem.message;
    ASSERT_EQ(list->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ((*list)[i].address, kAt[i]);
      EXPECT_EQ((*list)[i].name, "Lives");
      EXPECT_TRUE((*list)[i].type.isSigned);
      // The frozen value is kept as the stored bits, FFFE for -2, and the sign is in the entry's
      // type.
      EXPECT_EQ((*list)[i].frozenValue, v.stored);
    }
    // Puts the 3 back at both addresses, so the next value's set has to do its own writing and
    // cannot pass on what this one left.
    search.setMemory(memory);
  }
  // The value follows the session's size and signedness; --value and --name need a form.
  const struct {
    std::vector<std::string> words;
    const char* message;
  } refused[] = {
      {{"list", "--codes", "--value", "32768"}, "does not fit 16 signed bits"},
      {{"list", "--watch", "--value", "x"}, "not a number"},
      {{"list", "--value", "1"}, "go with --codes or --watch"},
      {{"list", "--name", "Lives"}, "go with --codes or --watch"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.message);
    const CliRun run = search.run(r.words);
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
}

}  // namespace
