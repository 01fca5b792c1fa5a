// The inpout32.dll seam as the win32 preset built it: the programs find the library at run time
// and do not import it, the stand-ins export what the library exports, and the program folder
// holds no stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/win32/pe_image.h"

namespace {

std::string binDir() {
  const char* dir = std::getenv("ZEKUCODE_WIN32_BIN_DIR");
  return dir != nullptr ? dir : "";
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A file of the win32 build, loaded before each test; skipped when that build is not there.
class BuiltImage : public ::testing::TestWithParam<const char*> {
 protected:
  virtual std::string path() const = 0;
  void SetUp() override {
    if (binDir().empty()) GTEST_SKIP() << "ZEKUCODE_WIN32_BIN_DIR is not set";
    if (!std::ifstream(path()).good()) GTEST_SKIP() << path() << " is missing";
    std::string error;
    ASSERT_TRUE(image_.load(path(), error)) << error;
  }
  PeImage image_;
};

class PortPrograms : public BuiltImage {
 protected:
  std::string path() const override { return binDir() + "/" + GetParam(); }
};

TEST_P(PortPrograms, FindInpOut32AtRunTimeInsteadOfImportingIt) {
  for (const std::string& dll : image_.importedDlls()) {
    EXPECT_NE(lowerCase(dll), "inpout32.dll") << GetParam() << " imports it";
  }
  // The name it loads and the functions it asks for are in the file, for LoadLibraryA and
  // GetProcAddress.
  std::ifstream in(path(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name :
       {"inpout32.dll", "IsInpOutDriverOpen", "DlPortReadPortUchar", "DlPortWritePortUchar"}) {
    EXPECT_NE(bytes.find(std::string(name) + '\0'), std::string::npos)
        << GetParam() << " does not hold the text " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(RealHardware, PortPrograms,
                         ::testing::Values("zekucode.exe", "zekucode-cli.exe"),
                         [](const ::testing::TestParamInfo<const char*>& variant) {
                           return std::string(variant.param) == "zekucode.exe" ? "Window"
                                                                               : "CommandLine";
                         });

class StandIns : public BuiltImage {
 protected:
  std::string path() const override {
    return binDir() + "/../test-fixtures/inpout32-" + GetParam() + "/inpout32.dll";
  }
};

// The names as the library exports its __stdcall functions: no leading underscore, no @N.
TEST_P(StandIns, ExportTheLibraryFunctionsUndecorated) {
  EXPECT_EQ(image_.exportName(), "inpout32.dll");
  const std::vector<std::string> expected = {"DlPortReadPortUchar", "DlPortWritePortUchar",
                                             "IsInpOutDriverOpen"};
  EXPECT_EQ(image_.exportedNames(), expected);
}

// A copy in a bare folder must load on a plain Windows.
TEST_P(StandIns, ImportOnlySystemDlls) {
  for (const std::string& dll : image_.importedDlls()) {
    const std::string name = lowerCase(dll);
    EXPECT_TRUE(name == "kernel32.dll" || name == "msvcrt.dll" || name == "user32.dll") << dll;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, StandIns, ::testing::Values("driver-open", "driver-closed"),
                         [](const ::testing::TestParamInfo<const char*>& variant) {
                           return std::string(variant.param) == "driver-open" ? "DriverOpen"
                                                                              : "DriverClosed";
                         });

// The stand-ins are test fixtures: a program folder with one in it would ship it.
TEST(ProgramFolder, HoldsNoInpOut32) {
  if (binDir().empty() || !std::filesystem::is_directory(binDir())) {
    GTEST_SKIP() << "no win32 program folder";
  }
  for (const auto& entry : std::filesystem::directory_iterator(binDir())) {
    EXPECT_NE(lowerCase(entry.path().filename().string()), "inpout32.dll") << entry.path();
  }
}

}  // namespace
