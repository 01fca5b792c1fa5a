// The byte-exact CODE SET on the virtual adapter: the same memory as the whole-block CODE SET
// over generated code lists, on the wire exactly the reads of the bytes looked at and the
// writes of the bytes written, verify of those bytes, and a dry run that writes nothing.
#include "console_access/exact_code_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "code_list/code_interpreter.h"
#include "code_list/exact_code_run.h"
#include "common/app_state.h"
#include "console_access/code_set_run.h"
#include "console_access/console_session.h"
#include "console_access/span_access.h"
#include "tests/code_list/code_list_generator.h"
#include "tests/wire_cost.h"

namespace {

constexpr std::uint64_t kPortSelection = kPortSelectionAccesses;

struct VirtualConsole {
  VirtualConsole() {
    auto device = std::make_unique<VirtualAdapter>(0x378);
    adapter = device.get();
    session.openOn(std::move(device), "378");
  }
  // The run's outcome; `accesses` gets the register accesses it made.
  ConsoleOutcome held(const std::function<ConsoleOutcome(HeldRun&)>& body) {
    const std::uint64_t before = adapter->portAccesses();
    const ConsoleOutcome outcome = session.runHeld(quietConsoleEvents(), body);
    accesses = adapter->portAccesses() - before;
    return outcome;
  }
  ConsoleSession session;
  VirtualAdapter* adapter = nullptr;
  std::uint64_t accesses = 0;
};

SpanSet spansOfOffsets(const std::vector<std::uint32_t>& offsets) {
  SpanSet spans;
  for (const std::uint32_t offset : offsets) spans.add({offset, 1});
  return spans;
}

SpanSet spansOfWrites(const std::vector<ExactWrite>& writes) {
  SpanSet spans;
  for (const ExactWrite& write : writes) spans.add({write.address - kConsoleMemoryBase, 1});
  return spans;
}

// The console after each CODE SET of a generated list, one console memory for both: the
// byte-exact run leaves what the whole-block run leaves, and its wire cost is that of reading
// the looked-at bytes and writing (and verifying) the written ones, not an access more.
// Plain and verified writes take turns.
TEST(ExactCodeSet, LeavesTheConsoleAsCodeSetDoesAndMovesOnlyItsBytes) {
  constexpr std::uint32_t kLists = 300;
  VirtualConsole console;
  std::vector<std::uint8_t> before(kMemoryImageSize);
  std::vector<std::uint8_t> codeSet(kMemoryImageSize);
  for (std::uint32_t seed = 1; seed <= kLists; ++seed) {
    CodeListGenerator generator(seed);
    std::memset(before.data(), 0, before.size());
    generator.fillMemory(before.data());
    const std::string text = generator.codeText(before.data());
    SCOPED_TRACE("list " + std::to_string(seed) + ":\n" + codeListing(text));
    const bool verified = seed % 2 == 0;
    // Now and then through whole blocks, the escape for an adapter that answers other
    // lengths badly: the same memory, by reading the blocks' other bytes first.
    const bool wholeBlocks = seed % 5 == 0;
    const CodeSetWrite write = verified ? CodeSetWrite::Verified : CodeSetWrite::Plain;

    std::memcpy(console.adapter->memory(), before.data(), before.size());
    planCodeSet(text.c_str());
    ASSERT_TRUE(console.held([&](HeldRun& run) { return runPlannedCodeSet(run, {}, write); }).ok());
    std::memcpy(codeSet.data(), console.adapter->memory(), codeSet.size());

    std::memcpy(console.adapter->memory(), before.data(), before.size());
    planCodeSet(text.c_str());
    console.session.setWholeBlocks(wholeBlocks);
    ExactCodeSetResult result;
    ASSERT_TRUE(console
                    .held([&](HeldRun& run) {
                      return runExactCodeSet(run, codeTableRecords(), write, result);
                    })
                    .ok());
    console.session.setWholeBlocks(false);
    const std::uint8_t* exact = console.adapter->memory();
    std::size_t differs = 0;
    while (differs < kMemoryImageSize && exact[differs] == codeSet[differs]) ++differs;
    EXPECT_EQ(differs, kMemoryImageSize)
        << std::hex << "byte 0x" << differs << " is 0x" << +exact[differs] << ", CODE SET leaves 0x"
        << +codeSet[differs];

    const std::vector<std::uint32_t> looked = bytesCodesRead(codeTableRecords());
    EXPECT_EQ(result.bytesRead, looked.size());
    // A verified write reads its commands back in the conversation that wrote them.
    const TransferPlan writePlan = planWrite(spansOfWrites(result.writes));
    const std::uint64_t readBack =
        verified ? writePlan.accesses() - conversationAccesses({}) * writePlan.conversations.size()
                 : 0;
    const std::uint64_t expected = kPortSelection + planRead(spansOfOffsets(looked)).accesses() +
                                   writePlan.accesses() + readBack;
    if (!wholeBlocks) {
      EXPECT_EQ(console.accesses, expected);
    }
  }
}

SimFault fault(const char* name) {
  SimFault parsed;
  std::string error;
  EXPECT_TRUE(parseSimFault(name, parsed, error)) << error;
  return parsed;
}

// A byte write the adapter acknowledges but does not keep is caught by the verify and named.
TEST(ExactCodeSet, VerifyNamesTheFirstWrittenByteThatDidNotTake) {
  VirtualConsole console;
  console.adapter->setFault(fault("write-drop:2"));
  planCodeSet("301F1234,0011\r\n301F1300,0077\r\n");
  ExactCodeSetResult result;
  const ConsoleOutcome outcome = console.held([&](HeldRun& run) {
    return runExactCodeSet(run, codeTableRecords(), CodeSetWrite::Verified, result);
  });
  ASSERT_EQ(outcome.result, ConsoleResult::VerifyMismatch);
  EXPECT_EQ(outcome.mismatchAddress, 0x801F1300u);
  EXPECT_EQ(outcome.wrote, 0x77);
  EXPECT_EQ(outcome.readBack, 0x00);
}

// The dry run reads what the codes look at, tells each byte it would write, as read where it
// read it, and writes nothing.
TEST(ExactCodeSet, DryRunTellsTheWritesAndWritesNothing) {
  VirtualConsole console;
  std::uint8_t* memory = console.adapter->memory();
  memory[0x1F1300] = 0x05;
  memory[0x1F1301] = 0x80;
  const std::vector<std::uint8_t> before(memory, memory + kMemoryImageSize);
  // Test a byte, OR into one that holds the bit and one that does not, write a word.
  planCodeSet("E01F1300,0005\r\n321F1301,0080\r\n321F1300,0010\r\n801F1236,ABCD\r\n");
  ExactCodeSetResult result;
  ASSERT_TRUE(
      console
          .held([&](HeldRun& run) { return dryRunExactCodeSet(run, codeTableRecords(), result); })
          .ok());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory)) << "a dry run wrote";
  EXPECT_EQ(result.bytesRead, 2u);
  const std::vector<ExactWrite> expected = {
      {0x801F1236, 0xCD, false, 0}, {0x801F1237, 0xAB, false, 0}, {0x801F1300, 0x15, true, 0x05}};
  ASSERT_EQ(result.writes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(result.writes[i].address, expected[i].address);
    EXPECT_EQ(result.writes[i].value, expected[i].value);
    EXPECT_EQ(result.writes[i].wasRead, expected[i].wasRead);
    EXPECT_EQ(result.writes[i].asRead, expected[i].asRead);
  }
  EXPECT_EQ(console.accesses, kPortSelection + planRead({{0x1F1300, 2}}).accesses());
}

}  // namespace
