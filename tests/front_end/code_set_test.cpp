// CODE SET end to end on the virtual console, the radio choice of the port, the status texts
// and the adapter check at start-up.
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "front_end/auto_run.h"
#include "tests/front_end/front_end_fixture.h"

namespace {

using CodeSetTest = FrontEndTest;

// 0x801F1234 word := 0x1234, 0x801F1233 byte := 0x12; one 256-byte block at 0x801F1200.
constexpr char kTwoCodes[] = "801F1234,1234 test1\r\n301F1233,0012 test2\r\n";

// An unknown fault name fails the calling test through EXPECT but does not stop it; the
// default-built fault is then returned.
SimFault fault(const char* name) {
  SimFault parsed;
  std::string error;
  EXPECT_TRUE(parseSimFault(name, parsed, error)) << error;
  return parsed;
}

// The console's memory array starts at console address 0x80000000, so 0x801F1200 is offset
// 0x1F1200. The address is not rounded down, so callers pass the start of a block.
void fillBlock(VirtualAdapter& console, std::uint32_t address, std::uint8_t value) {
  std::memset(console.memory() + (address - 0x80000000u), value, 256);
}

TEST_F(CodeSetTest, CodeSetChangesConsoleMemoryAndShowsNothing) {
  // 0xEE occurs in neither code, so a byte that still holds it was not changed by them.
  fillBlock(adapter, 0x801F1200, 0xEE);
  host.openDialog("");
  host.typeInto(kIdCodeField, kTwoCodes);
  ASSERT_TRUE(host.click(kIdCodeSet));

  // The word is stored low byte first: 0x34 at ...1234 and 0x12 at ...1235. The second code sets
  // the single byte just below.
  EXPECT_EQ(consoleByte(0x801F1234), 0x34);
  EXPECT_EQ(consoleByte(0x801F1235), 0x12);
  EXPECT_EQ(consoleByte(0x801F1233), 0x12);
  EXPECT_EQ(consoleByte(0x801F1232), 0xEE);  // the rest of the block went back as it was read
  EXPECT_EQ(consoleByte(0x801F1236), 0xEE);
  // Both codes fall into the block at 0x801F1200, so one read and one write serve them both.
  EXPECT_EQ(adapter.completedBlockReads(), 1u);
  EXPECT_EQ(adapter.completedBlockWrites(), 1u);
  EXPECT_EQ(adapter.protocolErrors(), 0u);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(std::string(appState.codeText), kTwoCodes);
}

TEST_F(CodeSetTest, EmptyCodeFieldSelectsThePortAndTransfersNothing) {
  host.openDialog("");
  // Cleared after opening, so the 0x378 below can only come from the click.
  appState.selectedPort = 0;
  // Counted after opening, because the adapter check at start-up already sends an exit command of
  // its own.
  const std::uint32_t exitsBefore = adapter.exitCommands();
  host.click(kIdCodeSet);
  EXPECT_EQ(appState.selectedPort, 0x378);
  // No conversation at all: no block command and no exit command.
  EXPECT_EQ(adapter.exitCommands(), exitsBefore);
  EXPECT_EQ(adapter.completedBlockReads() + adapter.completedBlockWrites(), 0u);
  EXPECT_TRUE(host.boxes.empty());
}

// The two code texts touch different blocks. If the first block stayed marked, the second click
// would read both and the total would be three.
TEST_F(CodeSetTest, DirtyBlocksOfAnEarlierCodeSetAreForgotten) {
  fillBlock(adapter, 0x80001000, 0x55);
  host.openDialog("");
  host.typeInto(kIdCodeField, "80001000,1234\r\n");
  host.click(kIdCodeSet);
  host.typeInto(kIdCodeField, kTwoCodes);
  host.click(kIdCodeSet);
  EXPECT_EQ(adapter.completedBlockReads(), 2u);  // one block each time, not two the second
  // 0x80001000 lies 0x1000 bytes into memory, and 0x1000 / 256 gives block 0x10.
  EXPECT_EQ(appState.dirtyBlockMap[0x10], 0);
}

// adapterAt is where the console listens and portBase is what CODE SET must arrive at. Where the
// two differ, nothing answers.
struct RadioRow {
  const char* name;
  int radio;  // 0: none checked
  std::string typedPort;
  std::uint16_t adapterAt;
  std::uint32_t portBase;
  std::string portFieldAfter;
  std::string box;  // empty: success, console changed
};

// The fixed choices win over the typed text and rewrite the field. ETC reads the text as
// hexadecimal, with or without 0x, and leaves it as typed; text without a usable number gives port
// 0.
TEST_F(CodeSetTest, RadioButtonsChooseThePortInTheirOrder) {
  const std::vector<RadioRow> rows = {
      {"378h with other text", kIdRadio378, "xyz", 0x378, 0x378, "378", ""},
      {"278h with other text", kIdRadio278, "3BC", 0x278, 0x278, "278", ""},
      {"none checked", 0, "3BC", 0x378, 0x378, "378", ""},
      {"ETC with EC00", kIdRadioEtc, "EC00", 0xEC00, 0xEC00, "EC00", ""},
      {"ETC with 0x3bc", kIdRadioEtc, "0x3bc", 0x3BC, 0x3BC, "0x3bc", ""},
      {"ETC with empty text", kIdRadioEtc, "", 0x378, 0, "", "ERR NO RESPONSE"},
      {"ETC with no digits", kIdRadioEtc, "lpt1", 0x378, 0, "lpt1", "ERR NO RESPONSE"},
  };
  for (const RadioRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A new host clears appState, so no row sees the port of the row before. Its destructor also
    // unregisters the dialog services, so the fixture's host cannot open a dialog after the loop.
    HeadlessHost rowHost;
    VirtualAdapter console(row.adapterAt);
    usePortDevice(&console);
    rowHost.openDialog("");
    // The check on opening may have shown a box of its own where the console is not at 378h. Only
    // the boxes of CODE SET count here.
    rowHost.boxes.clear();
    if (row.radio != 0) {
      rowHost.click(row.radio);
    } else {
      // A click can only check a radio button, so the state with none checked is set directly,
      // without a command message.
      rowHost.setCheck(rowHost.window(), kIdRadio378, kUnchecked);
    }
    rowHost.typeInto(kIdPortField, row.typedPort);
    rowHost.typeInto(kIdCodeField, kTwoCodes);
    rowHost.click(kIdCodeSet);

    EXPECT_EQ(appState.portBase, row.portBase);
    EXPECT_EQ(rowHost.text(kIdPortField), row.portFieldAfter);
    if (row.box.empty()) {
      EXPECT_TRUE(rowHost.boxes.empty());
      EXPECT_EQ(console.memory()[0x1F1234], 0x34);
    } else {
      ASSERT_EQ(rowHost.boxes.size(), 1u);
      EXPECT_EQ(rowHost.boxes[0].text, row.box);
      // The row's console starts with zeroed memory, so 0x00 here means that no code arrived.
      EXPECT_EQ(console.memory()[0x1F1234], 0x00);
      EXPECT_EQ(console.completedBlockReads(), 0u);
    }
  }
  // The consoles of the rows are gone by now, so the port goes back to the fixture's adapter.
  usePortDevice(&adapter);
}

TEST_F(CodeSetTest, FailedReadPassShowsOnceAndNeitherAppliesNorWrites) {
  fillBlock(adapter, 0x801F1200, 0xAA);
  host.openDialog("");
  // Set after opening, so that the start-up check passes and the only box comes from CODE SET.
  adapter.setFault(fault("read-sum"));
  host.typeInto(kIdCodeField, kTwoCodes);
  host.click(kIdCodeSet);

  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "READ DATA SUM ERR");
  EXPECT_EQ(adapter.completedBlockWrites(), 0u);
  EXPECT_EQ(consoleByte(0x801F1234), 0xAA);
  // The codes never ran on the image either.
  EXPECT_NE(appState.memoryImage[0x1F1234], 0x34);
  // The host zeroed the image at the start, so these values could only appear if the codes had
  // been applied to it.
  EXPECT_NE(appState.memoryImage[0x1F1233], 0x12);
}

// Another program in a run on the same memory file: CODE SET waits for it a bounded time, and
// an adapter still held then is one that does not answer. Once the other run is over, the
// next CODE SET goes through and finds the other program's change in the file.
TEST_F(CodeSetTest, CodeSetWaitsForAnotherProgramsRunOnTheMemoryFile) {
  const std::string file = (scratch() / "ram").string();
  // The file is filled completely, so the comparison further down notices a write at any offset.
  writeBytes(file, std::string(kMemoryImageSize, '\xEE'));
  std::string error;
  ASSERT_TRUE(adapter.attachMemoryFile(file.c_str(), error)) << error;
  VirtualAdapter other(0x378);
  ASSERT_TRUE(other.attachMemoryFile(file.c_str(), error)) << error;
  host.openDialog("");
  ASSERT_TRUE(host.boxes.empty());
  // The second adapter plays the other program. It holds the file from here until endExclusiveUse,
  // across the whole first click.
  ASSERT_TRUE(other.beginExclusiveUse(0x378, 0));
  host.typeInto(kIdCodeField, kTwoCodes);
  const auto pressed = std::chrono::steady_clock::now();
  host.click(kIdCodeSet);
  // Only the lower bound is checked, since a loaded machine may take longer. The steady clock is
  // not moved by changes of the system time.
  EXPECT_GE(std::chrono::steady_clock::now() - pressed,
            std::chrono::milliseconds(kExclusiveUseWaitMilliseconds));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "ERR NO RESPONSE");
  EXPECT_EQ(adapter.completedBlockReads(), 0u);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole memory images.
  EXPECT_TRUE(readBytes(file) == std::string(kMemoryImageSize, '\xEE'));

  {
    // Opening with both in and out keeps the contents, where out alone would empty the file. The
    // inner scope closes the stream, so the byte is in the file before the next click.
    std::fstream changed(file, std::ios::binary | std::ios::in | std::ios::out);
    // 0x1F1240 is in the same block as the codes, so CODE SET writes this byte back too. A copy
    // read before the change would undo it.
    changed.seekp(0x1F1240);
    changed.put('\x77');
  }
  other.endExclusiveUse();
  host.boxes.clear();
  // The code field still holds the codes from the first try, so a second click is enough.
  host.click(kIdCodeSet);
  EXPECT_TRUE(host.boxes.empty());
  const std::string after = readBytes(file);
  EXPECT_EQ(after[0x1F1234], '\x34');
  EXPECT_EQ(after[0x1F1233], '\x12');
  EXPECT_EQ(after[0x1F1240], '\x77') << "the other program's change was undone";
}

// Codes with a null text must stay silent; these include success and negative values outside -1 to
// -5.
struct StatusRow {
  StatusCode code;
  const char* text;  // nullptr: nothing shown
};

TEST_F(CodeSetTest, ReportStatusShowsTheStatusTableTextsOnly) {
  const std::vector<StatusRow> rows = {
      {-1, "ERR NO RESPONSE"},
      {-2, "EXIT MODE ERR "},
      {-3, "NOT GAME RUN"},
      {-4, "READ DATA SUM ERR"},
      {-5, "WRITE DATA SUM ERR"},
      {0, nullptr},
      {1, nullptr},
      {-6, nullptr},
      {-10, nullptr},
  };
  host.openDialog("");
  for (const StatusRow& row : rows) {
    SCOPED_TRACE(row.code);
    host.boxes.clear();
    // Called directly, without a transfer, so codes that no simulated fault produces can be tried
    // as well.
    reportStatus(row.code);
    if (row.text == nullptr) {
      EXPECT_TRUE(host.boxes.empty());
      continue;
    }
    ASSERT_EQ(host.boxes.size(), 1u);
    // The comparison is exact, including the space at the end of "EXIT MODE ERR ".
    EXPECT_EQ(host.boxes[0].text, row.text);
    EXPECT_EQ(host.boxes[0].owner, nullptr);
    EXPECT_EQ(host.boxes[0].caption, "ZEKUCODE");
    EXPECT_EQ(host.boxes[0].type, kBoxOk);
  }
}

struct FaultRow {
  const char* fault;
  std::string box;
};

// CODE SET has a read pass and a write pass, and a failure in either must end in a single box.
// write-sum gets through the read pass first, read-sum does not.
TEST_F(CodeSetTest, LinkFailuresDuringCodeSetReachTheUserOnce) {
  const std::vector<FaultRow> rows = {
      {"silent", "ERR NO RESPONSE"},
      {"no-game", "NOT GAME RUN"},
      {"read-sum", "READ DATA SUM ERR"},
      {"write-sum", "WRITE DATA SUM ERR"},
  };
  for (const FaultRow& row : rows) {
    SCOPED_TRACE(row.fault);
    HeadlessHost rowHost;
    VirtualAdapter console(0x378);
    usePortDevice(&console);
    rowHost.openDialog("");
    // Set after opening, otherwise silent and no-game would already show up in the start-up check.
    console.setFault(fault(row.fault));
    rowHost.boxes.clear();
    rowHost.typeInto(kIdCodeField, kTwoCodes);
    rowHost.click(kIdCodeSet);
    ASSERT_EQ(rowHost.boxes.size(), 1u);
    EXPECT_EQ(rowHost.boxes[0].text, row.box);
    EXPECT_EQ(rowHost.boxes[0].owner, nullptr);
  }
  usePortDevice(&adapter);
}

// exitCommands is the number the console has counted once the dialog is open; it tells how far the
// check got before it stopped.
struct StartUpRow {
  const char* fault;
  std::string box;  // empty: nothing shown
  std::uint32_t exitCommands;
};

TEST_F(CodeSetTest, AdapterCheckAtStartUp) {
  const std::vector<StartUpRow> rows = {
      {"none", "", 1},
      {"silent", "ERR NO RESPONSE", 0},
      {"no-game", "NOT GAME RUN", 1},
      {"bad-preamble", "EXIT MODE ERR ", 0},
      {"status-ff", "EXIT MODE ERR ", 0},
  };
  for (const StartUpRow& row : rows) {
    SCOPED_TRACE(row.fault);
    HeadlessHost rowHost;
    VirtualAdapter console(0x378);
    // Here the fault is set before opening, because the check that runs while the dialog opens is
    // what is tested.
    console.setFault(fault(row.fault));
    usePortDevice(&console);
    rowHost.openDialog("");

    EXPECT_EQ(console.exitCommands(), row.exitCommands);
    if (row.box.empty()) {
      EXPECT_TRUE(rowHost.boxes.empty());
    } else {
      ASSERT_EQ(rowHost.boxes.size(), 1u);
      EXPECT_EQ(rowHost.boxes[0].text, row.box);
      EXPECT_EQ(rowHost.boxes[0].owner, nullptr);
      // Shown within WM_INITDIALOG, after the fields were set up.
      EXPECT_EQ(rowHost.calls.back(), "messageBox none " + row.box);
    }
    // The dialog opens in any case.
    EXPECT_FALSE(rowHost.ended());
    // A failed check must not disturb the initial field values.
    EXPECT_EQ(rowHost.text(kIdPortField), "378");
    EXPECT_EQ(rowHost.text(kIdSecondsField), "0");
  }
  usePortDevice(&adapter);
}

TEST_F(CodeSetTest, PortTypedUnderEtcCountsAtTheNextCodeSetWithoutANewCheck) {
  VirtualAdapter second(0x3BC);
  host.openDialog("378");  // ETC with "378"
  ASSERT_EQ(host.check(kIdRadioEtc), kChecked);
  // The device is exchanged after the start-up check, so every access the second adapter counts
  // comes from the steps below.
  usePortDevice(&second);
  host.typeInto(kIdPortField, "3BC");
  // Typing a port must not touch the hardware; the new value is used only when CODE SET is
  // pressed.
  EXPECT_EQ(second.portAccesses(), 0u);
  host.typeInto(kIdCodeField, kTwoCodes);
  host.click(kIdCodeSet);
  EXPECT_EQ(second.memory()[0x1F1234], 0x34);
  // Each conversation ends with one exit command, so a further adapter check would make this
  // three.
  EXPECT_EQ(second.exitCommands(), 2u);  // the read and the write conversation, no check
  usePortDevice(&adapter);
}

}  // namespace
