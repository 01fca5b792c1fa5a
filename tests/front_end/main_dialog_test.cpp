// The program's entry, the field set-up and its command-line table, and the message routing.
#include "front_end/main_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/front_end/front_end_fixture.h"

namespace {

using MainDialogTest = FrontEndTest;

// Takes calls.size() noted before an action as its mark and returns a copy of what was logged
// after it. The mark must not exceed the present size.
std::vector<std::string> callsSince(const HeadlessHost& host, std::size_t from) {
  return {host.calls.begin() + static_cast<std::ptrdiff_t>(from), host.calls.end()};
}

TEST_F(MainDialogTest, EntryKeepsTheCommandLineWholeShowsDialog1AndReturnsZero) {
  const char* commandLine = "2 more words";
  bool sessionRan = false;
  const int result = host.runProgram(commandLine, [&] {
    sessionRan = true;
    EXPECT_EQ(appState.commandLine, commandLine);
    EXPECT_EQ(host.dialogTemplateShown, "DIALOG1");
    EXPECT_TRUE(host.pressEscape());
  });
  // The checks inside the session count only if it ran; without this flag a dialog that never
  // entered its loop would skip them silently.
  EXPECT_TRUE(sessionRan);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(host.ended());
  EXPECT_EQ(host.endResult(), 0);
  EXPECT_EQ(host.calls.front(), "dialogBox DIALOG1");
}

TEST_F(MainDialogTest, EntryReturnsZeroWhateverTheDialogReturned) {
  // A dialog ended with another result, and one that never ended (the host then returns -1).
  EXPECT_EQ(host.runProgram("", [&] { host.endDialog(host.window(), 7); }), 0);
  EXPECT_EQ(host.endResult(), 7);
  // The fixture's host has already ended its dialog, so the case of a dialog that never ends needs
  // a host of its own.
  HeadlessHost neverEnded;
  EXPECT_EQ(neverEnded.runProgram("", nullptr), 0);
  EXPECT_FALSE(neverEnded.ended());
}

TEST_F(MainDialogTest, FieldSetUpRunsInItsOrder) {
  // The host starts with appState zeroed, so the buffer needs content here, or the check that
  // set-up empties it would pass without any clearing.
  std::strcpy(appState.fileText, "left over");
  host.openDialog("");
  // The port field is written before it is read back, since PortBase is taken from the field's
  // text. A line that ends in a blank records an empty text. The limit of 256 is 255 characters
  // and the NUL.
  const std::vector<std::string> expected = {
      "dialogBox DIALOG1",    "giveIo",          "setItemText 1000 ", "setItemInt 1008 0 signed",
      "setItemText 1001 378", "setCheck 1049 1", "setItemText 1009 ", "getItemText 1001 256",
  };
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(appState.fileText[0], '\0');
  EXPECT_EQ(host.giveIoSteps, 1u);
  EXPECT_EQ(host.text(kIdCodeField), "");
  EXPECT_EQ(host.text(kIdFileNameField), "");
  EXPECT_EQ(host.text(kIdSecondsField), "0");
  EXPECT_EQ(host.check(kIdAutoRun), kUnchecked);
  // The adapter at 0x378 answered the check: nothing to show, one exit command sent.
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(adapter.exitCommands(), 1u);
  EXPECT_EQ(host.wrongHandleCalls, 0u);
}

// portField is the text shown, radio the one button that must be checked, and portBase the value
// of that text read as hexadecimal.
struct CommandLineRow {
  std::string commandLine;
  std::string portField;
  int radio;
  std::uint32_t portBase;
};

TEST_F(MainDialogTest, CommandLineChoosesThePortTextAndRadio) {
  const std::string longText = std::string(254, ' ') + "3BC and more";  // 266 characters
  // The leading hexadecimal number decides: 0 and 1 give "378", 2 gives "278", and another value
  // keeps the whole argument as the port text under the ETC radio. So "2 more words" counts as 2
  // and "G12" as 0, while "378" is the value 0x378 and selects ETC although the port is the same.
  const std::vector<CommandLineRow> rows = {
      {"", "378", kIdRadio378, 0x378},
      {"0", "378", kIdRadio378, 0x378},
      {"1", "378", kIdRadio378, 0x378},
      {"2", "278", kIdRadio278, 0x278},
      {"2 more words", "278", kIdRadio278, 0x278},
      {"0x2", "278", kIdRadio278, 0x278},
      {"378", "378", kIdRadioEtc, 0x378},
      {"3BC", "3BC", kIdRadioEtc, 0x3BC},
      {"abc", "abc", kIdRadioEtc, 0xABC},
      {"G12", "378", kIdRadio378, 0x378},
      // Beyond 32 bits the value is 0xFFFFFFFF, not the low bits (which would choose "278").
      {"100000002", "100000002", kIdRadioEtc, 0xFFFFFFFF},
      // The field shows it all; PortBase comes from its first 255 characters: the blanks and
      // the "3" alone, while the command-line value itself was 0x3BC.
      {longText, longText, kIdRadioEtc, 0x3},
  };
  for (const CommandLineRow& row : rows) {
    SCOPED_TRACE("command line \"" + row.commandLine + "\"");
    // A new host zeroes appState, so no port text or base carries over from the row before.
    HeadlessHost rowHost;
    rowHost.openDialog(row.commandLine.c_str());
    EXPECT_EQ(rowHost.text(kIdPortField), row.portField);
    for (int radio : {kIdRadio378, kIdRadio278, kIdRadioEtc}) {
      EXPECT_EQ(rowHost.check(radio), radio == row.radio ? kChecked : kUnchecked) << radio;
    }
    EXPECT_EQ(rowHost.check(kIdAutoRun), kUnchecked);
    EXPECT_EQ(appState.portBase, row.portBase);
    // portText holds at most 255 characters, so the cut matters only for the 266-character row;
    // substr leaves the shorter texts whole.
    EXPECT_EQ(std::string(appState.portText), row.portField.substr(0, 255));
  }
}

TEST(OpenOption, SplitsALeadingOpenFileOffTheWindowsCommandLine) {
  // The name ends at a blank, or at the closing quote when quoted, and the blanks before the rest
  // are dropped. When the option does not lead, the file is empty and the command line comes back
  // unchanged.
  const struct {
    const char* commandLine;
    const char* file;
    const char* rest;
  } rows[] = {
      {"", "", ""},
      {"378", "", "378"},
      {"--open codes.cod", "codes.cod", ""},
      {"--open codes.cod 278", "codes.cod", "278"},
      {"  --open\tcodes.cod   3BC x", "codes.cod", "3BC x"},
      {"--open \"C:\\My Codes\\a b.cod\" 2", "C:\\My Codes\\a b.cod", "2"},
      {"--open \"unterminated name", "unterminated name", ""},
      {"--open", "", ""},
      {"--open   ", "", ""},
      // Not the option: another word that starts with it, or the option further on.
      {"--opener 378", "", "--opener 378"},
      {"378 --open codes.cod", "", "378 --open codes.cod"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.commandLine);
    char file[64];
    // Filled with a character other than NUL, so an empty name passes only if the function
    // terminates the buffer itself.
    std::memset(file, 'x', sizeof file);
    EXPECT_STREQ(splitOpenOption(row.commandLine, file, sizeof file), row.rest);
    EXPECT_STREQ(file, row.file);
  }
  // Five bytes hold four characters and the NUL. The cut-off part of the name must still be
  // skipped, or "efgh 2" would come back as the port argument.
  char small[5];
  EXPECT_STREQ(splitOpenOption("--open abcdefgh 2", small, sizeof small), "2");
  EXPECT_STREQ(small, "abcd") << "cut to the buffer";
}

TEST_F(MainDialogTest, OpenAtStartLoadsTheFileAsFileReadDoesAndKeepsThePortArgument) {
  const std::filesystem::path codes = scratch() / "start.cod";
  writeBytes(codes, "801F1234,1234 test1\r\n");
  host.openDialog("378", codes.c_str());
  EXPECT_EQ(host.text(kIdCodeField), "801F1234,1234 test1\r\n");
  EXPECT_EQ(host.text(kIdFileNameField), codes.string());
  // The argument "378" is the value 0x378, not one of the short choices 0 to 2, so it selects ETC
  // even though the 378 radio names the same port.
  EXPECT_EQ(host.check(kIdRadioEtc), kChecked);
  EXPECT_EQ(host.text(kIdPortField), "378");
  EXPECT_TRUE(host.boxes.empty());
  // FILE WRITE's chooser then starts from the opened file, as after a FILE READ.
  host.chooserScript.push_back(ChooserReply{false, "", nullptr});
  // The scripted reply cancels the chooser, so only the request it received is looked at.
  ASSERT_TRUE(host.click(kIdFileWrite));
  ASSERT_EQ(host.choosers.size(), 1u);
  EXPECT_EQ(host.choosers[0].presetFile, codes.string());

  // A file that cannot be read: FILE READ's box, an empty code field, the window as usual.
  HeadlessHost missingHost;
  const std::string missing = (scratch() / "missing.cod").string();
  missingHost.openDialog("", missing.c_str());
  ASSERT_EQ(missingHost.boxes.size(), 1u);
  EXPECT_EQ(missingHost.boxes[0].text, "FILE NOT OPEN");
  EXPECT_EQ(missingHost.text(kIdCodeField), "");
  // The name field shows the path although the open failed, so it does not prove that a file was
  // loaded.
  EXPECT_EQ(missingHost.text(kIdFileNameField), missing);
  EXPECT_EQ(missingHost.check(kIdRadio378), kChecked);
}

// firstCall is compared as a prefix of the first logged call, so a row may leave out the end of a
// long text such as the help box's.
struct RouteRow {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::string firstCall;  // empty: the message starts nothing
};

// A command's wParam has the control id in its low 16 bits and the notification code above it.
// BN_CLICKED is 0, so a click's wParam equals the id. With code 5, id 1024 arrives as 0x50400, and
// a procedure that looked at the low half alone would open HELP.
TEST_F(MainDialogTest, RoutingComparesTheWholeWParam) {
  constexpr std::uintptr_t kClicked = 0;
  constexpr std::uintptr_t kEditChange = 0x0300u << 16;
  constexpr std::uintptr_t kEditSetFocus = 0x0100u << 16;
  // CODE SET and timer 1110 begin with the same read of the code field. FILE READ's chooser flags
  // are 4100, which is 4096 (the file must exist) plus 4; FILE WRITE passes 4 alone, so it can
  // name a new file.
  const std::vector<RouteRow> rows = {
      {kMsgCommand, kClicked | 1, "getItemText 1000 102400"},
      {kMsgTimer, 1110, "getItemText 1000 102400"},
      {kMsgCommand, kClicked | 3, "chooseFile 4100"},
      {kMsgCommand, kClicked | 4, "setItemText 1000 "},
      {kMsgCommand, kClicked | 5, "chooseFile 4"},
      {kMsgCommand, kClicked | 1024, "messageBox none ZEKUCODE VER 1.30 for PS-ZEKU VER3.2 "},
      {kMsgCommand, kClicked | 1031, "getCheck 1031"},
      {kMsgCommand, kClicked | 2, "endDialog 0"},
      // Notifications other than BN_CLICKED, other controls and other messages: nothing.
      {kMsgCommand, kEditChange | 1000, ""},
      {kMsgCommand, kEditSetFocus | 1001, ""},
      {kMsgCommand, (std::uintptr_t{1} << 16) | 1, ""},
      {kMsgCommand, (std::uintptr_t{1} << 16) | 2, ""},
      {kMsgCommand, (std::uintptr_t{5} << 16) | 1024, ""},
      {kMsgCommand, kClicked | kIdRadio378, ""},
      {kMsgCommand, kClicked | kIdRadio278, ""},
      {kMsgCommand, kClicked | kIdRadioEtc, ""},
      {kMsgCommand, kClicked | 1110, ""},
      {kMsgTimer, 1111, ""},
      {kMsgTimer, 1, ""},
      {0x0200, 1, ""},  // WM_MOUSEMOVE
  };
  for (const RouteRow& row : rows) {
    SCOPED_TRACE("message " + std::to_string(row.message) + " wParam " +
                 std::to_string(row.wParam));
    // Rows such as IDCANCEL end their dialog, so each row gets its own host.
    HeadlessHost rowHost;
    rowHost.openDialog("");
    // Noted after openDialog, because the field set-up logs calls of its own.
    const std::size_t before = rowHost.calls.size();
    EXPECT_EQ(mainDialogProc(rowHost.window(), row.message, row.wParam, 0), 0);
    const std::vector<std::string> after = callsSince(rowHost, before);
    if (row.firstCall.empty()) {
      // The streamed front() is evaluated only when the check fails, that is when the list has an
      // entry.
      EXPECT_TRUE(after.empty()) << after.front();
    } else {
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front().substr(0, row.firstCall.size()), row.firstCall);
    }
  }
}

TEST_F(MainDialogTest, RadioClicksAndEditsStartNothingUntilCodeSet) {
  host.openDialog("");
  const std::size_t before = host.calls.size();
  // The host itself moves the check mark and changes the text, as Windows does for the user, so
  // neither appears in the call log.
  ASSERT_TRUE(host.click(kIdRadio278));
  ASSERT_TRUE(host.typeInto(kIdCodeField, "801F1234,1234\r\n"));
  ASSERT_TRUE(host.typeInto(kIdPortField, "3BC"));
  EXPECT_TRUE(callsSince(host, before).empty());
  EXPECT_EQ(host.check(kIdRadio278), kChecked);
  EXPECT_EQ(host.check(kIdRadio378), kUnchecked);
  EXPECT_EQ(host.text(kIdPortField), "3BC");

  // CODE SET takes the port from the checked radio: 278 replaces the typed "3BC" in the field, and
  // PortBase follows it.
  ASSERT_TRUE(host.click(kIdCodeSet));
  EXPECT_EQ(host.text(kIdPortField), "278");
  EXPECT_EQ(appState.portBase, 0x278u);
}

TEST_F(MainDialogTest, EscapeEndsTheDialogWhileAutoRunIsArmed) {
  const int result = host.runProgram("", [&] {
    host.typeInto(kIdSecondsField, "5");
    host.click(kIdAutoRun);
    // A failed ASSERT leaves only this lambda, so the checks after runProgram still run.
    ASSERT_TRUE(host.timerRunning());
    // Five seconds make a period of 5000 ms, and a tick due exactly at the end of the advance is
    // delivered, hence one tick.
    host.advance(5000);
    EXPECT_EQ(host.tickTimes.size(), 1u);
    host.pressEscape();
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(host.ended());
  EXPECT_FALSE(host.timerRunning());
  // A timer still running would tick twelve more times in 60000 ms, so an unchanged count shows
  // that none was left behind.
  host.advance(60000);
  EXPECT_EQ(host.tickTimes.size(), 1u);
}

}  // namespace
