// zekucode-sim end to end in a private Xvfb: started with a command line, driven with xdotool
// at positions from the control table, checked through the virtual console's memory file and
// the program's window log, photographed with ImageMagick, ended with Esc.
#include <gtest/gtest.h>
// FLTK after gtest: its X11 headers define None and Bool, names that gtest uses.
#include <FL/Fl.H>
#include <FL/x.H>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/app_state.h"
#include "front_end/dialog_template.h"
#include "platform/linux/dialog_layout.h"
#include "tests/linux/xvfb_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rect {
  int x, y, w, h;
};

// One run of zekucode-sim with its window log, memory file and X window.
class SimWindow {
 public:
  SimWindow(const fs::path& dir, const std::vector<std::string>& args, const char* fault,
            const char* program = ZEKUCODE_SIM_PROGRAM)
      : dir_(dir) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::vector<std::string> env = {"ZEKUCODE_SIM_RAM=" + memoryPath().string(),
                                    "ZEKUCODE_WINDOW_LOG=" + logPath().string(),
                                    std::string("ZEKUCODE_SIM_FAULT=") + fault};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "ZEKUCODE_", 9) != 0) env.push_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string errorPath = stderrPath().string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  ~SimWindow() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  fs::path memoryPath() const { return dir_ / "console.bin"; }
  fs::path logPath() const { return dir_ / "window.log"; }
  fs::path stderrPath() const { return dir_ / "stderr.txt"; }

  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(logPath()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits for the count-th line (1-based) that starts with prefix; "" on time-out.
  std::string waitForLine(const std::string& prefix, int count = 1,
                          std::chrono::milliseconds limit = 20s) const {
    auto end = std::chrono::steady_clock::now() + limit;
    do {
      int seen = 0;
      for (const std::string& line : logLines()) {
        if (line.compare(0, prefix.size(), prefix) == 0 && ++seen == count) return line;
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return "";
  }

  // The rectangles the program gave its controls, by template position (1-based).
  std::map<int, Rect> controls() const {
    std::map<int, Rect> out;
    for (const std::string& line : logLines()) {
      int index, id;
      Rect r;
      if (std::sscanf(line.c_str(), "control %d %d %d %d %d %d", &index, &id, &r.x, &r.y, &r.w,
                      &r.h) == 6) {
        out[index] = r;
      }
    }
    return out;
  }

  // The X window with this class (WM_CLASS), or with this title when by is "--name"; "" when
  // none shows within the limit.
  static std::string findWindow(const char* pattern, std::chrono::milliseconds limit = 10s,
                                const char* by = "--class") {
    auto end = std::chrono::steady_clock::now() + limit;
    do {
      std::string out;
      runTool({"xdotool", "search", "--onlyvisible", by, pattern}, &out);
      std::istringstream ids(out);
      std::string id;
      if (ids >> id) return id;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return "";
  }

  // Mouse to the centre of rect in window coordinates, then a click (or just the move).
  static void clickAt(const std::string& window, const Rect& r, bool press = true) {
    std::vector<std::string> args = {"xdotool",
                                     "mousemove",
                                     "--window",
                                     window,
                                     std::to_string(r.x + r.w / 2),
                                     std::to_string(r.y + r.h / 2)};
    if (press) {
      args.push_back("click");
      args.push_back("1");
    }
    runTool(args);
    // Let the program take the events before the next tool runs.
    std::this_thread::sleep_for(100ms);
  }

  // Keys go to the window under the pointer (there is no window manager).
  static void pointAt(const std::string& window) {
    runTool({"xdotool", "mousemove", "--window", window, "5", "5"});
  }

  bool memoryHolds(std::size_t offset, const std::string& bytes,
                   std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    do {
      std::string memory = readFile(memoryPath());
      if (memory.size() >= offset + bytes.size() &&
          memory.compare(offset, bytes.size(), bytes) == 0) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // The exit code, or -1 when the program has not ended within the limit.
  int waitForExit(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    do {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

void screenshot(const char* name) {
  fs::create_directories(ZEKUCODE_SCREENSHOT_DIR);
  std::string path = std::string(ZEKUCODE_SCREENSHOT_DIR) + "/" + name;
  EXPECT_EQ(runTool({"import", "-window", "root", path}), 0) << path;
}

constexpr std::size_t kCodeField = 3;  // template positions (1-based), as the log numbers them
constexpr std::size_t kAutoRun = 5;
constexpr std::size_t kSecondsField = 4;
constexpr std::size_t kPortField = 7;
constexpr std::size_t kCodeSet = 1;
constexpr std::size_t kHelp = 2;
constexpr std::size_t kRadioEtc = 15;
constexpr std::size_t kFileRead = 9;
constexpr std::size_t kFileWrite = 11;

class WindowEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    // The same measurement the program makes, in this process, against the same server.
    fl_open_display();
    units_ = measureBaseUnits(chooseDialogFont(kDialogTemplate.fontPointSize));
    dir_ = fs::path(testing::TempDir()) /
           ("zekucode-e2e-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every control where the table puts it, and the rectangle to aim at for position index.
  void expectTableGeometry(const SimWindow& sim) {
    std::map<int, Rect> logged = sim.controls();
    ASSERT_EQ(logged.size(), kControlCount);
    for (std::size_t i = 0; i < kControlCount; ++i) {
      PixelRect expected = controlRect(kDialogControls[i], units_);
      const Rect& got = logged[static_cast<int>(i + 1)];
      EXPECT_EQ(got.x, expected.x) << kDialogControls[i].calledBy;
      EXPECT_EQ(got.y, expected.y) << kDialogControls[i].calledBy;
      EXPECT_EQ(got.w, expected.w) << kDialogControls[i].calledBy;
      EXPECT_EQ(got.h, expected.h) << kDialogControls[i].calledBy;
    }
  }
  Rect at(std::size_t position) const {
    PixelRect r = controlRect(kDialogControls[position - 1], units_);
    return {r.x, r.y, r.w, r.h};
  }

  // The code 801F0100,BEEF, the seconds, AUTORUN: the console gets EF BE at 1F0100 that often.
  void startAutoRun(const std::string& window, const char* seconds = "1") const {
    SimWindow::clickAt(window, at(kCodeField));
    runTool({"xdotool", "type", "--delay", "5", "801F0100,BEEF"});
    SimWindow::clickAt(window, at(kSecondsField));
    runTool({"xdotool", "key", "ctrl+a", "BackSpace"});
    runTool({"xdotool", "type", "--delay", "5", seconds});
    SimWindow::clickAt(window, at(kAutoRun));
  }

  BaseUnits units_{};
  fs::path dir_;
};

TEST_F(WindowEndToEndTest, CodesTypedAndSetReachConsoleMemoryAfterAFaultsStatusBox) {
  // "378": not 0, 1 or 2, so ETC with the port text 378, where the virtual adapter sits. The
  // adapter spoils the next ten block reads: the first CODE SET fails with its status box.
  SimWindow sim(dir_, {"378"}, "read-sum:10");
  ASSERT_TRUE(sim.started());
  std::string windowLine = sim.waitForLine("window ");
  ASSERT_FALSE(windowLine.empty()) << "no window";
  int x, y, w, h;
  ASSERT_EQ(std::sscanf(windowLine.c_str(), "window %d %d %d %d", &x, &y, &w, &h), 4);
  PixelRect client = dialogRect(kDialogTemplate, units_);
  EXPECT_EQ(w, client.w);
  EXPECT_EQ(h, client.h);
  // At the top left: 0,0 less the room FLTK keeps for a frame when no window manager runs.
  EXPECT_LE(x, 1);
  EXPECT_LE(y, 20);
  expectTableGeometry(sim);
  std::string window = SimWindow::findWindow("^Zekucode-sim$");
  ASSERT_FALSE(window.empty());

  SimWindow::clickAt(window, at(kCodeField));
  runTool({"xdotool", "type", "--delay", "5", "801F0000,1234 lives"});
  runTool({"xdotool", "key", "Return"});
  runTool({"xdotool", "type", "--delay", "5", "301F0010,00AB"});
  SimWindow::clickAt(window, at(kCodeSet));

  ASSERT_EQ(sim.waitForLine("box "), "box unowned READ DATA SUM ERR");
  std::string statusBox = SimWindow::findWindow("^ZekucodeBox$");
  ASSERT_FALSE(statusBox.empty());
  screenshot("status-box.png");
  // A failed read pass leaves the console as it was.
  EXPECT_TRUE(sim.memoryHolds(0x1F0000, std::string(2, '\0'), 0ms));
  SimWindow::pointAt(statusBox);
  runTool({"xdotool", "key", "Return"});
  ASSERT_EQ(sim.waitForLine("box-closed"), "box-closed 1");

  SimWindow::clickAt(window, at(kCodeSet));
  EXPECT_TRUE(sim.memoryHolds(0x1F0000, std::string("\x34\x12", 2), 10s)) << "word code";
  EXPECT_TRUE(sim.memoryHolds(0x1F0010, std::string("\xAB", 1), 10s)) << "byte code";
  screenshot("window.png");

  SimWindow::clickAt(window, at(kHelp));
  std::string helpLine = sim.waitForLine("box ", 2);
  EXPECT_EQ(helpLine.rfind("box unowned ZEKUCODE VER 1.30 for PS-ZEKU VER3.2 \\n", 0), 0u)
      << helpLine;
  std::string helpBox = SimWindow::findWindow("^ZekucodeBox$");
  ASSERT_FALSE(helpBox.empty());
  screenshot("help-box.png");
  SimWindow::pointAt(helpBox);
  runTool({"xdotool", "key", "Return"});
  ASSERT_EQ(sim.waitForLine("box-closed", 2), "box-closed 1");

  SimWindow::pointAt(window);
  runTool({"xdotool", "key", "Escape"});
  EXPECT_EQ(sim.waitForExit(10s), 0);
}

TEST_F(WindowEndToEndTest, TheCommandLinesPortAutoRunAndEscWhileItRuns) {
  // "2 extra" reads as 2: port 278h, where no adapter answers, so the check at start shows
  // its box before the window opens.
  SimWindow sim(dir_, {"2", "extra"}, "none");
  ASSERT_TRUE(sim.started());
  ASSERT_EQ(sim.waitForLine("box "), "box unowned ERR NO RESPONSE");
  EXPECT_EQ(sim.waitForLine("window ", 1, 0ms), "") << "the window came before the check";
  std::string box = SimWindow::findWindow("^ZekucodeBox$");
  ASSERT_FALSE(box.empty());
  SimWindow::pointAt(box);
  runTool({"xdotool", "key", "Return"});
  ASSERT_FALSE(sim.waitForLine("window ").empty());
  std::string window = SimWindow::findWindow("^Zekucode-sim$");
  ASSERT_FALSE(window.empty());

  // ETC with 378 typed over the port text, a code, 1 second, AUTORUN: the codes reach the
  // console with no CODE SET pressed.
  SimWindow::clickAt(window, at(kRadioEtc));
  SimWindow::clickAt(window, at(kPortField));
  runTool({"xdotool", "key", "ctrl+a", "BackSpace"});
  runTool({"xdotool", "type", "--delay", "5", "378"});
  startAutoRun(window);
  EXPECT_TRUE(sim.memoryHolds(0x1F0100, std::string("\xEF\xBE", 2), 10s));

  SimWindow::pointAt(window);
  runTool({"xdotool", "key", "Escape"});
  EXPECT_EQ(sim.waitForExit(10s), 0);
  // Only the start-up box: auto-run never failed.
  int boxes = 0;
  for (const std::string& line : sim.logLines()) boxes += line.rfind("box ", 0) == 0;
  EXPECT_EQ(boxes, 1);
}

// The chooser that FILE READ or FILE WRITE opened gets name typed over what it shows, then
// Enter, as a person does it.
void typeIntoChooser(const std::string& name) {
  std::string chooser = SimWindow::findWindow("^Select cod or txt file$", 10s, "--name");
  ASSERT_FALSE(chooser.empty()) << "no chooser";
  SimWindow::pointAt(chooser);
  runTool({"xdotool", "key", "ctrl+a", "BackSpace"});
  runTool({"xdotool", "type", "--delay", "10", name});
  runTool({"xdotool", "key", "Return"});
}

// Code files as editors leave them: LF alone, Shift-JIS comments, and bytes of every kind.
const std::string kLfOnlyCodes = "801F1234,1234 first\n301F1233,0012 second\n301F1235,0013 third\n";
const std::string kShiftJisCodes =
    "801F1234,1234 \x83\x89\x83\x43\x83\x74\x96\xB3\x8C\xC0\r\n"    // ライフ無限
    "#301F0000,0001 \x8B\xE6\x90\xD8\x82\xE8\x8B\x4C\x8D\x86\r\n";  // 区切り記号
const std::string kMixedBytes =
    "801F0000,0001 cr\rlf\ncrlf\r\n\x80\xA0\xFF \x82\r\n\xED\x40 \x87\x90 \xB1\xDF end";

// FILE WRITE's file, once the program has written it.
void expectFileHolds(const fs::path& path, const std::string& bytes) {
  auto end = std::chrono::steady_clock::now() + 10s;
  while (readFile(path) != bytes && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(readFile(path), bytes) << path;
}

// Typed paths give exactly that file: a full path, a path relative to the folder the chooser
// shows (the folder of the file chosen last) and a bare name. What FILE READ puts into the code
// field FILE WRITE saves byte for byte, and a file with LF alone between its lines sets only
// its first code, as the line format reads it.
TEST_F(WindowEndToEndTest, TypedPathsGiveThatFileAndCodeFilesComeBackByteForByte) {
  const fs::path files = dir_ / "files";
  SimWindow sim(dir_ / "sim", {"378"}, "none");
  ASSERT_TRUE(sim.started());
  fs::create_directories(files / "sub");
  std::ofstream(files / "lf.cod", std::ios::binary) << kLfOnlyCodes;
  std::ofstream(files / "sub" / "sjis.cod", std::ios::binary) << kShiftJisCodes;
  std::ofstream(files / "mixed.txt", std::ios::binary) << kMixedBytes;
  ASSERT_FALSE(sim.waitForLine("window ").empty());
  std::string window = SimWindow::findWindow("^Zekucode-sim$");
  ASSERT_FALSE(window.empty());
  int chosen = 0;
  auto choose = [&](std::size_t button, const std::string& typed, const fs::path& expected) {
    SimWindow::clickAt(window, at(button));
    typeIntoChooser(typed);
    EXPECT_EQ(sim.waitForLine("chosen ", ++chosen), "chosen " + expected.string()) << typed;
  };

  choose(kFileRead, (files / "lf.cod").string(), files / "lf.cod");
  SimWindow::clickAt(window, at(kCodeSet));
  ASSERT_TRUE(sim.memoryHolds(0x1F1234, std::string("\x34\x12", 2), 10s));
  std::string expected(kMemoryImageSize, '\0');
  expected[0x1F1234] = '\x34';
  expected[0x1F1235] = '\x12';
  std::string memory = readFile(sim.memoryPath());
  ASSERT_EQ(memory.size(), expected.size());
  EXPECT_TRUE(memory == expected) << "byte at 1F1233: " << int(memory[0x1F1233])
                                  << ", at 1F1235: " << int(memory[0x1F1235]);

  choose(kFileWrite, "lf-copy", files / "lf-copy.cod");
  expectFileHolds(files / "lf-copy.cod", kLfOnlyCodes);

  choose(kFileRead, "sub/sjis.cod", files / "sub" / "sjis.cod");
  screenshot("shift-jis-comment.png");
  choose(kFileWrite, "../sjis-copy.cod", files / "sjis-copy.cod");
  expectFileHolds(files / "sjis-copy.cod", kShiftJisCodes);

  choose(kFileRead, "mixed.txt", files / "mixed.txt");
  screenshot("line-break-marks.png");
  choose(kFileWrite, files.string() + "/sub/mixed-copy.txt", files / "sub" / "mixed-copy.txt");
  expectFileHolds(files / "sub" / "mixed-copy.txt", kMixedBytes);

  SimWindow::pointAt(window);
  runTool({"xdotool", "key", "Escape"});
  EXPECT_EQ(sim.waitForExit(10s), 0);
}

// A desktop session for the programs started while it lives: the desktop's file chooser, with
// the toolkit's settings and recent files kept in dir rather than in the user's home.
class DesktopSession {
 public:
  explicit DesktopSession(const fs::path& dir) {
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "data");
    for (const auto& [name, value] :
         {std::pair<const char*, std::string>{"XDG_CURRENT_DESKTOP", "GNOME"},
          {"XDG_CONFIG_HOME", (dir / "config").string()},
          {"XDG_DATA_HOME", (dir / "data").string()}}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      ::setenv(name, value.c_str(), 1);
    }
  }
  ~DesktopSession() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        ::setenv(name, old->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// True once no chooser is shown any more, within ten seconds.
bool chooserClosed() {
  auto end = std::chrono::steady_clock::now() + 10s;
  while (!SimWindow::findWindow("^Select cod or txt file$", 0ms, "--name").empty()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

void overwriteFile(const fs::path& path, std::size_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One use of the desktop's chooser: the keys that clear or open its name field, the name typed
// there, the key that ends it, and the path the program takes ("" when cancelled).
struct DesktopChoice {
  std::size_t button;
  const char* clearKeys;
  std::string typed;
  const char* endKey;
  std::string chosen;
};

// On a desktop FILE READ and FILE WRITE open the desktop's chooser (GTK), used as a person does:
// Ctrl+L and a path in the Open dialog, a name typed over the one offered in the Save dialog,
// Esc to cancel. Auto-run's ticks keep reaching the console while the chooser is open, and a
// cancelled chooser leaves the code field as it was.
TEST_F(WindowEndToEndTest, TheDesktopChooserTakesTypedNamesWhileAutoRunTicks) {
  const fs::path files = dir_ / "files";
  DesktopSession desktop(dir_ / "desktop");
  SimWindow sim(dir_ / "sim", {"378"}, "none");
  ASSERT_TRUE(sim.started());
  fs::create_directories(files);
  std::ofstream(files / "mixed.txt", std::ios::binary) << kMixedBytes;
  std::ofstream(files / "lf.cod", std::ios::binary) << kLfOnlyCodes;
  ASSERT_FALSE(sim.waitForLine("window ").empty());
  std::string window = SimWindow::findWindow("^Zekucode-sim$");
  ASSERT_FALSE(window.empty());

  startAutoRun(window);
  ASSERT_TRUE(sim.memoryHolds(0x1F0100, std::string("\xEF\xBE", 2), 10s));

  const DesktopChoice choices[] = {
      {kFileRead, "ctrl+l", (files / "mixed.txt").string(), "Return",
       (files / "mixed.txt").string()},
      {kFileWrite, "ctrl+a", "copy.txt", "Return", (files / "copy.txt").string()},
      {kFileRead, "", "", "Escape", ""},
      {kFileWrite, "ctrl+a", "never.txt", "Escape", ""},
      {kFileWrite, "ctrl+a", "after-cancel.txt", "Return", (files / "after-cancel.txt").string()},
  };
  int chosen = 0;
  bool ticksChecked = false;
  for (const DesktopChoice& choice : choices) {
    SCOPED_TRACE(choice.typed + " " + choice.endKey);
    SimWindow::clickAt(window, at(choice.button));
    std::string chooser = SimWindow::findWindow("^Select cod or txt file$", 10s, "--name");
    ASSERT_FALSE(chooser.empty()) << "no chooser";
    std::string role;
    runTool({"xprop", "-id", chooser, "WM_WINDOW_ROLE"}, &role);
    ASSERT_NE(role.find("\"GtkFileChooserDialog\""), std::string::npos)
        << "not the desktop's chooser (GTK 2 missing?): " << role;
    if (!ticksChecked) {
      ticksChecked = true;
      screenshot("desktop-chooser.png");
      // The console loses the code; the next tick, with the chooser still open, puts it back.
      overwriteFile(sim.memoryPath(), 0x1F0100, std::string(2, '\0'));
      EXPECT_TRUE(sim.memoryHolds(0x1F0100, std::string("\xEF\xBE", 2), 5s)) << "no tick";
    }
    // Right of the main window, so that keys go to the chooser whichever is on top.
    runTool({"xdotool", "mousemove", "--window", chooser, "500", "300"});
    if (choice.clearKeys[0] != '\0') runTool({"xdotool", "key", choice.clearKeys});
    if (!choice.typed.empty()) runTool({"xdotool", "type", "--delay", "10", choice.typed});
    runTool({"xdotool", "key", choice.endKey});
    if (!choice.chosen.empty()) {
      EXPECT_EQ(sim.waitForLine("chosen ", ++chosen), "chosen " + choice.chosen);
    } else {
      EXPECT_TRUE(chooserClosed());
      EXPECT_EQ(sim.waitForLine("chosen ", chosen + 1, 500ms), "");
    }
  }
  expectFileHolds(files / "copy.txt", kMixedBytes);
  expectFileHolds(files / "after-cancel.txt", kMixedBytes);
  EXPECT_FALSE(fs::exists(files / "never.txt"));

  SimWindow::pointAt(window);
  runTool({"xdotool", "key", "Escape"});
  EXPECT_EQ(sim.waitForExit(10s), 0) << readFile(sim.stderrPath());
}

// An adapter that never answers: the tick that fails while the desktop chooser is open shows its
// status box, which takes its answer although the chooser's owner takes no input; the chooser
// is cancelled afterwards.
TEST_F(WindowEndToEndTest, AStatusBoxFromATickIsAnsweredWhileTheDesktopChooserIsOpen) {
  DesktopSession desktop(dir_ / "desktop");
  SimWindow sim(dir_ / "sim", {"378"}, "silent");
  ASSERT_TRUE(sim.started());
  ASSERT_EQ(sim.waitForLine("box "), "box unowned ERR NO RESPONSE");
  SimWindow::pointAt(SimWindow::findWindow("^ZekucodeBox$"));
  runTool({"xdotool", "key", "Return"});
  ASSERT_EQ(sim.waitForLine("box-closed"), "box-closed 1");
  std::string window = SimWindow::findWindow("^Zekucode-sim$");
  ASSERT_FALSE(window.empty());

  // Three seconds: the chooser is open long before the first tick.
  startAutoRun(window, "3");
  SimWindow::clickAt(window, at(kFileRead));
  std::string chooser = SimWindow::findWindow("^Select cod or txt file$", 10s, "--name");
  ASSERT_FALSE(chooser.empty()) << "no chooser";
  ASSERT_EQ(sim.waitForLine("box ", 2), "box unowned ERR NO RESPONSE");
  std::string box = SimWindow::findWindow("^ZekucodeBox$");
  ASSERT_FALSE(box.empty());
  screenshot("desktop-chooser-status-box.png");
  SimWindow::pointAt(box);
  runTool({"xdotool", "key", "Return"});
  ASSERT_EQ(sim.waitForLine("box-closed", 2), "box-closed 1");

  runTool({"xdotool", "mousemove", "--window", chooser, "500", "300"});
  runTool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(chooserClosed());
  EXPECT_EQ(sim.waitForLine("chosen ", 1, 0ms), "");

  // Esc in the main window ends the program, a status box of a later tick with it.
  SimWindow::pointAt(window);
  runTool({"xdotool", "key", "Escape"});
  EXPECT_EQ(sim.waitForExit(10s), 0) << readFile(sim.stderrPath());
}

// The ppdev program on a machine where no adapter answers at 378h (no parallel port here, or
// one with nothing on it): the check at start says so, and the window opens all the same. Why
// the port could not be used goes to stderr at start-up and at the first failed CODE SET.
TEST_F(WindowEndToEndTest, ThePortProgramWithoutAnAdapterReportsNoResponseAndOpens) {
  SimWindow program(dir_, {}, "none", ZEKUCODE_PORT_PROGRAM);
  ASSERT_TRUE(program.started());
  ASSERT_EQ(program.waitForLine("box "), "box unowned ERR NO RESPONSE");
  std::string box = SimWindow::findWindow("^ZekucodeBox$");
  ASSERT_FALSE(box.empty());
  SimWindow::pointAt(box);
  runTool({"xdotool", "key", "Return"});
  ASSERT_FALSE(program.waitForLine("window ").empty());
  expectTableGeometry(program);
  std::string window = SimWindow::findWindow("^Zekucode$");
  ASSERT_FALSE(window.empty());

  SimWindow::clickAt(window, at(kCodeField));
  runTool({"xdotool", "type", "--delay", "5", "801F0000,1234"});
  for (int codeSet = 1; codeSet <= 2; ++codeSet) {
    SimWindow::clickAt(window, at(kCodeSet));
    ASSERT_EQ(program.waitForLine("box ", 1 + codeSet), "box unowned ERR NO RESPONSE");
    SimWindow::pointAt(SimWindow::findWindow("^ZekucodeBox$"));
    runTool({"xdotool", "key", "Return"});
    ASSERT_EQ(program.waitForLine("box-closed", 1 + codeSet), "box-closed 1");
  }
  SimWindow::pointAt(window);
  runTool({"xdotool", "key", "Escape"});
  EXPECT_EQ(program.waitForExit(10s), 0);

  std::vector<std::string> told;
  std::istringstream errors(readFile(program.stderrPath()));
  for (std::string line; std::getline(errors, line);) told.push_back(line);
  ASSERT_EQ(told.size(), 2u) << readFile(program.stderrPath());
  EXPECT_EQ(told[0], told[1]);
  EXPECT_EQ(told[0].rfind("zekucode: ", 0), 0u) << told[0];
  EXPECT_NE(told[0].find("0x378"), std::string::npos) << told[0];
}

}  // namespace

int main(int argc, char** argv) {
  return runTestsWithDisplay(argc, argv);
}
