// The desktop entries against the running windows, in a private Xvfb: the program each entry
// starts opens a window whose WM_CLASS is the entry's StartupWMClass, and that window carries
// the program's icon (_NET_WM_ICON), every size of the icon's pixel text.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/icon/icon_pixels.h"
#include "tests/linux/xvfb_session.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The standard output of a tool run to its end.
std::string toolOutput(const std::vector<std::string>& args) {
  std::string out;
  runTool(args, &out);
  return out;
}

// The X window of this WM_CLASS (a regular expression), or "" when none shows in time.
std::string findWindow(const std::string& windowClass) {
  const auto end = std::chrono::steady_clock::now() + 15s;
  do {
    std::istringstream ids(
        toolOutput({"xdotool", "search", "--onlyvisible", "--class", windowClass}));
    std::string id;
    if (ids >> id) return id;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return "";
}

std::map<std::string, std::string> desktopEntry(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> keys;
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// _NET_WM_ICON as xprop prints it: "_NET_WM_ICON = 32, 32, 4278190080, ..." -> the numbers.
std::vector<std::uint32_t> iconProperty(const std::string& window) {
  std::string text = toolOutput({"xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"});
  std::vector<std::uint32_t> numbers;
  const std::string head = "_NET_WM_ICON = ";
  if (text.rfind(head, 0) != 0) return numbers;  // "_NET_WM_ICON:  not found."
  std::istringstream in(text.substr(head.size()));
  for (std::string number; std::getline(in, number, ',');) {
    numbers.push_back(static_cast<std::uint32_t>(std::stoul(number)));
  }
  return numbers;
}

// What the property must hold: width, height and ARGB pixels of every picture, in order.
std::vector<std::uint32_t> expectedIconProperty() {
  std::vector<IconPicture> pictures;
  std::string error;
  EXPECT_TRUE(readIconFile(ZEKUCODE_ICON_TEXT, pictures, error)) << error;
  std::vector<std::uint32_t> numbers;
  for (const IconPicture& picture : pictures) {
    numbers.push_back(static_cast<std::uint32_t>(picture.size));
    numbers.push_back(static_cast<std::uint32_t>(picture.size));
    for (const std::string& row : picture.rows) {
      for (char pixel : row) {
        std::uint8_t rgba[4];
        iconPixelRgba(pixel, rgba);
        numbers.push_back(static_cast<std::uint32_t>(rgba[3]) << 24 |
                          static_cast<std::uint32_t>(rgba[0]) << 16 |
                          static_cast<std::uint32_t>(rgba[1]) << 8 | rgba[2]);
      }
    }
  }
  return numbers;
}

class RunningProgram {
 public:
  // Started as a menu starts the entry: its %f stands for no file, which leaves "--open" alone.
  explicit RunningProgram(const std::string& path) {
    std::string copy = path;
    std::string open = "--open";
    char* argv[] = {copy.data(), open.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~RunningProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST(DesktopEntries, EachStartsAWindowOfItsClassThatShowsTheIcon) {
  const struct {
    const char* entry;
    const char* program;
    const char* name;
    bool startupBox;      // no adapter answers at 378: the check's box comes before the window
    bool opensCodeFiles;  // the handler of .cod files
  } cases[] = {
      {"zekucode.desktop", ZEKUCODE_PORT_PROGRAM, "zekucode", true, true},
      {"zekucode-sim.desktop", ZEKUCODE_SIM_PROGRAM, "zekucode-sim", false, false},
  };
  const std::vector<std::uint32_t> icon = expectedIconProperty();
  ASSERT_FALSE(icon.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    std::map<std::string, std::string> entry =
        desktopEntry(std::string(ZEKUCODE_DESKTOP_DIR) + "/" + c.entry);
    // A file manager puts the double-clicked file for %f; a menu puts nothing.
    EXPECT_EQ(entry["Exec"], std::string(c.name) + " --open %f");
    EXPECT_EQ(entry["MimeType"], c.opensCodeFiles ? "text/x-zekucode-codes;" : "");
    EXPECT_FALSE(entry["Keywords"].empty());
    EXPECT_EQ(entry["Icon"], "zekucode");
    const std::string windowClass = entry["StartupWMClass"];
    ASSERT_FALSE(windowClass.empty());

    RunningProgram program(c.program);
    ASSERT_TRUE(program.started());
    if (c.startupBox) {
      const std::string box = findWindow("^ZekucodeBox$");
      ASSERT_FALSE(box.empty());
      // Keys go to the window under the pointer (there is no window manager).
      toolOutput({"xdotool", "mousemove", "--window", box, "5", "5"});
      toolOutput({"xdotool", "key", "Return"});
    }
    const std::string window = findWindow("^" + windowClass + "$");
    ASSERT_FALSE(window.empty()) << "no window of class " << windowClass;
    // Both halves of WM_CLASS: desktops match StartupWMClass against either.
    EXPECT_EQ(toolOutput({"xprop", "-id", window, "-notype", "WM_CLASS"}),
              "WM_CLASS = \"" + windowClass + "\", \"" + windowClass + "\"\n");
    const std::vector<std::uint32_t> property = iconProperty(window);
    ASSERT_EQ(property.size(), icon.size());
    EXPECT_TRUE(property == icon) << "the window's icon is not the icon's pixel text";
  }
}

}  // namespace

int main(int argc, char** argv) {
  return runTestsWithDisplay(argc, argv);
}
