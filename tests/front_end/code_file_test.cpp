// FILE READ, FILE WRITE and CODE CLEAR on real files in a scratch folder.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front_end/code_file_commands.h"
#include "tests/front_end/front_end_fixture.h"

namespace {

namespace fs = std::filesystem;

// 42 bytes without a NUL, so strlen gives the full length. Both addresses lie in block 0x1F12, so
// one CODE SET of this text writes one block.
constexpr char kCodes[] = "801F1234,1234 test1\r\n301F1233,0012 test2\r\n";

// Fixture for the file commands: each test starts with an open dialog and an empty call log,
// queues the answers to the chooser and the boxes, then clicks the button and compares fields,
// boxes, calls and files.
class CodeFileTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    host.openDialog("");
    // Drops the calls made by opening the dialog, so that a test can compare the whole log with
    // its command's calls.
    host.calls.clear();
  }

  // One FILE READ or FILE WRITE with the chooser answered by `path`.
  void command(int id, const fs::path& path, std::vector<BoxReply> replies = {}) {
    // The click runs the whole command, chooser and boxes included, so every answer has to be
    // queued before it.
    host.chooserScript.push_back(ChooserReply{true, path.string(), nullptr});
    for (BoxReply& reply : replies) host.boxScript.push_back(std::move(reply));
    ASSERT_TRUE(host.click(id));
  }

  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const RecordedBox& box : host.boxes) texts.push_back(box.text);
    return texts;
  }

  // Compares all boxes since the last clear, so a test that loops over rows must empty
  // `host.boxes` for each one. The file boxes belong to the dialog window, unlike the status box
  // of CODE SET, which has no owner.
  void expectFileBoxes(const std::vector<std::string>& texts) {
    EXPECT_EQ(boxTexts(), texts);
    for (const RecordedBox& box : host.boxes) {
      EXPECT_EQ(box.owner, host.window());
      EXPECT_EQ(box.caption, "ZEKUCODE");
    }
  }
};

TEST_F(CodeFileTest, ChooserGetsTheOpenDialogSettingsAndTheLastPath) {
  const fs::path file = scratch() / "a.cod";
  writeBytes(file, kCodes);
  command(kIdFileRead, file);
  // The file exists, so the write asks first; No ends the command after its chooser has been
  // recorded.
  command(kIdFileWrite, file, {BoxReply{kAnswerNo, nullptr}});

  // The length is given because the text has NULs inside. It counts the two at the end, which
  // close the last pattern and the list.
  const std::string filter(
      "CODE file {*.cod}\0*.cod\0TXT file {*.txt}\0*.txt\0ALL file {*.*}\0*.*\0\0", 67);
  ASSERT_EQ(host.choosers.size(), 2u);
  // Read, then write: the read's flags have 0x1000 in addition. The call logs below show the same
  // values in decimal, 4100 and 4.
  const std::uint32_t flags[] = {0x1004, 0x4};
  for (std::size_t i = 0; i < 2; ++i) {
    const RecordedChooser& seen = host.choosers[i];
    EXPECT_EQ(seen.structSize, 76u);
    EXPECT_EQ(seen.owner, host.window());
    EXPECT_EQ(seen.filter, filter);
    EXPECT_EQ(seen.filterIndex, 0u);
    EXPECT_TRUE(seen.fileIsAppFileName);
    EXPECT_EQ(seen.maxFile, 260u);
    EXPECT_EQ(seen.title, "Select cod or txt file");
    EXPECT_EQ(seen.defaultExtension, "cod or txt");
    EXPECT_EQ(seen.flags, flags[i]);
  }
  EXPECT_EQ(host.choosers[0].presetFile, "");
  // The path chosen for the read is offered again when the write opens its chooser.
  EXPECT_EQ(host.choosers[1].presetFile, file.string());
}

TEST_F(CodeFileTest, CancelledChooserChangesNothing) {
  host.typeInto(kIdCodeField, kCodes);
  for (int id : {kIdFileRead, kIdFileWrite}) {
    host.calls.clear();
    host.chooserScript.push_back(ChooserReply{false, "", nullptr});
    host.click(id);
    // The one call is the chooser itself; after a cancel no field is touched and no file is
    // opened.
    EXPECT_EQ(host.calls.size(), 1u) << host.calls.back();
  }
  EXPECT_EQ(host.text(kIdCodeField), kCodes);
  EXPECT_EQ(host.text(kIdFileNameField), "");
  EXPECT_TRUE(host.boxes.empty());
}

// `content` is a std::string so that the NUL row can hold all five of its bytes; `field` is the
// text expected in the code field afterwards.
struct ReadRow {
  const char* name;
  std::string content;
  std::string field;
};

TEST_F(CodeFileTest, FileReadPutsTheFileIntoTheCodeField) {
  // 50 bytes more than the read takes. The repeating alphabet would show a part that is shifted or
  // missing, which a single repeated letter would not.
  std::string big(102450, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + i % 26);
  const std::vector<ReadRow> rows = {
      {"codes with CR LF", kCodes, kCodes},
      {"Shift-JIS bytes unchanged", "#80\x83\x52\x81\x5b\x83\x68\r\n",
       "#80\x83\x52\x81\x5b\x83\x68\r\n"},
      {"over 102,400 bytes", big, big.substr(0, 102400)},
      {"empty", "", ""},
      {"with a NUL", std::string("AB\0CD", 5), "AB"},
  };
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path file = scratch() / "read.cod";
    writeBytes(file, row.content);
    // Put back for each row, so that the empty file shows that the old text is replaced and not
    // just left alone.
    host.typeInto(kIdCodeField, "unsaved codes");
    command(kIdFileRead, file);
    EXPECT_EQ(host.text(kIdCodeField), row.field);
    EXPECT_EQ(host.text(kIdFileNameField), file.string());
    EXPECT_TRUE(host.boxes.empty());
  }
}

TEST_F(CodeFileTest, FileReadCallsInTheirOrder) {
  const fs::path file = scratch() / "order.cod";
  writeBytes(file, "30000000,0001");
  command(kIdFileRead, file);
  // The name goes into field 1009 and is read back from there before the file is opened. The code
  // field, 1000, is filled before the file is closed.
  const std::vector<std::string> expected = {
      "chooseFile 4100",
      "invalidate",
      "setItemText 1009 " + file.string(),
      "getItemText 1009 102400",
      "createFile read openExisting readOnly ok",
      "seekToStart",
      "readFile 102400",
      "setItemText 1000 30000000,0001",
      "closeFile",
  };
  EXPECT_EQ(host.calls, expected);
}

// A path that exists but that open() refuses for everyone, root included.
fs::path makeSocketFile(const fs::path& path) {
  // bind() creates the file at the path, and the file stays after the descriptor is closed.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed structure supplies the closing NUL. The path has to fit in `sun_path`, or the
  // socket would be bound under a shortened name.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  return path;
}

TEST_F(CodeFileTest, FileReadThatFailsKeepsTheCodeField) {
  const std::vector<std::pair<const char*, fs::path>> rows = {
      {"open fails (a socket)", makeSocketFile(scratch() / "s.cod")},
      // Opens on Linux, then the read itself fails (EISDIR).
      {"read fails (a folder)", scratch() / "folder.cod"},
  };
  // The rows above hold only the path, so it is enough that the folder exists before the loop.
  fs::create_directory(scratch() / "folder.cod");
  for (const auto& [name, path] : rows) {
    SCOPED_TRACE(name);
    host.boxes.clear();
    host.typeInto(kIdCodeField, "unsaved codes");
    command(kIdFileRead, path);
    expectFileBoxes({"FILE NOT OPEN"});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].type, kBoxOk);
    EXPECT_EQ(host.text(kIdCodeField), "unsaved codes");
    // The name field changes even though the read fails, since it is set before the file is
    // opened.
    EXPECT_EQ(host.text(kIdFileNameField), path.string());
  }
}

TEST_F(CodeFileTest, FileWriteToANewNameAsksNothingAndWritesExactlyTheField) {
  const fs::path file = scratch() / "new.cod";
  host.typeInto(kIdCodeField, kCodes);
  // Cleared after the typing, so that the log starts with the chooser.
  host.calls.clear();
  command(kIdFileWrite, file);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(readBytes(file), kCodes);
  EXPECT_EQ(host.text(kIdFileNameField), file.string());
  // The codes are fetched from the field before any file is touched. Opening for reading is the
  // probe for an existing file: it fails here, so no question follows and the file is created. The
  // failed probe's handle is still passed to the close, hence "closeFile invalid".
  const std::vector<std::string> expected = {
      "chooseFile 4",
      "invalidate",
      "setItemText 1009 " + file.string(),
      "getItemText 1000 102400",
      "getItemText 1009 102400",
      "createFile read openExisting readOnly failed",
      "closeFile invalid",
      "createFile write createAlways normal ok",
      "writeFile " + std::to_string(std::strlen(kCodes)),
      "closeFile",
  };
  EXPECT_EQ(host.calls, expected);
}

// One answer to the overwrite question, the text in the code field, and what the file must hold
// afterwards.
struct OverwriteRow {
  std::int32_t answer;
  std::string fieldText;
  std::string fileAfter;
};

TEST_F(CodeFileTest, FileWriteToAnExistingFileAsksFirst) {
  const std::vector<OverwriteRow> rows = {
      {kAnswerYes, kCodes, kCodes},
      {kAnswerNo, kCodes, "old content, longer than the new"},
      {kAnswerYes, "", ""},  // an empty field makes a file of 0 bytes
  };
  for (const OverwriteRow& row : rows) {
    SCOPED_TRACE(row.answer == kAnswerYes ? "Yes" : "No");
    const fs::path file = scratch() / "old.cod";
    // Written anew for each row, because a Yes replaces it. In the last row its 32 bytes must
    // shrink to none, which shows that the old content is cut off.
    writeBytes(file, "old content, longer than the new");
    host.boxes.clear();
    host.typeInto(kIdCodeField, row.fieldText);
    command(kIdFileWrite, file, {BoxReply{row.answer, nullptr}});
    expectFileBoxes({"FILE OVERWRITE YES/NO?"});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].type, kBoxYesNo);
    EXPECT_EQ(readBytes(file), row.fileAfter);
    // The chosen name stays in the field even when the answer is No.
    EXPECT_EQ(host.text(kIdFileNameField), file.string());
  }
  // Every question found its scripted answer, so none of the rows rests on a default reply.
  EXPECT_EQ(host.unscriptedQuestions, 0u);
}

TEST_F(CodeFileTest, FileWriteWithAnEmptyFieldCreatesAnEmptyFile) {
  const fs::path file = scratch() / "empty.cod";
  command(kIdFileWrite, file);
  EXPECT_TRUE(host.boxes.empty());
  // Has to hold before the next line, since file_size throws for a path that does not exist.
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(CodeFileTest, FileWriteToAReadOnlyFileAsksThenCannotCreate) {
  const fs::path file = scratch() / "locked.cod";
  writeBytes(file, "keep me");
  // Reading stays allowed, so the probe finds the file and the question is asked; it is the create
  // that is refused.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  host.typeInto(kIdCodeField, kCodes);
  command(kIdFileWrite, file, {BoxReply{kAnswerYes, nullptr}});
  expectFileBoxes({"FILE OVERWRITE YES/NO?", "FILE NOT OPEN \n NO WRITE"});
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].type, kBoxOk);
  EXPECT_EQ(readBytes(file), "keep me");
}

TEST_F(CodeFileTest, FileWriteToAnImmutableFileAsksThenCannotCreate) {
  // The kernel refuses this one even to root; a read-only bit alone does not stop root.
  const fs::path file = scratch() / "immutable.cod";
  writeBytes(file, "keep me");
  const std::string lock = "chattr +i '" + file.string() + "' 2>/dev/null";
  // chattr needs the right to set the flag and a file system that knows it; where either is
  // lacking the test is skipped.
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "chattr +i is not allowed here";
  host.typeInto(kIdCodeField, kCodes);
  command(kIdFileWrite, file, {BoxReply{kAnswerYes, nullptr}});
  // Taken off before the checks, whatever their outcome, because an immutable file cannot be
  // deleted from the scratch folder.
  EXPECT_EQ(std::system(("chattr -i '" + file.string() + "'").c_str()), 0)
      << "the file stays immutable";
  expectFileBoxes({"FILE OVERWRITE YES/NO?", "FILE NOT OPEN \n NO WRITE"});
  EXPECT_EQ(readBytes(file), "keep me");
}

TEST_F(CodeFileTest, FileWriteWhereNothingCanBeOpenedAsksNothing) {
  // Linux has no share mode 0, so a file held open elsewhere stays writable; a path below a
  // regular file fails the probe and the create alike, which is that case's path through
  // the command.
  const fs::path blocker = scratch() / "plain";
  writeBytes(blocker, "x");
  host.typeInto(kIdCodeField, kCodes);
  // The failed probe looks like a new name, so there is no question, and the failed create then
  // gives the only box.
  command(kIdFileWrite, blocker / "codes.cod");
  expectFileBoxes({"FILE NOT OPEN \n NO WRITE"});
  EXPECT_EQ(readBytes(blocker), "x");
}

TEST_F(CodeFileTest, FailedWriteIsReported) {
  host.typeInto(kIdCodeField, kCodes);
  // This Linux device opens normally but fails every write for lack of space. It exists, so the
  // overwrite question comes first.
  command(kIdFileWrite, "/dev/full", {BoxReply{kAnswerYes, nullptr}});
  expectFileBoxes({"FILE OVERWRITE YES/NO?", "FILE WRITE ERR"});
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].type, kBoxOk);
}

TEST_F(CodeFileTest, ShortWriteIsReported) {
  const fs::path file = scratch() / "short.cod";
  host.typeInto(kIdCodeField, kCodes);
  // A file-size limit of 10 bytes cuts the write short, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
  // afterwards.
  small.rlim_cur = 10;
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return to the command with an error or a short count.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  command(kIdFileWrite, file);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  // Checked after the limit is restored, since it holds for the whole process and would cut other
  // files the test run writes.
  expectFileBoxes({"FILE WRITE ERR"});
  EXPECT_EQ(readBytes(file), std::string(kCodes, 10));
}

TEST_F(CodeFileTest, WriteThatReportsSuccessForFewerBytesIsReported) {
  const fs::path file = scratch() / "partial.cod";
  host.typeInto(kIdCodeField, kCodes);
  // The write succeeds as a call but takes 5 of the 42 bytes, so only comparing the count with the
  // length can reveal it.
  host.writeFileAcceptsAtMost = 5;
  command(kIdFileWrite, file);
  expectFileBoxes({"FILE WRITE ERR"});
  EXPECT_EQ(readBytes(file), std::string(kCodes, 5));
}

TEST_F(CodeFileTest, WriteThenReadGivesBackTheSameText) {
  // The longest text that survives the trip: the field is read into 102400 bytes, one of which is
  // the closing NUL.
  std::string longest(102399, '\0');
  for (std::size_t i = 0; i < longest.size(); ++i) {
    // Lines of 13 digits and CR LF. 102399 is 15 * 6826 + 9, so the text ends in the middle of a
    // line, without a line end.
    longest[i] = i % 15 == 13 ? '\r' : i % 15 == 14 ? '\n' : static_cast<char>('0' + i % 10);
  }
  for (const std::string& text : {std::string(kCodes), longest}) {
    SCOPED_TRACE(text.size());
    const fs::path file = scratch() / "trip.cod";
    // Without this the second text would meet the first one's file, and the overwrite question
    // would break the check for no boxes.
    fs::remove(file);
    host.typeInto(kIdCodeField, text);
    command(kIdFileWrite, file);
    // Empties the field, so the text compared below can only have come from the file.
    host.click(kIdCodeClear);
    command(kIdFileRead, file);
    EXPECT_EQ(host.text(kIdCodeField), text);
  }
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CodeFileTest, FullFieldFromAFileIsSavedAsItsFirst102399Characters) {
  const std::string full(102400, '7');
  const fs::path source = scratch() / "full.cod";
  const fs::path copy = scratch() / "copy.cod";
  writeBytes(source, full);
  command(kIdFileRead, source);
  // The read can fill the field with all 102400 characters; it is the write, fetching them with
  // room for a NUL, that loses the last one.
  ASSERT_EQ(host.text(kIdCodeField).size(), 102400u);
  command(kIdFileWrite, copy);
  EXPECT_EQ(readBytes(copy), full.substr(0, 102399));
}

// A Windows file chooser appends at most three characters of the default extension, so "cod or
// txt" adds ".cod".
TEST_F(CodeFileTest, ANameWithoutExtensionGetsCodInBothCommands) {
  const std::string typed = (scratch() / "typed").string();
  host.typeInto(kIdCodeField, kCodes);
  host.chooserScript.push_back(ChooserReply{true, typed, nullptr, true});
  host.click(kIdFileWrite);
  EXPECT_EQ(readBytes(typed + ".cod"), kCodes);
  EXPECT_EQ(host.text(kIdFileNameField), typed + ".cod");
  host.click(kIdCodeClear);
  // The same bare name again: the read has to arrive at the file the write made, not at "typed"
  // itself.
  host.chooserScript.push_back(ChooserReply{true, typed, nullptr, true});
  host.click(kIdFileRead);
  EXPECT_EQ(host.text(kIdCodeField), kCodes);
}

TEST_F(CodeFileTest, CodeClearEmptiesTheFieldAndKeepsTheFileName) {
  const fs::path file = scratch() / "kept.cod";
  writeBytes(file, kCodes);
  command(kIdFileRead, file);
  // Fills the buffer so that the check over its full size can tell a complete clearing from a NUL
  // in the first byte alone.
  std::memset(appState.fileText, 'x', kFileTextSize);
  host.calls.clear();
  host.click(kIdCodeClear);
  EXPECT_EQ(host.text(kIdCodeField), "");
  EXPECT_EQ(host.text(kIdFileNameField), file.string());
  EXPECT_EQ(std::string(appState.fileName), file.string());
  // A single call: the name field is not set again, it is simply left as it is.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"setItemText 1000 "}));
  EXPECT_EQ(std::string(appState.fileText, kFileTextSize), std::string(kFileTextSize, '\0'));
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CodeFileTest, TickDuringTheOverwriteQuestionRunsCodeSetAndTheSaveKeepsItsText) {
  const fs::path file = scratch() / "busy.cod";
  writeBytes(file, "old");
  host.typeInto(kIdCodeField, kCodes);
  host.typeInto(kIdSecondsField, "1");
  host.click(kIdAutoRun);
  bool disabledWhileOpen = false;
  // The action runs while the question is open. The dialog is disabled then, but its timer keeps
  // going, unlike during a status box, so advancing by one period brings a tick.
  command(kIdFileWrite, file, {BoxReply{kAnswerYes, [&] {
                                          disabledWhileOpen = !host.enabled();
                                          host.advance(1000);
                                        }}});
  EXPECT_TRUE(disabledWhileOpen);
  ASSERT_EQ(host.tickTimes.size(), 1u);
  // Both codes share a block, so the single tick makes one block write; 0x34 below is the low byte
  // of 1234, stored first.
  EXPECT_EQ(adapter.completedBlockWrites(), 1u);
  EXPECT_EQ(adapter.memory()[0x1F1234], 0x34);
  // The text to save was fetched before the question, and the CODE SET that ran in between must
  // not have changed it.
  EXPECT_EQ(readBytes(file), kCodes);
  EXPECT_EQ(host.text(kIdFileNameField), file.string());
}

}  // namespace
